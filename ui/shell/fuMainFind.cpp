// Find: bytes or text in the sections of the image, from a section
// builder, or of the object file, from a dump. The dialog says what to look
// for; the cursor of the window searched from is where a search starts,
// and a place found opens its section's window at it.
#include <QLineEdit>
#include <QMdiArea>
#include <climits>

#include "fuMain.h"
#include "model/coff/COFFStructure.h"
#include "model/coff/ObjectAddressJump.h"
#include "model/files/Error.h"
#include "ui/bases/SearchableWindow.h"
#include "ui/controls/Dialogs.h"
#include "ui/controls/FindDialog.h"
#include "ui/controls/GoToDialog.h"
#include "ui/controls/LongOperation.h"
#include "ui/document/ProjectDocument.h"
#include "ui/windows/NavigationTag.h"

using namespace tessel;

namespace {

// A modeless dialog in front, its field ready to be typed over.
void BringUp(QDialog* dialog, QLineEdit* field) {
  // Shown before it is raised and activated, since a hidden window cannot take the activation; the
  // field's text is selected so that typing replaces the last entry.
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  field->setFocus();
  field->selectAll();
}

}  // namespace

// True either when the active window can be searched or when an earlier Find already fixed what is
// searched, so Find Next keeps working from a window that cannot be searched.
bool TfmMain::CanFind() const {
  return dynamic_cast<TSearchableWindow*>(mdiArea->currentSubWindow()) != nullptr ||
         searchKind_ != WindowItem::Kind::None;
}

void TfmMain::Find() {
  // Only a searchable active window changes the kind searched. From any other window the kind set
  // by the last Find stays, so a search begun from a dump keeps covering the object file.
  if (auto* window = qobject_cast<TChildWindow*>(mdiArea->currentSubWindow());
      window && dynamic_cast<TSearchableWindow*>(window))
    searchKind_ = window->Item().kind;
  // The dialog is made once, at the first Find, and its signals are connected only here, so each
  // request is wired once and runs through dialogs_.RunGuarded.
  if (findDialog_ == nullptr) {
    findDialog_ = new TFindDialog(this);
    findDialog_->setObjectName(QStringLiteral("findDialog"));
    connect(findDialog_, &TFindDialog::NextRequested, this,
            [this] { dialogs_.RunGuarded(this, [this] { FindNext(); }); });
    connect(findDialog_, &TFindDialog::PreviousRequested, this,
            [this] { dialogs_.RunGuarded(this, [this] { FindPrevious(); }); });
    connect(findDialog_, &TFindDialog::AllRequested, this,
            [this] { dialogs_.RunGuarded(this, [this] { FindAll(); }); });
    connect(findDialog_, &TFindDialog::HitChosen, this,
            [this](TSearchHit hit) { dialogs_.RunGuarded(this, [this, hit] { GoToHit(hit); }); });
    connect(document_, &TProjectDocument::ProjectClosing, findDialog_, &QWidget::hide);
  }
  BringUp(findDialog_, findDialog_->patternEdit);
}

std::vector<TSearchedSection> TfmMain::SearchedSections() const {
  std::vector<TSearchedSection> sections;
  // A dump searches the object file's section headers. Any other kind, None included, reads the
  // image's sections.
  if (searchKind_ == WindowItem::Kind::Dump) {
    const TCOFF& object = document_->ObjectFile();
    for (int i = 0; i < object.SectionHeadersInFile(); ++i) sections.push_back({i, object.GetSectionData(i)});
  } else {
    // Read a window at a time: edited sections are pieces, never put together whole for a search.
    const TPE& image = document_->Image();
    for (int i = 0; i < image.SectionCount(); ++i) sections.emplace_back(i, image.SectionBytes(i));
  }
  return sections;
}

TSearchHit TfmMain::StartingPlace() const {
  auto* window = qobject_cast<TChildWindow*>(mdiArea->currentSubWindow());
  auto* searchable = dynamic_cast<TSearchableWindow*>(window);
  // The cursor counts only when the active window shows the kind being searched. For example,
  // searching the image while a dump is active starts at {-1, 0}, before the first section.
  if (searchable == nullptr || window->Item().kind != searchKind_) return {-1, 0};  // from the first section
  return {window->Item().index, searchable->CursorOffset()};
}

