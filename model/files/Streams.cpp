#include "Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <tuple>
#include <utility>

#include "Error.h"

namespace tessel {

constexpr std::size_t kCopyBlock = 1 << 20;  // the buffer of a copy made by reading and writing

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
// -1 and why not.
std::pair<int, std::string> OpenRegularFile(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {-1, SystemCause(errno)};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return {-1, S_ISDIR(st.st_mode) ? SystemCause(EISDIR) : kNotARegularFile};
  }
  return {fd, {}};
}

constexpr std::size_t kRandomLength = 10;

std::string RandomName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name(kRandomLength, ' ');
  for (char& c : name) c = kLetters[pick(random)];
  return name;
}

std::string FolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  return folder.empty() ? "." : folder.string();
}

// What the temporary names of path begin with: ".name.", the name cut
// short (at the start of a character) so that the random part still fits
// in the longest name the file system takes.
std::string TemporaryPrefix(const std::filesystem::path& path) {
  const long longest = ::pathconf(FolderOf(path).c_str(), _PC_NAME_MAX);
  const std::size_t room = static_cast<std::size_t>(longest > 0 ? longest : NAME_MAX) - 2 - kRandomLength;
  std::string name = path.filename().string();
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // a UTF-8 continuation
    name.resize(cut);
  }
  return "." + name + ".";
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kRandomLength || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A file with no name in folder (O_TMPFILE); -1 where the file system makes none.
int OpenUnnamed(const std::string& folder, unsigned permissions, int flags) {
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | flags, permissions);
}

// Another process's temporary is locked as long as it is open.
bool Unused(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

}  // namespace

TFileId FileIdOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<TFileId> FileIdOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdOf(st);
}

TFileOwnership OwnershipOf(const struct stat& status) {
  return {FileIdOf(status), status.st_uid, status.st_gid, status.st_mode & 0777u};
}

TFileStream::TFileStream(const std::string& path, TFileMode mode) : path_(path), shown_(path) {
  auto fail = [&](const std::string& cause) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return mode == TFileMode::Rewrite ? CannotCreateFile(path, cause) : CannotOpenFile(path, cause);
  };
  std::string cause;
  std::tie(fd_, cause) = OpenRegularFile(path, OpenFlags(mode));
  if (fd_ < 0) throw fail(cause);
  // The lock stands for the sharing rule: readers share, a writer is alone.
  const int lock = mode == TFileMode::OpenRead ? LOCK_SH : LOCK_EX;
  if (::flock(fd_, lock | LOCK_NB) != 0) throw fail(SystemCause(EWOULDBLOCK));
}

std::unique_ptr<TFileStream> TFileStream::CreateNamedBeside(const std::string& path, unsigned permissions,
                                                            const std::string& shown) {
  const std::filesystem::path target(path);
  const std::string prefix = (target.parent_path() / TemporaryPrefix(target)).string();
  // A name taken meanwhile (or planted) is passed over; ten random letters
  // make a second collision all but impossible.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string name = prefix + RandomName();
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd >= 0) {
      (void)Unused(fd);  // locks it: a fresh file nobody else has open
      return std::unique_ptr<TFileStream>(new TFileStream(fd, name, shown, path));
    }
    if (errno != EEXIST) break;
  }
  throw CannotCreateFile(shown, SystemCause(errno));
}

std::unique_ptr<TFileStream> TFileStream::CreateTemporaryBeside(const std::string& path, unsigned permissions,
                                                                const std::string& shown) {
  const int fd = OpenUnnamed(FolderOf(path), permissions, 0);
  if (fd < 0) return CreateNamedBeside(path, permissions, shown);
  (void)Unused(fd);
  return std::unique_ptr<TFileStream>(new TFileStream(fd, {}, shown, path));
}

void TFileStream::GiveTemporaryName(const std::string& shown) {
  if (!path_.empty()) return;
  const std::filesystem::path target(replaces_);
  const std::string prefix = (target.parent_path() / TemporaryPrefix(target)).string();
  const std::string viaProc = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string name = prefix + RandomName();
    // Through /proc for everyone; without /proc, AT_EMPTY_PATH for those allowed it.
    if (::linkat(AT_FDCWD, viaProc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno != EEXIST && ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)) {
      path_ = name;
      return;
    }
    if (errno != EEXIST) break;
  }
  throw CannotCreateFile(shown, SystemCause(errno));
}

