// Small helpers for the bench programs: timing, memory, scratch files.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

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

// Best of n runs of each of two works, run in turns so that both meet the
// same load of the machine: the fair way to take their ratio.
inline std::pair<double, double> BestOfEachInTurns(int n, const std::function<void()>& first,
                                                   const std::function<void()>& second) {
  std::pair<double, double> best{1e30, 1e30};
  for (int i = 0; i < n; ++i) {
    best.first = std::min(best.first, BestSeconds(1, first));
    best.second = std::min(best.second, BestSeconds(1, second));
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

// Runs a program to its end, its standard output into output if given;
// fails unless it succeeds.
inline void Spawn(std::vector<std::string> args, const char* output = nullptr) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY, 0);
  pid_t pid = 0;
  int status = 0;
  const bool ran = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                   waitpid(pid, &status, 0) >= 0 && status == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!ran) throw std::runtime_error(args[0] + " failed");
}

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
