// What the bench programs share: timing by Google Benchmark's runner,
// resident memory, and the report of each measured ratio beside its target.
// Scratch folders and other programs come from the tests' helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/bytes/SectionBytes.h"
#include "support/TestSupport.h"

namespace tessel {
class TPE;
}

namespace tessel::bench {

using test::TempDir;

// The best real time of `runs` single runs of each work, in seconds: the
// least disturbed measurement. The runs of all the works are interleaved in
// random order, so that each work meets the same load of the machine: the
// fair way to take their ratio.
std::vector<double> BestSecondsOfEach(int runs, const std::vector<std::function<void()>>& works);
double BestSeconds(int runs, const std::function<void()>& work);
std::pair<double, double> BestSecondsOfBoth(int runs, const std::function<void()>& first,
                                            const std::function<void()>& second);

// Resident memory of this process, in bytes.
std::uint64_t ResidentBytes();
// The peak of it since the last reset (the kernel's VmHWM); a reset sets the
// peak to what is resident now.
std::uint64_t PeakResidentBytes();
void ResetPeakResident();

// Runs a program to its end, its standard output into outputPath; fails unless it succeeds.
void RunProgram(const std::vector<std::string>& argv, const std::string& outputPath = "/dev/null");

// An object file of sections of 16 bytes with relocations (each so many),
// then the symbols: every 100th with a long name from the string table.
void WriteManySymbols(const std::string& path, int sections, int symbols, int relocations = 10);

// An object file of one section, its header named and flagged so, then its bytes.
void WriteOneSectionObject(const std::string& path, const char* name, std::uint32_t characteristics,
                           std::span<const std::uint8_t> bytes);

// Bytes that look like nothing: the same for the same seed.
void FillRandom(std::span<std::uint8_t> bytes, std::uint64_t seed);

// Section bytes in one piece: the bytes, in memory of their own.
TSectionBytes OnePiece(TByteBuffer bytes);

// The same bytes of a section, broken into about `pieces` pieces by writing
// single bytes over themselves, evenly spread.
void BreakIntoPieces(TPE& image, int section, std::size_t pieces);

// One measured ratio beside its target; a ratio over its target fails the bench.
void Report(const char* what, double ratio, double target);
// What a bench's main returns: 1 when any ratio was over its target.
int ExitStatus();

}  // namespace tessel::bench
