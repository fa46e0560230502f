// «Найти все» of the find dialog over a 256 MiB section of random bytes,
// found from the section's builder: the longest the event loop goes
// without a turn against the whole search, and the resident memory the
// search adds at its peak against the section's size. The section as
// loaded, in one piece, and the same bytes after edits, in about 1,000
// pieces. A timer of no interval marks every turn of the event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "GuiBench.h"
#include "model/PEProject.h"
#include "ui/builder/fuSection.h"
#include "ui/controls/FindDialog.h"
#include "ui/controls/HexQString.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

constexpr int kRounds = 5;
constexpr std::uint32_t kSectionSize = 256u << 20;
constexpr std::uint32_t kHitAt = kSectionSize - 4096;
constexpr std::uint8_t kPattern[] = {0x8B, 0x45, 0xF3, 0x5C, 0xE1, 0x27};

TSectionBytes RandomSection() {
  TByteBuffer bytes(kSectionSize);
  FillRandom({bytes.data(), bytes.size()}, 34);
  std::copy(std::begin(kPattern), std::end(kPattern), bytes.data() + kHitAt);
  return OnePiece(std::move(bytes));
}

struct TFindAllRun {
  double seconds;
  double longestStall;     // seconds
  double peakAddedBytes;
};

// One click on «Найти все»; fails unless it lists the one place.
TFindAllRun FindAllOnce(TFindDialog& dialog) {
  QElapsedTimer clock;
  qint64 lastTurn = 0, longest = 0;
  QTimer turns;
  turns.setInterval(0);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - lastTurn);
    lastTurn = now;
  });
  turns.start();
  ResetPeakResident();
  const std::uint64_t before = ResidentBytes();
  clock.start();
  dialog.allButton->click();
  const qint64 end = clock.nsecsElapsed();
  const std::uint64_t peak = PeakResidentBytes();
  turns.stop();
  longest = std::max(longest, end - lastTurn);
  const QAbstractItemModel* hits = dialog.hitsView->model();
  if (hits->rowCount() != 1 || hits->data(hits->index(0, 1)).toString() != HexQString(kHitAt, 8))
    throw std::runtime_error("«Найти все» did not list the one place");
  return {end * 1e-9, longest * 1e-9, double(peak) - double(before)};
}

// The least disturbed stall of the rounds, and the largest memory any of them added.
TFindAllRun Rounds(TFindDialog& dialog, const std::function<void()>& beforeEach = {}) {
  TFindAllRun result{0, 0, 0};
  double bestShare = 2;
  for (int round = 0; round < kRounds; ++round) {
    if (beforeEach) beforeEach();
    const TFindAllRun run = FindAllOnce(dialog);
    if (run.longestStall / run.seconds < bestShare) {
      bestShare = run.longestStall / run.seconds;
      result.seconds = run.seconds;
      result.longestStall = run.longestStall;
    }
    result.peakAddedBytes = std::max(result.peakAddedBytes, run.peakAddedBytes);
  }
  return result;
}

void Print(const char* what, const TFindAllRun& run) {
  std::printf("%s: find-all %.1f ms, longest stall %.2f ms, peak memory added %.2f MiB\n", what, run.seconds * 1e3,
              run.longestStall * 1e3, run.peakAddedBytes / (1 << 20));
}

}  // namespace

int main(int argc, char* argv[]) {
  TBenchWorkbench workbench(argc, argv);
  TPE& image = *workbench.workspace().ImageToEdit();
  image.SetSectionCount(1);
  image.ReplaceSectionBytes(0, RandomSection());
  auto* builder = new TfmSecBuilder(workbench.document(), workbench.dialogs(), 0);
  workbench.main().ShowChildWindow(builder);
  workbench.Idle();  // the builder active: Ctrl+F finds from it
  workbench.main().findAction->trigger();
  auto* dialog = workbench.main().findChild<TFindDialog*>();
  if (dialog == nullptr) throw std::runtime_error("Ctrl+F in the builder brought up no find dialog");
  dialog->patternEdit->setText(QStringLiteral("8B 45 F3 5C E1 27"));
  FindAllOnce(*dialog);  // the list's first lines laid out, not measured

  const TFindAllRun whole = Rounds(*dialog);
  BreakIntoPieces(image, 0, 1000);
  const std::size_t pieces = image.SectionBytes(0).PieceCount();
  // A byte typed before each search, as a person editing would: nothing of an earlier search is kept.
  const TFindAllRun pieced = Rounds(*dialog, [&image] {
    const std::uint8_t byte = image.SectionBytes(0).At(0);
    WriteClipped(image, 0, 0, {&byte, 1});
  });

  std::printf("256 MiB of random bytes, the stall of the least disturbed of %d rounds, the most memory of any\n",
              kRounds);
  Print("  in one piece", whole);
  Print(("  in " + std::to_string(pieces) + " pieces").c_str(), pieced);
  Report("longest stall / find-all of 256 MiB in one piece", whole.longestStall / whole.seconds, 1.0 / 20);
  Report("longest stall / find-all of 256 MiB in pieces", pieced.longestStall / pieced.seconds, 1.0 / 20);
  Report("memory find-all adds / section (4 MiB of 256 MiB), one piece", whole.peakAddedBytes / kSectionSize, 1.0 / 64);
  Report("memory find-all adds / section (4 MiB of 256 MiB), pieces", pieced.peakAddedBytes / kSectionSize, 1.0 / 64);
  return ExitStatus();
}
