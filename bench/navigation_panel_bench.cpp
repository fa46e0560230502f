// The navigation panel at the largest section count a file header holds:
// setting FFFFh sections in the file header editor and back, against
// setting 3 sections and back, with the section groups open and painted;
// and the memory the FFFFh sections add, against the image's own share.
#include <QApplication>
#include <QListView>
#include <QPushButton>

#include "GuiBench.h"
#include "model/PEProject.h"
#include "ui/bases/EditorForm.h"
#include "ui/windows/NavigationPanel.h"
#include "ui/windows/WindowRegistry.h"
#include "ui/controls/HexEdit.h"
#include "ui/editors/fuFH.h"
#include "ui/shell/fuMain.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

constexpr int kMostSections = 0xFFFF;

// Applies a section count in the file header editor and paints the panel.
void ApplySectionCount(TfmMain& window, TfmFH& editor, int count) {
  editor.sectionCountEdit->SetValue(static_cast<std::uint32_t>(count));
  editor.form->applyButton->click();
  window.navigationPanel->GroupList(TNavigationPanel::grSections)->viewport()->repaint();
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char* argv[]) {
  TBenchWorkbench workbench(argc, argv);
  TfmMain& window = workbench.main();
  window.navigationPanel->setEnabled(true);
  window.navigationPanel->setCurrentIndex(TNavigationPanel::grSections);
  window.OpenWindowOfTag(NavigationTag::FileHeader);
  TfmFH& editor = *qobject_cast<TfmFH*>(window.OpenWindows().Find({WindowItem::Kind::FileHeader}));
  QApplication::processEvents();

  // The image's own share: a second image with as many sections, kept.
  std::uint64_t before = ResidentBytes();
  TPE imageAlone;
  imageAlone.SetSectionCount(kMostSections);
  const double imageBytes = double(ResidentBytes()) - double(before);

  before = ResidentBytes();
  ApplySectionCount(window, editor, kMostSections);
  const double appliedBytes = double(ResidentBytes()) - double(before);
  ApplySectionCount(window, editor, 0);

  const double few = BestSeconds(5, [&] {
    ApplySectionCount(window, editor, 3);
    ApplySectionCount(window, editor, 0);
  });
  const double most = BestSeconds(3, [&] {
    ApplySectionCount(window, editor, kMostSections);
    ApplySectionCount(window, editor, 0);
  });

  std::printf("set and back: 3 sections %.2f ms, FFFFh sections %.1f ms\n", few * 1e3, most * 1e3);
  std::printf("FFFFh sections: the image alone %.1f MiB, applied in the editor %.1f MiB\n", imageBytes / (1 << 20),
              appliedBytes / (1 << 20));
  // Three sections and back take a fraction of a millisecond: 200 times
  // that stays well inside the half second a user may wait, while a widget
  // per item is tens of thousands of times slower.
  Report("set FFFFh sections and back / 3 sections and back", most / few, 200.0);
  Report("memory FFFFh sections add / the image's own", appliedBytes / imageBytes, 2.0);
  editor.close();
  QApplication::processEvents();
  return ExitStatus();
}
