// The edit history's cost. A fill of a 1 GiB section (fresh, as a new
// section's bytes are) through the document, its undo and its redo, each
// timed beside a plain fill of the same bytes in the same run; the resident
// memory the history adds over those steps; the history's memory after
// 10,000 bytes typed one after another; and many medium steps, each keeping
// its old bytes in memory, that together keep far more than the history's
// bound: its memory and the resident memory it adds stay within the bound.
#include <QCoreApplication>
#include <cstring>

#include "BenchSupport.h"
#include "model/PEProject.h"
#include "ui/document/ProjectDocument.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

constexpr std::uint32_t kSection = 1u << 30;
constexpr int kTyped = 10000;
// Steps of 60 KiB, each kept in memory when made: 100 MiB in all.
constexpr std::uint32_t kMedium = 60 << 10, kMediumSection = 16 << 20;
constexpr int kMediumSteps = 1700;
constexpr int kRounds = 3;
constexpr double kMiB = 1 << 20;

// A project of one section of size bytes, made through the document.
void OneSection(TProjectDocument& document, std::uint32_t size) {
  document.ApplyHeaders(QStringLiteral("Файловый заголовок"), [](TFixedHeaders&) {}, std::uint16_t{1});
  document.ApplySectionHeader(0, document.Image().GetSectionHeader(0), size, 0, QStringLiteral(".text"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TempDir scratch;
  const std::string object = scratch / "one.obj";
  test::WriteObject(object, {});
  TWorkspace workspace;
  TProjectDocument document(workspace);
  workspace.New(object);
  OneSection(document, kSection);
  const std::span<std::uint8_t> bytes = workspace.ImageToEdit()->GetSectionData(0);

  std::memset(bytes.data(), 0, bytes.size());  // the section's own pages are not the history's
  const std::uint64_t residentBefore = ResidentBytes();
  double plain = 1e9, fill = 1e9, undo = 1e9, redo = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    std::memset(bytes.data(), 0, bytes.size());  // the section as it was made
    plain = std::min(plain, BestSeconds(1, [&] { FillBytes(bytes, 0, static_cast<std::int32_t>(kSection), 0x90); }));
    std::memset(bytes.data(), 0, bytes.size());
    fill = std::min(fill, BestSeconds(1, [&] { document.Fill(0, 0, static_cast<std::int32_t>(kSection), 0x90); }));
    undo = std::min(undo, BestSeconds(1, [&] { document.History()->undo(); }));
    redo = std::min(redo, BestSeconds(1, [&] { document.History()->redo(); }));
  }
  const double growth = static_cast<double>(ResidentBytes() - std::min(ResidentBytes(), residentBefore));
  std::printf("plain fill of 1 GiB %.3f s; fill %.3f s, undo %.3f s, redo %.3f s; resident growth %.1f MiB\n", plain,
              fill, undo, redo, growth / kMiB);
  Report("fill through the history / plain fill", fill / plain, 2.0);
  Report("undo of the fill / plain fill", undo / plain, 2.0);
  Report("redo of the fill / plain fill", redo / plain, 2.0);
  Report("resident growth of the history / 64 MiB", growth / (64 * kMiB), 1.0);

  // Typing: a new project of a small section, bytes typed a tenth of a second apart.
  workspace.New(object);
  OneSection(document, kTyped);
  std::int64_t now = 0;
  document.SetClock([&now] { return now; });
  const std::uint64_t before = document.HistoryMemory();
  for (int i = 0; i < kTyped; ++i) {
    document.TypeByte(0, static_cast<std::uint32_t>(i), 0x4);  // first digit
    document.TypeByte(0, static_cast<std::uint32_t>(i), 0x41);  // second digit
    now += 100;
  }
  const double typed = static_cast<double>(document.HistoryMemory() - before);
  std::printf("history of %d typed bytes: %.1f KiB in %d steps\n", kTyped, typed / 1024, document.History()->count());
  Report("history of 10,000 typed bytes / 1 MiB", typed / kMiB, 1.0);

  // Medium steps: fills all over a section, each at its own offset.
  workspace.New(object);
  OneSection(document, kMediumSection);
  const std::span<std::uint8_t> medium = workspace.ImageToEdit()->GetSectionData(0);
  std::memset(medium.data(), 0, medium.size());
  const std::uint64_t residentBeforeMedium = ResidentBytes();
  std::uint64_t mostHistory = 0;
  for (int i = 0; i < kMediumSteps; ++i) {
    const auto offset = static_cast<std::uint32_t>(i) * 4099 % (kMediumSection - kMedium);
    document.Fill(0, offset, static_cast<std::int32_t>(kMedium), static_cast<std::uint8_t>(i));
    mostHistory = std::max(mostHistory, document.HistoryMemory());
  }
  const double mediumGrowth =
      static_cast<double>(ResidentBytes() - std::min(ResidentBytes(), residentBeforeMedium));
  const double bound = static_cast<double>(TProjectDocument::kHistoryMemory);
  std::printf("%d steps of %u KiB (%.0f MiB kept): history at most %.1f MiB, resident growth %.1f MiB\n",
              kMediumSteps, kMedium >> 10, double(kMediumSteps) * kMedium / kMiB, double(mostHistory) / kMiB,
              mediumGrowth / kMiB);
  Report("history of medium steps / its 64 MiB bound", double(mostHistory) / bound, 1.0);
  Report("resident growth of medium steps / 64 MiB bound", mediumGrowth / bound, 1.0);
  return ExitStatus();
}
