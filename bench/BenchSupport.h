// Small helpers for the bench programs: timing, memory, scratch files.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace tessel::bench {

// Best of n runs, in seconds: the least disturbed measurement.
inline double BestSeconds(int n, const std::function<void()>& run) {
  double best = 1e30;
  for (int i = 0; i < n; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// Resident memory of this process, in bytes.
inline std::uint64_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long long size = 0, resident = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%llu %llu", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4096ull;
}

inline bool& AnyRatioOver() {
  static bool over = false;
  return over;
}

// One measured ratio beside its target; a ratio over its target fails the bench.
inline void Report(const char* what, double ratio, double target) {
  const bool over = !(ratio <= target);
  std::printf("%-58s %8.3f  (target <= %.2f) %s\n", what, ratio, target, over ? "OVER" : "ok");
  if (over) AnyRatioOver() = true;
}

// What a bench's main returns: 1 when any ratio was over its target.
inline int ExitStatus() { return AnyRatioOver() ? 1 : 0; }

// A scratch folder removed at the end.
class Scratch {
 public:
  Scratch() {
    path_ = std::filesystem::temp_directory_path() / ("tessel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace tessel::bench
