// The edit history's cost against what the bytes cost. A fill of the
// largest section and a copy of as many bytes from an object file,
// through the document, and their undo and redo: each timed beside a
// memset of the same bytes in the same run. And the resident memory those
// steps add against the section's size.
#include <QCoreApplication>
#include <cstring>
#include <filesystem>

#include "BenchSupport.h"
#include "model/PEProject.h"
#include "ui/document/ProjectDocument.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

constexpr std::uint32_t kSection = kMaxSectionSize;
constexpr int kRounds = 5;
constexpr double kMiB = 1 << 20;

// A project of one section of size bytes, made through the document.
void OneSection(TProjectDocument& document, std::uint32_t size) {
  document.ApplyHeaders(QStringLiteral("Файловый заголовок"), [](TFixedHeaders&) {}, std::uint16_t{1});
  document.ApplySectionHeader(0, document.Image().GetSectionHeader(0), size, 0, QStringLiteral(".text"));
}

// An object file with one section of kSection bytes, all in the file: a
// sparse file, so that making it costs no disk.
std::string BigObject(const TempDir& scratch) {
  IMAGE_SECTION_HEADER section{};
  section.SizeOfRawData = kSection;
  section.PointerToRawData = sizeof(IMAGE_FILE_HEADER) + sizeof(IMAGE_SECTION_HEADER);
  const std::string path = scratch / "big.obj";
  test::WriteObject(path, {section});
  std::filesystem::resize_file(path, section.PointerToRawData + std::uint64_t{kSection});
  return path;
}

struct TStepTimes {
  double step = 1e9, undo = 1e9, redo = 1e9;
};

// The best of kRounds of a step, its undo and its redo.
TStepTimes TimeStep(TProjectDocument& document, const std::function<void()>& step) {
  TStepTimes times;
  for (int round = 0; round < kRounds; ++round) {
    times.step = std::min(times.step, BestSeconds(1, step));
    times.undo = std::min(times.undo, BestSeconds(1, [&] { document.History()->undo(); }));
    times.redo = std::min(times.redo, BestSeconds(1, [&] { document.History()->redo(); }));
    document.History()->undo();
  }
  return times;
}

void ReportStep(const char* name, const TStepTimes& times, double memsetSeconds) {
  std::printf("%s of 2 GiB: %.3f ms, undo %.3f ms, redo %.3f ms\n", name, times.step * 1e3, times.undo * 1e3,
              times.redo * 1e3);
  const std::string what = std::string(name) + " of 2 GiB / memset";
  Report(what.c_str(), times.step / memsetSeconds, 0.01);
  Report((std::string("undo of the ") + what).c_str(), times.undo / memsetSeconds, 0.01);
  Report((std::string("redo of the ") + what).c_str(), times.redo / memsetSeconds, 0.01);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TempDir scratch;
  const std::string object = BigObject(scratch);
  TWorkspace workspace;
  TProjectDocument document(workspace);
  workspace.New(object);
  OneSection(document, kSection);

  const std::uint64_t residentBefore = ResidentBytes();
  const TStepTimes fill =
      TimeStep(document, [&] { document.Fill(0, 0, static_cast<std::int32_t>(kSection), 0x90); });
  const TStepTimes copy = TimeStep(document, [&] { document.Copy(0, 0, 0, 0, static_cast<std::int32_t>(kSection)); });
  const double growth = static_cast<double>(ResidentBytes() - std::min(ResidentBytes(), residentBefore));
  if (document.Image().SectionBytes(0).At(kSection - 1) != 0) {
    std::fprintf(stderr, "the steps were not undone\n");
    return 1;
  }

  double memsetSeconds = 0;
  {
    TByteBuffer fresh(kSection);  // fresh pages, as a section's bytes were before pieces
    memsetSeconds = BestSeconds(1, [&] { std::memset(fresh.data(), 0x90, fresh.size()); });
  }
  std::printf("memset of 2 GiB of fresh pages: %.0f ms; resident growth of the steps %.2f MiB\n", memsetSeconds * 1e3,
              growth / kMiB);
  ReportStep("fill", fill, memsetSeconds);
  ReportStep("copy", copy, memsetSeconds);
  Report("resident growth of fills, copies and their undo / 2 GiB", growth / kSection, 1.0 / 1024);
  return ExitStatus();
}
