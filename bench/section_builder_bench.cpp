// The section builder on a 256 MiB section against a 4 KiB one: opening it
// and jumping to the last row, painting a page of rows there, and the
// memory it adds against the section's size. The last page of the same
// bytes in 100,000 pieces against one piece; and a fill of a
// 7FFFFFFFh-byte section against memset of as many fresh pages. Every
// figure is a ratio of two measures of one run.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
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
    auto* builder = new TfmSecBuilder(workbench.document(), workbench.dialogs(), section);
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
    builders[i] = new TfmSecBuilder(workbench.document(), workbench.dialogs(), section);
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

// Section bytes of size bytes of value, in one piece of memory of their own.
TSectionBytes Filled(std::uint32_t size, std::uint8_t value) {
  TByteBuffer bytes(size);
  std::memset(bytes.data(), value, size);  // resident before anything is measured
  return OnePiece(std::move(bytes));
}

// The builder filling a section of kHuge bytes, against memset filling as
// many fresh pages; 0 when the fill missed bytes.
double HugeFillAgainstMemset(TBenchWorkbench& workbench, int section) {
  workbench.workspace().ImageToEdit()->SetSectionDataSize(section, kHuge);
  auto* builder = new TfmSecBuilder(workbench.document(), workbench.dialogs(), section);
  workbench.main().ShowChildWindow(builder);
  builder->fillWholeCheck->click();
  builder->fillPatternEdit->SetValue(0x44);
  const double fill = BestSeconds(5, [builder] { builder->fillButton->click(); });
  builder->close();
  QApplication::processEvents();
  const TSectionBytes& filled = workbench.workspace().PEImage()->SectionBytes(section);
  if (filled.At(0) != 0x44 || filled.At(kHuge - 1) != 0x44) return 0;
  TByteBuffer fresh(kHuge);
  const double memsetSeconds = BestSeconds(1, [&] { std::memset(fresh.data(), 0x44, fresh.size()); });
  std::printf("fill 2 GiB: builder %.3f ms, memset of fresh pages %.0f ms\n", fill * 1e3, memsetSeconds * 1e3);
  return fill / memsetSeconds;
}

}  // namespace

int main(int argc, char* argv[]) {
  TBenchWorkbench workbench(argc, argv);
  TPE& image = *workbench.workspace().ImageToEdit();
  image.SetSectionCount(4);
  image.SetSectionDataSize(0, kSmall);
  image.ReplaceSectionBytes(1, Filled(kLarge, 0x11));

  const double small = OpenAndJumpToTheEnd(workbench, 0);
  const double large = OpenAndJumpToTheEnd(workbench, 1);
  const auto [smallPage, largePage] = PaintLastPages(workbench, 0, 1);
  const std::uint64_t before = ResidentBytes();
  auto* builder = new TfmSecBuilder(workbench.document(), workbench.dialogs(), 1);
  workbench.main().ShowChildWindow(builder);
  JumpToTheEnd(workbench, builder, 1);
  const double added = double(ResidentBytes()) - double(before);
  builder->close();
  QApplication::processEvents();

  image.ReplaceSectionBytes(2, Filled(kLarge, 0x11));
  BreakIntoPieces(image, 2, 100000);
  const std::size_t pieces = image.SectionBytes(2).PieceCount();
  const auto [wholePage, piecedPage] = PaintLastPages(workbench, 1, 2);

  std::printf("open and jump to the last row: 4 KiB %.2f ms, 256 MiB %.2f ms\n", small * 1e3, large * 1e3);
  std::printf("paint the last page: 4 KiB %.2f ms, 256 MiB %.2f ms; the open builder adds %.1f MiB\n",
              smallPage * 1e3, largePage * 1e3, added / (1 << 20));
  std::printf("paint the last page of 256 MiB: one piece %.3f ms, %zu pieces %.3f ms\n", wholePage * 1e3, pieces,
              piecedPage * 1e3);
  Report("open+jump 256 MiB / open+jump 4 KiB", large / small, 2.0);
  Report("paint a page of 256 MiB / of 4 KiB", largePage / smallPage, 1.5);
  Report("memory the open builder adds / section size (4 MiB of 256 MiB)", added / kLarge, 1.0 / 64);
  Report("paint the last page among 100,000 pieces / in one piece", piecedPage / wholePage, 1.5);

  const double huge = HugeFillAgainstMemset(workbench, 3);
  if (huge == 0) {
    std::fprintf(stderr, "the 2 GiB fill did not cover the section\n");
    return 1;
  }
  Report("fill 2 GiB through the builder / memset", huge, 0.01);
  return ExitStatus();
}
