#include "Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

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
    case TFileMode::Rewrite: return O_WRONLY | O_NOFOLLOW;
  }
  return O_RDONLY;
}

// Opened without blocking, so that a FIFO without a writer cannot hang the
// program before it is seen to be no regular file; blocking again after.
int OpenRegularFile(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string RandomName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name(10, ' ');
  for (char& c : name) c = kLetters[pick(random)];
  return name;
}

}  // namespace

TFileId FileIdOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<TFileId> FileIdOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdOf(st);
}

TFileStream::TFileStream(const std::string& path, TFileMode mode) : path_(path) {
  auto fail = [&] {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return mode == TFileMode::Rewrite ? CannotCreateFile(path) : CannotOpenFile(path);
  };
  fd_ = OpenRegularFile(path, OpenFlags(mode));
  if (fd_ < 0) throw fail();
  // The lock stands for the sharing rule: readers share, a writer is alone.
  const int lock = mode == TFileMode::OpenRead ? LOCK_SH : LOCK_EX;
  if (::flock(fd_, lock | LOCK_NB) != 0) throw fail();
}

std::unique_ptr<TFileStream> TFileStream::CreateTemporaryBeside(const std::string& path, unsigned permissions,
                                                                const std::string& shown) {
  const std::filesystem::path target(path);
  // A name taken meanwhile (or planted) is passed over; ten random letters
  // make a second collision all but impossible.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string name = (target.parent_path() / ("." + target.filename().string() + "." + RandomName())).string();
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd >= 0) return std::unique_ptr<TFileStream>(new TFileStream(fd, name));
    if (errno != EEXIST) break;
  }
  throw CannotCreateFile(shown);
}

std::unique_ptr<TFileStream> TFileStream::CreateScratch(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) return std::unique_ptr<TFileStream>(new TFileStream(fd, folder));
  // Older file systems refuse a file with no name: one with a name is
  // removed before anything is written, so only a crash in between leaves it.
  auto named = CreateTemporaryBeside((std::filesystem::path(folder) / "tessel-scratch").string(), 0600, folder);
  ::unlink(named->path_.c_str());
  named->path_ = folder;
  return named;
}

std::string TFileStream::ScratchFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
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

TFileId TFileStream::Id() const {
  struct stat st {};
  fstat(fd_, &st);
  return FileIdOf(st);
}

void TFileStream::Truncate() {
  if (::ftruncate(fd_, static_cast<off_t>(position_)) != 0) throw TesselError(kStreamWriteError);
}

void TFileStream::Flush() {
  if (::fsync(fd_) != 0) throw TesselError(kStreamWriteError);
}

void TFileStream::TakeOwnerAndMode(const std::string& of) {
  struct stat st {};
  if (::stat(of.c_str(), &st) != 0) return;
  // Owner first: changing it clears set-id bits that the mode then restores.
  // Only the superuser may give a file away, and some file systems keep no
  // modes, so both are best effort: neither may stop a save.
  if (::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
  (void)::fchmod(fd_, st.st_mode & 07777);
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

std::size_t TProgressStream::Read(void* buffer, std::size_t n) {
  std::size_t got = 0;
  bool ended = false;
  InChunks(n, {}, [&](std::uint64_t offset, std::uint64_t count) {
    if (ended) return;
    const std::size_t piece = inner_.Read(static_cast<char*>(buffer) + offset, count);
    got += piece;
    ended = piece < count;
    Passed(piece);
  });
  return got;
}

void TProgressStream::Write(const void* buffer, std::size_t n) {
  InChunks(n, {}, [&](std::uint64_t offset, std::uint64_t count) {
    inner_.Write(static_cast<const char*>(buffer) + offset, count);
    Passed(count);
  });
}

// Reports only when a whole chunk has passed since the last report: the
// many small records of a file must not each cost a report.
void TProgressStream::Passed(std::uint64_t count) {
  const std::uint64_t before = done_ / kProgressChunk;
  done_ += count;
  if (progress_ && done_ / kProgressChunk != before) progress_(std::min(done_, total_), total_);
}

}  // namespace tessel
