// «Найти все» of the find dialog over a 256 MiB section of random bytes,
// found from the section's builder: the longest the event loop goes
// without a turn against the whole search, and the resident memory the
// search adds at its peak against the section's size. The section as
// loaded, in one piece, and the same bytes after edits, in about 1,000
// pieces. A timer of no interval marks every turn of the event loop; the
// stall is judged by the time the thread ran, the wall clock's printed.
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <functional>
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

// Nanoseconds this thread has run. The machine the benches run on is
// shared: another program taking the processor stalls the loop too, by
// whole time slices; the time the thread ran between two turns is the stall
// the search itself makes.
qint64 ThreadNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return qint64{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// The longest gap between the marks of a clock, and the time from the first to the last.
class TGaps {
 public:
  explicit TGaps(std::function<qint64()> clock) : clock_(std::move(clock)), first_(clock_()), last_(first_) {}
  void Mark() {
    const qint64 now = clock_();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  double LongestSeconds() const { return longest_ * 1e-9; }
  double Seconds() const { return (last_ - first_) * 1e-9; }

 private:
  std::function<qint64()> clock_;
  qint64 first_, last_, longest_ = 0;
};

struct TFindAllRun {
  double seconds, longestStall;         // by the clock on the wall
  double ranSeconds, longestRanStall;   // by the time the thread ran
  double peakAddedBytes;
  double StallShare() const { return longestRanStall / ranSeconds; }
};

// One click on «Найти все», every turn of the event loop marked; fails
// unless it lists the one place.
TFindAllRun FindAllOnce(TFindDialog& dialog) {
  QElapsedTimer wallClock;
  wallClock.start();
  ResetPeakResident();
  const std::uint64_t before = ResidentBytes();
  TGaps wall([&wallClock] { return wallClock.nsecsElapsed(); }), ran(ThreadNanoseconds);
  QTimer turns;
  turns.setInterval(0);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    wall.Mark();
    ran.Mark();
  });
  turns.start();
  dialog.allButton->click();
  wall.Mark();
  ran.Mark();
  turns.stop();
  const std::uint64_t peak = PeakResidentBytes();
  const QAbstractItemModel* hits = dialog.hitsView->model();
  if (hits->rowCount() != 1 || hits->data(hits->index(0, 1)).toString() != HexQString(kHitAt, 8))
    throw std::runtime_error("«Найти все» did not list the one place");
  return {wall.Seconds(), wall.LongestSeconds(), ran.Seconds(), ran.LongestSeconds(), double(peak) - double(before)};
}

// The round of the largest stall for the time it ran, and the most memory any round added.
TFindAllRun Rounds(TFindDialog& dialog, const std::function<void()>& beforeEach = {}) {
  TFindAllRun worst{};
  double peakAdded = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (beforeEach) beforeEach();
    const TFindAllRun run = FindAllOnce(dialog);
    if (round == 0 || run.StallShare() > worst.StallShare()) worst = run;
    peakAdded = std::max(peakAdded, run.peakAddedBytes);
  }
  worst.peakAddedBytes = peakAdded;
  return worst;
}

void Print(const std::string& what, const TFindAllRun& run) {
  std::printf("%s: find-all %.1f ms, ran %.1f ms; longest stall %.2f ms, ran %.2f ms; peak memory added %.2f MiB\n",
              what.c_str(), run.seconds * 1e3, run.ranSeconds * 1e3, run.longestStall * 1e3,
              run.longestRanStall * 1e3, run.peakAddedBytes / (1 << 20));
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

  std::printf("256 MiB of random bytes, the round of the largest stall of %d, the most memory of any:\n", kRounds);
  Print("  in one piece", whole);
  Print("  in " + std::to_string(pieces) + " pieces", pieced);
  Report("longest stall / find-all of 256 MiB in one piece (as run)", whole.StallShare(), 1.0 / 20);
  Report("longest stall / find-all of 256 MiB in pieces (as run)", pieced.StallShare(), 1.0 / 20);
  Report("memory find-all adds / section (4 MiB of 256 MiB), one piece", whole.peakAddedBytes / kSectionSize, 1.0 / 64);
  Report("memory find-all adds / section (4 MiB of 256 MiB), pieces", pieced.peakAddedBytes / kSectionSize, 1.0 / 64);
  return ExitStatus();
}
