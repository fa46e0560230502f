// The section builder on a 256 MiB section against a 4 KiB one: opening it
// and jumping to the last row, painting a page of rows there, the memory
// it adds against the section's size, and filling the whole section
// against memset. Then a fill of a 7FFFFFFFh-byte section of fresh pages,
// which takes seconds of page faults: what its progress display costs
// against memset, and the longest time the window went without a sign of
// life against the whole fill. Every figure is a ratio of two measures of
// one run.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "GuiBench.h"
#include "model/PEProject.h"
#include "ui/builder/SectionGrid.h"
#include "ui/shell/fuMain.h"
#include "ui/controls/HexEdit.h"
#include "ui/builder/fuSection.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

constexpr std::uint32_t kSmall = 4 << 10, kLarge = 256u << 20, kHuge = 0x7FFFFFFF;

void JumpToTheEnd(TBenchWorkbench& workbench, TfmSecBuilder* builder, int section) {
  const std::int64_t last = workbench.workspace().PEImage()->GetSectionHeader(section).SizeOfRawData - 1;
  builder->byteGrid->SelectCell(static_cast<int>(last % 16) + 1, static_cast<int>(last / 16));
  builder->byteGrid->viewport()->repaint();
}

// Opens the builder of a section and jumps to its last byte, painted.
double OpenAndJumpToTheEnd(TBenchWorkbench& workbench, int section) {
  return BestSeconds(5, [&workbench, section] {
    auto* builder = new TfmSecBuilder(workbench.document(), section);
    workbench.main().ShowChildWindow(builder);
    JumpToTheEnd(workbench, builder, section);
    builder->close();
    QApplication::processEvents();
  });
}

// Paints the page of rows at each section's end, the two builders in
// turn so that both meet the same load: the best time of each.
std::pair<double, double> PaintLastPages(TBenchWorkbench& workbench, int first, int second) {
  TfmSecBuilder* builders[2];
  for (int i = 0; i < 2; ++i) {
    const int section = i == 0 ? first : second;
    builders[i] = new TfmSecBuilder(workbench.document(), section);
    workbench.main().ShowChildWindow(builders[i]);
    JumpToTheEnd(workbench, builders[i], section);
  }
  double best[2] = {1e30, 1e30};
  for (int round = 0; round < 40; ++round)
    for (int i = 0; i < 2; ++i)
      best[i] = std::min(best[i], BestSeconds(1, [&] { builders[i]->byteGrid->viewport()->repaint(); }));
  for (TfmSecBuilder* builder : builders) builder->close();
  QApplication::processEvents();
  return {best[0], best[1]};
}

// Watches the one user-interface thread while long work runs on it: the
// longest time between two chances to handle events, and when the
// progress dialog first showed.
class TSignsOfLife {
 public:
  explicit TSignsOfLife(QWidget* window) : window_(window) {
    QObject::connect(&tick_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    tick_.start(0);
  }
  double LongestStallSeconds() const { return longestStallMs_ / 1e3; }
  // Seconds after the start, or a negative number when it never showed.
  double DialogSeconds() const { return dialogMs_ / 1e3; }

 private:
  void Tick() {
    const qint64 now = clock_.elapsed();
    longestStallMs_ = std::max(longestStallMs_, now - lastMs_);
    lastMs_ = now;
    const auto* dialog = window_->findChild<QProgressDialog*>();
    if (dialogMs_ < 0 && dialog && dialog->isVisible()) dialogMs_ = now;
  }

  QWidget* window_;
  QTimer tick_;
  QElapsedTimer clock_;
  qint64 lastMs_ = 0, longestStallMs_ = 0, dialogMs_ = -1;
};

// A fresh section of kHuge bytes: none of its pages touched yet.
std::span<std::uint8_t> FreshHugeSection(TWorkspace& workspace, int section) {
  workspace.ImageToEdit()->SetSectionDataSize(section, 0);
  workspace.ImageToEdit()->SetSectionDataSize(section, kHuge);
  return workspace.ImageToEdit()->GetSectionData(section);
}

// Seconds: the builder filling a fresh section of kHuge bytes, memset doing
// the same, the longest stall of the builder's fill, and when its progress
// showed (negative: never). Zero when the fill missed bytes.
struct THugeFill {
  double builder = 0, memset = 0, stall = 0, dialogShown = -1;
};

THugeFill FillHugeSection(TBenchWorkbench& workbench) {
  TWorkspace& workspace = workbench.workspace();
  THugeFill result;
  workspace.ImageToEdit()->SetSectionCount(3);
  // The system's first 2 GiB of a run may cost many times the next (the
  // kernel first makes room): both measurements below come after that.
  std::memset(FreshHugeSection(workspace, 2).data(), 0, kHuge);
  FreshHugeSection(workspace, 2);
  auto* builder = new TfmSecBuilder(workbench.document(), 2);
  workbench.main().ShowChildWindow(builder);
  builder->fillWholeCheck->click();
  builder->fillPatternEdit->SetValue(0x44);
  {
    const TSignsOfLife signs(builder);
    result.builder = BestSeconds(1, [builder] { builder->fillButton->click(); });
    QApplication::processEvents();  // the stall at the end counts too
    result.stall = signs.LongestStallSeconds();
    result.dialogShown = signs.DialogSeconds();
  }
  builder->close();
  QApplication::processEvents();
  const auto filled = workspace.PEImage()->GetSectionData(2);
  if (filled.front() != 0x44 || filled.back() != 0x44) return {};
  const auto fresh = FreshHugeSection(workspace, 2);
  result.memset = BestSeconds(1, [fresh] { std::memset(fresh.data(), 0x44, fresh.size()); });
  workspace.ImageToEdit()->SetSectionDataSize(2, 0);
  return result;
}

}  // namespace