void TfmMain::RunSearch(const std::function<void(const std::vector<TSearchedSection>& sections,
                                                 const TBytePattern& pattern, const TProgress& progress,
                                                 const std::function<bool()>& cancelled)>& search) {
  // If the dialog is not made yet, the pattern is empty or no kind has been chosen, Find Next,
  // Find Previous or Find All opens the dialog instead of searching.
  if (findDialog_ == nullptr || findDialog_->patternEdit->text().isEmpty() || searchKind_ == WindowItem::Kind::None) {
    Find();  // nothing to look for yet
    return;
  }
  const auto pattern = findDialog_->Pattern();
  // A pattern the dialog cannot form brings the dialog back, and no search runs.
  if (!pattern) {
    findDialog_->show();
    return;
  }
  try {
    // The long operation spans the whole search and supplies its progress and cancel check. A
    // TesselError thrown by the search shows its message in the dialog, and the dialog is shown
    // again.
    TLongOperation operation(this, QStringLiteral("Поиск"));
    const auto cancelled = operation.CancelCheck();
    search(SearchedSections(), *pattern, operation.Progress(), cancelled);
  } catch (const TesselError& e) {
    findDialog_->ShowMessage(QString::fromUtf8(e.what()));
    findDialog_->show();
  }
}

void TfmMain::FindNext() {
  RunSearch([this](const auto& sections, const TBytePattern& pattern, const TProgress& progress, const auto& cancelled) {
    TSearchHit from = StartingPlace();
    // Starting from the place found last would find it again, so the search starts one byte on.
    // For example, last hit {2, 0x40} with the cursor still there gives a start of {2, 0x41}.
    if (lastHit_ == from) ++from.offset;  // on the place found last: the one after it
    ShowHit(tessel::FindNext(sections, pattern, from, progress, cancelled), cancelled());
  });
}

void TfmMain::FindPrevious() {
  RunSearch([this](const auto& sections, const TBytePattern& pattern, const TProgress& progress, const auto& cancelled) {
    TSearchHit before = StartingPlace();
    // Section -1 means there is no cursor. For a backward search it becomes INT_MAX, so the search
    // begins after the last section.
    if (before.section < 0) before.section = INT_MAX;  // from the last section's end
    ShowHit(tessel::FindPrevious(sections, pattern, before, progress, cancelled), cancelled());
  });
}

void TfmMain::ShowHit(const std::optional<TSearchHit>& hit, bool cancelled) {
  if (hit) {
    findDialog_->ShowMessage({});
    GoToHit(*hit);
    return;
  }
  // cancelled() is read after the search returns, so the message tells a stopped search apart from
  // one that reached the end.
  findDialog_->ShowMessage(cancelled ? QStringLiteral("Поиск прерван") : QStringLiteral("Больше не найдено"));
  findDialog_->show();
}

void TfmMain::FindAll() {
  RunSearch([this](const auto& sections, const TBytePattern& pattern, const TProgress& progress, const auto& cancelled) {
    std::vector<TFindDialog::THitLine> lines;
    std::uint64_t found = 0;
    // RunSearch never runs this with kind None, so anything other than Section here is the object
    // file.
    const bool image = searchKind_ == WindowItem::Kind::Section;
    const TSearchEnd end = tessel::FindAll(
        sections, pattern,
        [&](int section, std::uint64_t offset) {
          // Every hit is counted, but only the first kMostListed become lines. The full count
          // still goes to ShowHits.
          if (++found > TFindDialog::kMostListed) return;
          TFindDialog::THitLine line{{section, offset}, {}, {}, {}};
          if (image) {
            const IMAGE_SECTION_HEADER& header = document_->Image().GetSectionHeader(section);
            line.sectionName = QString::fromStdString(SectionNameShown(header.Name));
            // The address is widened to 64 bits before the offset is added. For example,
            // VirtualAddress 0x1000 and offset 0x20 give RVA 0x1020, and with ImageBase 0x400000
            // that is VA 0x401020.
            line.rva = std::uint64_t{header.VirtualAddress} + offset;
            line.va = document_->Image().GetOptionalHeader().ImageBase + *line.rva;
          } else {
            const TCOFF& object = document_->ObjectFile();
            // Object file lines carry only the section name; their RVA and VA stay empty.
            line.sectionName = QString::fromStdString(ObjectSectionName(object, *object.GetSectionHeader(section)));
          }
          lines.push_back(std::move(line));
        },
        progress, cancelled);
    findDialog_->ShowHits(std::move(lines), found);
    // A cancelled search still shows the hits listed so far, plus how many were found.
    if (end == TSearchEnd::Cancelled) findDialog_->ShowMessage(QStringLiteral("Поиск прерван; найдено %1").arg(found));
  });
}

