#include "FileSnapshot.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "Error.h"
#include "Streams.h"

namespace tessel {
namespace {

constexpr int kLeaseSignal = SIGIO;
// Files up to this size are copied, not leased: a lease makes every other
// program that writes the file wait (tens of milliseconds even for a small
// one), and objects are rewritten often while they are open. Measured from
// the page cache on a loaded machine, best of 200: copying 8 MiB takes
// 0.75 ms, 16 MiB 1.7 ms, 64 MiB 19 ms, against 0.04 ms for lease and map.
constexpr std::uint64_t kAlwaysCopied = std::uint64_t{8} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

enum TGuardState : int { kFree, kSettingUp, kGuarded, kCopying, kPrivate, kClosing };

// One file mapped under a read lease. The signal handler reads this table,
// so it holds lock-free atomics only.
struct TGuard {
  std::atomic<int> state{kFree};
  std::atomic<int> fd{-1};
  std::atomic<std::uint8_t*> view{nullptr};
  std::atomic<std::size_t> size{0};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint8_t*>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free);

// More object files than a workbench and its tests open at once; beyond
// that, files are copied.
constexpr int kGuards = 16;
TGuard guards[kGuards];

std::uint8_t* NewPrivateMemory(std::size_t size) {
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  if (size >= kHugePage) ::madvise(memory, size, MADV_HUGEPAGE);  // advice only: far fewer page faults
  return static_cast<std::uint8_t*>(memory);
}

// Replaces the leased mapping by a private copy at the same address, then
// lets the waiting writer in. Only system calls and memcpy: it runs in the
// signal handler. Without memory for the copy the writer goes on waiting,
// until the system's lease timeout.
void MakePrivate(TGuard& guard) {
  int expected = kGuarded;
  if (!guard.state.compare_exchange_strong(expected, kCopying)) return;
  std::uint8_t* view = guard.view;
  const std::size_t size = guard.size;
  std::uint8_t* copy = NewPrivateMemory(size);
  bool moved = false;
  if (copy != nullptr) {
    std::memcpy(copy, view, size);
    ::mprotect(copy, size, PROT_READ);
    moved = ::mremap(copy, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, view) != MAP_FAILED;
    if (!moved) ::munmap(copy, size);
  }
  if (moved) ::fcntl(guard.fd, F_SETLEASE, F_UNLCK);
  guard.state = moved ? kPrivate : kGuarded;
}

// While another program waits to write, the lease reads as being given up.
bool WriterWaiting(const TGuard& guard) { return ::fcntl(guard.fd, F_GETLEASE) == F_UNLCK; }

void OnLeaseBreak(int, siginfo_t*, void*) {
  const int savedErrno = errno;
  for (TGuard& guard : guards)
    if (guard.state == kGuarded && WriterWaiting(guard)) MakePrivate(guard);
  errno = savedErrno;
}

bool LeaseHandlerInstalled() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnLeaseBreak;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(kLeaseSignal, &action, nullptr) == 0;
  }();
  return installed;
}

int ClaimGuard() {
  for (int i = 0; i < kGuards; ++i) {
    int expected = kFree;
    if (guards[i].state.compare_exchange_strong(expected, kSettingUp)) return i;
  }
  return -1;
}

}  // namespace

TFileSnapshot::TFileSnapshot(TFileStream& file, const TProgress& progress) {
  if (file.Size() <= kAlwaysCopied || !MapUnderLease(file)) Copy(file, progress);
}

bool TFileSnapshot::MapUnderLease(TFileStream& file) {
  if (!LeaseHandlerInstalled()) return false;
  const int index = ClaimGuard();
  if (index < 0) return false;
  TGuard& guard = guards[index];
  const int fd = file.Handle();
  guard.fd = fd;
  // Refused for another user's file, a file open for writing somewhere, or
  // a file system without leases.
  if (::fcntl(fd, F_SETSIG, kLeaseSignal) != 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
    guard.state = kFree;
    return false;
  }
  // Setting the lease made the process its owner; the thread that reads
  // the bytes takes the signal, so the handler never runs beside it.
  const f_owner_ex owner{F_OWNER_TID, ::gettid()};
  ::fcntl(fd, F_SETOWN_EX, &owner);
  const std::size_t size = file.Size();  // cannot change while the lease is held
  void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    guard.state = kFree;
    return false;
  }
  guard_ = index;
  view_ = static_cast<std::uint8_t*>(view);
  mapped_ = size_ = size;
  guard.view = view_;
  guard.size = size;
  guard.state = kGuarded;
  // A writer that came while this was set up found nothing to copy yet.
  if (WriterWaiting(guard)) MakePrivate(guard);
  return true;
}

void TFileSnapshot::Copy(TFileStream& file, const TProgress& progress) {
  mapped_ = file.Size();
  if (mapped_ == 0) return;
  view_ = NewPrivateMemory(mapped_);
  if (view_ == nullptr) throw TesselError(kOutOfMemory);
  file.Seek(0);
  bool ended = false;
  InChunks(mapped_, progress, [&](std::uint64_t offset, std::uint64_t count) {
    if (ended) return;
    const std::size_t got = file.Read(view_ + offset, static_cast<std::size_t>(count));
    size_ += got;
    ended = got < count;  // the file shrank while it was read: what was there is the snapshot
  });
  ::mprotect(view_, mapped_, PROT_READ);
}

TFileSnapshot::~TFileSnapshot() {
  if (guard_ >= 0) {
    TGuard& guard = guards[guard_];
    guard.state = kClosing;  // the handler leaves it alone from here
    ::fcntl(guard.fd, F_SETLEASE, F_UNLCK);
  }
  if (view_ != nullptr) ::munmap(view_, mapped_);
  if (guard_ >= 0) guards[guard_].state = kFree;
}

}  // namespace tessel