int main(int argc, char* argv[]) {
  TBenchWorkbench workbench(argc, argv);
  TPE& image = *workbench.workspace().ImageToEdit();
  image.SetSectionCount(2);
  image.SetSectionDataSize(0, kSmall);
  image.SetSectionDataSize(1, kLarge);
  std::memset(image.GetSectionData(1).data(), 0x11, kLarge);  // resident before we measure

  const double small = OpenAndJumpToTheEnd(workbench, 0);
  const double large = OpenAndJumpToTheEnd(workbench, 1);
  const auto [smallPage, largePage] = PaintLastPages(workbench, 0, 1);
  const std::uint64_t before = ResidentBytes();
  auto* builder = new TfmSecBuilder(workbench.document(), 1);
  workbench.main().ShowChildWindow(builder);
  JumpToTheEnd(workbench, builder, 1);
  const double added = double(ResidentBytes()) - double(before);

  builder->fillWholeCheck->click();
  builder->fillPatternEdit->SetValue(0x33);
  const auto section = image.GetSectionData(1);
  const double fill = BestSeconds(5, [&] { builder->fillButton->click(); });
  if (section.front() != 0x33 || section.back() != 0x33) {
    std::fprintf(stderr, "the fill did not cover the section\n");
    return 1;
  }
  const double memsetTime = BestSeconds(5, [&] { std::memset(section.data(), 0x22, section.size()); });

  std::printf("open and jump to the last row: 4 KiB %.2f ms, 256 MiB %.2f ms\n", small * 1e3, large * 1e3);
  std::printf("paint the last page: 4 KiB %.2f ms, 256 MiB %.2f ms; the open builder adds %.1f MiB\n",
              smallPage * 1e3, largePage * 1e3, added / (1 << 20));
  std::printf("fill 256 MiB: builder %.1f ms, memset %.1f ms\n", fill * 1e3, memsetTime * 1e3);
  Report("open+jump 256 MiB / open+jump 4 KiB", large / small, 2.0);
  Report("paint a page of 256 MiB / of 4 KiB", largePage / smallPage, 1.5);
  Report("memory the open builder adds / section size (4 MiB of 256 MiB)", added / kLarge, 1.0 / 64);
  Report("fill whole section / memset", fill / memsetTime, 3.0);
  builder->close();
  QApplication::processEvents();

  const THugeFill huge = FillHugeSection(workbench);
  if (huge.builder == 0) {
    std::fprintf(stderr, "the 2 GiB fill did not cover the section\n");
    return 1;
  }
  std::printf("fill 2 GiB of fresh pages: builder %.0f ms, memset %.0f ms; longest stall %.0f ms; progress shown %s\n",
              huge.builder * 1e3, huge.memset * 1e3, huge.stall * 1e3,
              huge.dialogShown < 0 ? "never"
                                   : qPrintable(QStringLiteral("after %1 ms").arg(huge.dialogShown * 1e3, 0, 'f', 0)));
  Report("fill 2 GiB with its progress / memset", huge.builder / huge.memset, 1.5);
  // Twenty signs of life at the least, however fast the machine.
  Report("longest stall of the 2 GiB fill / the whole fill", huge.stall / huge.builder, 1.0 / 20);
  return ExitStatus();
}