void TfmMain::GoToHit(TSearchHit hit) {
  // OpenWindowOfTag opens or shows the hit section's window. lastHit_ changes only when that
  // window is searchable, so Find Next then steps past this hit.
  const int tag = searchKind_ == WindowItem::Kind::Dump ? NavigationTag::Dump(hit.section)
                                                        : NavigationTag::Section(hit.section);
  if (auto* window = dynamic_cast<TSearchableWindow*>(OpenWindowOfTag(tag))) {
    window->ShowByte(hit.offset);
    lastHit_ = hit;
  }
}

void TfmMain::GoTo() {
  if (goToDialog_ == nullptr) {
    // The dialog resolves addresses through ResolveGoTo. The chosen place opens in a dump or a
    // section window according to goToKind_, as set by that resolve, not by the window active when
    // the place is chosen.
    goToDialog_ = new TGoToDialog([this](const std::string& address) { return ResolveGoTo(address); }, this);
    goToDialog_->setObjectName(QStringLiteral("goToDialog"));
    connect(goToDialog_, &TGoToDialog::PlaceChosen, this, [this](TBytePlace place) {
      dialogs_.RunGuarded(this, [this, place] {
        const int tag = goToKind_ == WindowItem::Kind::Dump ? NavigationTag::Dump(place.section)
                                                            : NavigationTag::Section(place.section);
        if (auto* window = dynamic_cast<TSearchableWindow*>(OpenWindowOfTag(tag))) window->ShowByte(place.offset);
      });
    });
    connect(document_, &TProjectDocument::ProjectClosing, goToDialog_, &QWidget::hide);
  }
  auto* window = qobject_cast<TChildWindow*>(mdiArea->currentSubWindow());
  // The placeholder shows the address forms of the active window's kind, dump or image.
  const bool dump = window != nullptr && window->Item().kind == WindowItem::Kind::Dump;
  goToDialog_->addressEdit->setPlaceholderText(dump ? QStringLiteral("20, off 20, file 200, +20")
                                                    : QStringLiteral("401000, rva 1000, off 20, +20"));
  BringUp(goToDialog_, goToDialog_->addressEdit);
}

// Offsets and steps count in the section of the builder or the dump last
// active, in the object file for a dump; RVAs and VAs need no section.
TAddressJump TfmMain::ResolveGoTo(const std::string& address) {
  auto* window = qobject_cast<TChildWindow*>(mdiArea->currentSubWindow());
  auto* searchable = dynamic_cast<TSearchableWindow*>(window);
  // With no searchable window active, the image is used and the cursor is {-1, 0}, so offsets and
  // steps have no section to count in. The cursor offset is narrowed to 32 bits for TBytePlace.
  goToKind_ = searchable != nullptr ? window->Item().kind : WindowItem::Kind::Section;
  const TBytePlace cursor = searchable != nullptr
                                ? TBytePlace{window->Item().index, static_cast<std::uint32_t>(searchable->CursorOffset())}
                                : TBytePlace{-1, 0};
  if (goToKind_ == WindowItem::Kind::Dump) return ResolveObjectAddress(document_->ObjectFile(), address, cursor);
  return ResolveAddress(document_->Image(), address, cursor);
}
