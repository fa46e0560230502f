// A copy of a 16 MiB selection as hex text ("4D 5A 90 00", as Ctrl+C in
// the section builder makes it) beside `xxd -p` writing the same bytes as
// hex: the text alone, and the builder's whole Ctrl+C, from the selection
// to the clipboard. The runs of the three are interleaved in one run.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <cstdio>
#include <stdexcept>

#include "GuiBench.h"
#include "model/PEProject.h"
#include "model/text/ByteCopy.h"
#include "model/text/HexText.h"
#include "ui/builder/SectionGrid.h"
#include "ui/builder/fuSection.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

constexpr int kRuns = 7;
constexpr std::uint32_t kSize = 16u << 20;

// The builder of a section of the bytes, every byte selected.
TfmSecBuilder* BuilderWithAllSelected(TBenchWorkbench& workbench, const std::vector<std::uint8_t>& bytes) {
  TPE& image = *workbench.workspace().ImageToEdit();
  image.SetSectionCount(1);
  TByteBuffer buffer(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer.data());
  image.ReplaceSectionBytes(0, OnePiece(std::move(buffer)));
  auto* builder = new TfmSecBuilder(workbench.document(), workbench.dialogs(), 0);
  workbench.main().ShowChildWindow(builder);
  builder->byteGrid->SelectAll();
  if (builder->byteGrid->SelectedBytes() != std::pair<std::uint32_t, std::uint32_t>{0, kSize})
    throw std::runtime_error("the builder did not select the whole section");
  return builder;
}

}  // namespace

int main(int argc, char* argv[]) {
  TBenchWorkbench workbench(argc, argv);
  std::vector<std::uint8_t> bytes(kSize);
  FillRandom(bytes, 16);
  const std::string bytesPath = workbench.scratch() / "selection.bin";
  test::WriteAll(bytesPath, bytes);
  TfmSecBuilder* builder = BuilderWithAllSelected(workbench, bytes);

  // A fast copy that is wrong measures nothing: the clipboard holds the text, the text its bytes' digits.
  const std::string text = ByteCopyText(bytes, TByteCopyFormat::Hex);
  builder->copyHexAction->trigger();
  if (text.size() != 3 * std::size_t{kSize} - 1 || text.compare(text.size() - 2, 2, HexText(bytes.back(), 2)) != 0 ||
      QApplication::clipboard()->text() != QString::fromStdString(text))
    throw std::runtime_error("Ctrl+C did not copy the selection as hex");

  const std::string xxd = TESSEL_XXD;
  const std::vector<double> best =
      BestSecondsOfEach(kRuns, {[&] { ByteCopyText(bytes, TByteCopyFormat::Hex); },
                                [&] { builder->copyHexAction->trigger(); },
                                [&] { RunProgram({xxd, "-p", bytesPath}); }});
  std::printf("16 MiB as hex, best of %d runs: the text %.1f ms, the builder's Ctrl+C %.1f ms, xxd -p %.1f ms\n",
              kRuns, best[0] * 1e3, best[1] * 1e3, best[2] * 1e3);
  Report("hex text of 16 MiB / xxd -p", best[0] / best[2], 1.5);
  Report("Ctrl+C of 16 MiB in the builder / xxd -p", best[1] / best[2], 1.5);
  return ExitStatus();
}
