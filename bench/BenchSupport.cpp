/*
 * Times works with Google Benchmark's runner, reads this process's resident memory from /proc,
 * writes synthetic i386 COFF object files for the benches to load, and prints each measured ratio
 * beside its target. The runner is set up once, with random interleaving, before any work is
 * registered. Each timing call registers its works under their index, runs them, collects per-run
 * times through a reporter and clears the registrations again. Report and ExitStatus share one
 * flag, so a bench's exit status reflects every ratio it reported.
 */
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>

#include "model/image/PEImage.h"
#include "model/image/SectionOps.h"

namespace tessel::bench {

namespace {

// Set by Report and never cleared, so one ratio over its target makes ExitStatus return 1.
bool anyRatioOver = false;

// The real time of every single run, by the name of its work; the runner's
// own report is left unprinted, the benches print their ratios.
class TRunTimes : public benchmark::BenchmarkReporter {
 public:
  // Returning true lets the runner go on; nothing is printed.
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    // Only plain iterations that did not fail are kept; the runner's aggregate rows are left out,
    // so each vector holds one time per repetition.
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        seconds[run.run_name.function_name].push_back(run.real_accumulated_time);
  }

  std::map<std::string, std::vector<double>> seconds;
};

void InterleaveRuns() {
  // The static makes benchmark::Initialize run once per process, parsing a made-up command line
  // that turns random interleaving on; later calls do nothing.
  static const bool set = [] {
    char program[] = "bench";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char* argv[] = {program, interleave, nullptr};
    int argc = 2;
    benchmark::Initialize(&argc, argv);
    return true;
  }();
  (void)set;
}

}  // namespace

std::vector<double> BestSecondsOfEach(int runs, const std::vector<std::function<void()>>& works) {
  InterleaveRuns();
  for (std::size_t i = 0; i < works.size(); ++i) {
    // The name is the work's index, which is how its times are found again below; the lambda holds
    // a reference into works, which lives until this call returns.
    benchmark::RegisterBenchmark(std::to_string(i).c_str(),
                                 [&work = works[i]](benchmark::State& state) {
                                   for (auto _ : state) work();
                                 })
        ->Iterations(1)
        ->Repetitions(runs)
        ->UseRealTime();
  }
  TRunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  // Without clearing, a later call would run these works again after their references have gone.
  benchmark::ClearRegisteredBenchmarks();
  std::vector<double> best;
  for (std::size_t i = 0; i < works.size(); ++i) {
    const std::vector<double>& seconds = times.seconds[std::to_string(i)];
    // A failed or skipped run leaves fewer times than repetitions, and a minimum over them would
    // mislead.
    if (seconds.size() != static_cast<std::size_t>(runs)) throw std::runtime_error("a timed work did not run to its end");
    best.push_back(*std::min_element(seconds.begin(), seconds.end()));
  }
  return best;
}

double BestSeconds(int runs, const std::function<void()>& work) { return BestSecondsOfEach(runs, {work})[0]; }

std::pair<double, double> BestSecondsOfBoth(int runs, const std::function<void()>& first,
                                            const std::function<void()>& second) {
  const std::vector<double> best = BestSecondsOfEach(runs, {first, second});
  return {best[0], best[1]};
}