void TFileStream::RemoveLeftTemporaries(const std::string& path) {
  const std::filesystem::path target(path);
  const std::string prefix = TemporaryPrefix(target);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(FolderOf(target), ec)) {
    const std::string name = entry.path().string();
    if (!IsTemporaryName(entry.path().filename().string(), prefix)) continue;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {}, named {};
    // Only the same file still under that name, the user's own, and unused.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() && Unused(fd) &&
        ::lstat(name.c_str(), &named) == 0 && FileIdOf(named) == FileIdOf(opened))
      ::unlink(name.c_str());
    ::close(fd);
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t n) {
  const std::size_t done = ReadAt(buffer, n, position_);
  position_ += done;
  return done;
}

std::size_t TFileStream::ReadAt(void* buffer, std::size_t n, std::uint64_t offset) const {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void TStream::CopyFrom(const TFileStream& source, std::uint64_t offset, std::uint64_t n) {
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(n, kCopyBlock)));
  for (std::uint64_t done = 0; done < n;) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, buffer.size()));
    if (source.ReadAt(buffer.data(), piece, offset + done) != piece)
      throw TesselError(ChangedWhileReadingMessage(source.Shown()));
    Write(buffer.data(), piece);
    done += piece;
  }
}

namespace {

// The kernel's copy gains only where source and destination lie alike
// within a block: there it may share or hand off whole blocks, and at worst
// writes whole pages. Elsewhere it writes each page in pieces, and on ext4
// the file then takes a third longer to make durable than one written from
// a buffer in large pieces.
constexpr std::uint64_t kBlockSize = 4096;
// How much of a copy is written before its writing to disk is started.
constexpr std::uint64_t kWritebackPiece = std::uint64_t{16} << 20;

// n bytes from offset of the file from to position of the file to, by the
// kernel; fewer where it offers no copy here or the source ends.
std::uint64_t CopyInKernel(int from, std::uint64_t offset, int to, std::uint64_t position, std::uint64_t n) {
  std::uint64_t done = 0;
  while (done < n) {
    auto source = static_cast<off_t>(offset + done), target = static_cast<off_t>(position + done);
    const ssize_t put = ::copy_file_range(from, &source, to, &target, static_cast<std::size_t>(n - done), 0);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::uint64_t>(put);
  }
  return done;
}

}  // namespace

void TFileStream::CopyFrom(const TFileStream& source, std::uint64_t offset, std::uint64_t n) {
  const bool alike = offset % kBlockSize == position_ % kBlockSize;
  for (std::uint64_t done = 0; done < n;) {
    const std::uint64_t start = position_, piece = std::min(n - done, kWritebackPiece);
    const std::uint64_t inKernel = alike ? CopyInKernel(source.fd_, offset + done, fd_, position_, piece) : 0;
    position_ += inKernel;
    // The buffered way finds out whether the kernel offered no copy or the source ended.
    if (inKernel < piece) TStream::CopyFrom(source, offset + done + inKernel, piece - inKernel);
    // Each piece goes to disk while the next is copied, so that the flush
    // that makes the file durable finds little left to write. Only a start:
    // the flush alone decides durability, so a failure here changes nothing.
    (void)::sync_file_range(fd_, static_cast<off_t>(start), static_cast<off_t>(piece), SYNC_FILE_RANGE_WRITE);
    done += piece;
  }
}

void TFileStream::Write(const void* buffer, std::size_t n) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(position_));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw StreamWriteError(shown_, errno);
    if (put == 0) throw StreamWriteError(shown_, ENOSPC);  // nothing written, no error: the device is full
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
  if (::ftruncate(fd_, static_cast<off_t>(position_)) != 0) throw StreamWriteError(shown_, errno);
}

void TFileStream::Flush() {
  if (::fsync(fd_) != 0) throw StreamWriteError(shown_, errno);
}

TFileOwnership TFileStream::Ownership() const {
  struct stat st {};
  fstat(fd_, &st);
  return OwnershipOf(st);
}

void TFileStream::TakeOwnership(const TFileOwnership& ownership) {
  // Only the superuser may give a file away, and some file systems keep no
  // modes, so both are best effort: neither may stop a save.
  if (::fchown(fd_, ownership.owner, ownership.group) != 0)
    (void)::fchown(fd_, static_cast<uid_t>(-1), ownership.group);
  (void)::fchmod(fd_, ownership.mode & 0777u);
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

void TProgressStream::CopyFrom(const TFileStream& source, std::uint64_t offset, std::uint64_t n) {
  InChunks(n, {}, [&](std::uint64_t at, std::uint64_t count) {
    inner_.CopyFrom(source, offset + at, count);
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
