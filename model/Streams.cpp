#include "Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Error.h"

namespace tessel {

TesselError CannotOpenFile(const std::string& path) { return TesselError("Cannot open file " + path); }
TesselError CannotCreateFile(const std::string& path) { return TesselError("Cannot create file " + path); }

std::uint64_t TStream::Remaining() const {
  const std::uint64_t size = Size(), pos = Position();
  return pos < size ? size - pos : 0;
}

void TStream::ReadBuffer(void* buffer, std::size_t n) {
  if (Read(buffer, n) != n) throw TesselError(kStreamReadError);
}

namespace {

int OpenFlags(TFileMode mode) {
  switch (mode) {
    case TFileMode::OpenExclusive: return O_RDWR;
    case TFileMode::OpenRead: return O_RDONLY;
    case TFileMode::Create: return O_WRONLY | O_CREAT;  // truncated once the lock is held
  }
  return O_RDONLY;
}

bool IsRegularFile(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

TFileStream::TFileStream(const std::string& path, TFileMode mode) {
  const bool creating = mode == TFileMode::Create;
  auto fail = [&] {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return creating ? CannotCreateFile(path) : CannotOpenFile(path);
  };
  fd_ = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
  if (fd_ < 0 || !IsRegularFile(fd_)) throw fail();
  // The lock stands for the sharing rule: readers share, a writer is alone.
  const int lock = mode == TFileMode::OpenRead ? LOCK_SH : LOCK_EX;
  if (::flock(fd_, lock | LOCK_NB) != 0) throw fail();
  if (creating && ::ftruncate(fd_, 0) != 0) throw fail();
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t n) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(position_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
    position_ += static_cast<std::uint64_t>(got);
  }
  return done;
}

void TFileStream::Write(const void* buffer, std::size_t n) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(position_));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw TesselError(kStreamWriteError);
    done += static_cast<std::size_t>(put);
    position_ += static_cast<std::uint64_t>(put);
  }
}

std::uint64_t TFileStream::Size() const {
  struct stat st {};
  return fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void TFileStream::Flush() {
  if (::fsync(fd_) != 0) throw TesselError(kStreamWriteError);
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t n) {
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(n, Remaining()));
  if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

void TMemoryStream::Write(const void* buffer, std::size_t n) {
  if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
  if (n > 0) std::memcpy(bytes_.data() + position_, buffer, n);
  position_ += n;
}

}  // namespace tessel