std::uint64_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long long size = 0, resident = 0;
  if (f != nullptr) {
    // statm's second field is the resident size in pages; an unreadable or unparsable file gives
    // 0.
    if (std::fscanf(f, "%llu %llu", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4096ull;
}

std::uint64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;  // in kB
  throw std::runtime_error("no VmHWM in /proc/self/status");
}

void ResetPeakResident() {
  std::ofstream clearRefs("/proc/self/clear_refs");
  // Writing 5 to clear_refs makes the kernel reset the peak resident size to the current one.
  clearRefs << "5";
  clearRefs.close();
  // A failed write shows only once close has flushed the stream.
  if (!clearRefs) throw std::runtime_error("the peak resident memory could not be reset");
}

void RunProgram(const std::vector<std::string>& argv, const std::string& outputPath) {
  if (test::RunCommandInto(argv, outputPath) != 0) throw std::runtime_error(argv.at(0) + " failed");
}

void WriteManySymbols(const std::string& path, int sections, int symbols, int relocations) {
  using test::AppendRecord;
  std::vector<std::uint8_t> out;
  IMAGE_FILE_HEADER header{};
  header.Machine = IMAGE_FILE_MACHINE_I386;
  header.NumberOfSections = static_cast<std::uint16_t>(sections);
  header.NumberOfSymbols = static_cast<std::uint32_t>(symbols);
  // Layout: 20-byte file header, 40 bytes per section header, 16 raw bytes per section, 10 bytes
  // per relocation, then symbols. With 2 sections and 10 relocations each: raw at 100, relocations
  // at 132, symbols at 332.
  const std::uint32_t rawStart = 20 + 40 * sections;
  const std::uint32_t relocStart = rawStart + 16 * sections;
  header.PointerToSymbolTable = relocStart + 10 * relocations * sections;
  AppendRecord(out, header);
  for (int i = 0; i < sections; ++i) {
    IMAGE_SECTION_HEADER s{};
    StrToSectionName(".text$" + std::to_string(i % 100), s.Name);
    s.SizeOfRawData = 16;
    s.PointerToRawData = rawStart + 16 * i;
    s.PointerToRelocations = relocStart + 10 * relocations * i;
    s.NumberOfRelocations = relocations;
    s.Characteristics = 0x60500020;
    AppendRecord(out, s);
  }
  // The raw bytes of all sections are filled with 0xCC.
  out.resize(relocStart, 0xCC);
  for (int i = 0; i < sections * relocations; ++i) {
    IMAGE_RELOCATION r{};
    // Offsets cycle 0 to 11, so a 4-byte field at any of them stays inside the 16 bytes.
    r.VirtualAddress = static_cast<std::uint32_t>(i % 12);
    r.SymbolTableIndex = static_cast<std::uint32_t>(i % symbols);
    r.Type = 0x0014;
    AppendRecord(out, r);
  }
  // The first four bytes stand for the table's size, written at the end; that size counts them
  // too.
  std::string strings = "    ";
  for (int k = 0; k < symbols; ++k) {
    IMAGE_SYMBOL s{};
    if (k % 100 == 0) {
      const le32 offset = static_cast<std::uint32_t>(strings.size());
      // A long name has four zero bytes, then its offset in the string table: symbol 0 gets offset
      // 4.
      std::memcpy(s.Name.data() + 4, &offset, 4);
      strings += "_a_long_symbol_name_" + std::to_string(k) + '\0';
    } else {
      const std::string name = "_s" + std::to_string(k);
      // Short names fill up to 8 bytes with no terminator, e.g. "_s12345" uses 7.
      std::memcpy(s.Name.data(), name.data(), std::min<std::size_t>(8, name.size()));
    }
    s.Value = static_cast<std::uint32_t>(k);
    // Section numbers are 1-based and spread round-robin over the sections.
    s.SectionNumber = static_cast<std::int16_t>(1 + k % sections);
    s.StorageClass = 2;
    AppendRecord(out, s);
  }
  const le32 size = static_cast<std::uint32_t>(strings.size());
  std::memcpy(strings.data(), &size, 4);
  out.insert(out.end(), strings.begin(), strings.end());
  test::WriteAll(path, out);
}

void WriteOneSectionObject(const std::string& path, const char* name, std::uint32_t characteristics,
                           std::span<const std::uint8_t> bytes) {
  IMAGE_SECTION_HEADER section{};
  std::copy_n(name, std::min<std::size_t>(std::strlen(name), section.Name.size()), section.Name.begin());
  section.SizeOfRawData = static_cast<std::uint32_t>(bytes.size());
  // The bytes start right after the one section header: 20 + 40 = 60.
  section.PointerToRawData = sizeof(IMAGE_FILE_HEADER) + sizeof(IMAGE_SECTION_HEADER);
  section.Characteristics = characteristics;
  IMAGE_FILE_HEADER header{};
  header.Machine = IMAGE_FILE_MACHINE_I386;
  header.NumberOfSections = 1;
  std::vector<std::uint8_t> object;
  test::AppendRecord(object, header);
  test::AppendRecord(object, section);
  object.insert(object.end(), bytes.begin(), bytes.end());
  test::WriteAll(path, object);
}

void FillRandom(std::span<std::uint8_t> bytes, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i, word >>= 8) {
    // One 64-bit draw supplies eight bytes, lowest first, as the shift takes each in turn.
    if (i % 8 == 0) word = random();
    bytes[i] = static_cast<std::uint8_t>(word);
  }
}

TSectionBytes OnePiece(TByteBuffer bytes) {
  return TSectionBytes::Of(std::make_shared<TBufferSource>(std::move(bytes)));
}

void BreakIntoPieces(TPE& image, int section, std::size_t pieces) {
  const std::uint32_t size = image.GetSectionHeader(section).SizeOfRawData;
  // Writes fall at the middle of each step: size 4096 and 8 pieces give step 1024 and writes at
  // 512, 1536, 2560 and 3584.
  const auto step = static_cast<std::uint32_t>(size / (pieces / 2));
  for (std::uint32_t offset = step / 2; offset < size; offset += step) {
    const std::uint8_t byte = image.SectionBytes(section).At(offset);
    WriteClipped(image, section, offset, {&byte, 1});
  }
}

void Report(const char* what, double ratio, double target) {
  // Written as a negation so that a NaN ratio counts as over.
  const bool over = !(ratio <= target);
  std::printf("%-58s %8.3f  (target <= %.3g) %s\n", what, ratio, target, over ? "OVER" : "ok");
  if (over) anyRatioOver = true;
}

int ExitStatus() { return anyRatioOver ? 1 : 0; }

}  // namespace tessel::bench
