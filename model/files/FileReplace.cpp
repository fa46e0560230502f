#include "FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "Error.h"

namespace fs = std::filesystem;

namespace tessel {
namespace {

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinkHops = 40;

std::optional<struct stat> LinkStatus(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

std::string FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

bool FolderTakesNewFiles(const std::string& path) { return ::access(FolderOf(path).c_str(), W_OK | X_OK) == 0; }

// The rename itself is durable only once the folder is.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

void RewriteInPlace(const std::string& path, const std::string& shown, const struct stat& old,
                    const std::string& modeOf, const TContentWriter& write) {
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(path, TFileMode::Rewrite);
  } catch (const TesselError&) {
    throw CannotCreateFile(shown);
  }
  if (file->Id() != FileIdOf(old))
    throw CannotCreateFile(shown);  // replaced by another file since it was looked at
  write(*file);
  file->Truncate();
  if (modeOf != path) file->TakeOwnerAndMode(modeOf);
  file->Flush();
}

void WriteBesideAndRename(const std::string& path, const std::string& shown, const std::string& modeOf,
                          const TContentWriter& write) {
  TFileStream::RemoveLeftTemporaries(path);
  // Private while it is written when it is to take a file's mode.
  const bool takesMode = IsRegularFile(modeOf);
  const auto temporary = TFileStream::CreateTemporaryBeside(path, takesMode ? 0600 : 0666, shown);
  try {
    write(*temporary);
    if (takesMode) temporary->TakeOwnerAndMode(modeOf);
    temporary->Flush();
    temporary->GiveTemporaryName(shown);
    if (std::rename(temporary->Path().c_str(), path.c_str()) != 0) throw CannotCreateFile(shown);
  } catch (...) {
    if (!temporary->Path().empty()) ::unlink(temporary->Path().c_str());
    throw;
  }
  SyncFolder(path);
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute.string();
}

std::optional<std::string> FollowLinks(const std::string& path) {
  fs::path current(path);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(current, ec)) return current.string();
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) return std::nullopt;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return std::nullopt;
}

void CheckReplaceable(const std::string& path, const std::string& shown) {
  const auto st = LinkStatus(path);
  if (!st) {
    if (errno == ENOENT) return;
    throw CannotCreateFile(shown);
  }
  if (S_ISLNK(st->st_mode)) return;
  if (!S_ISREG(st->st_mode) || ::access(path.c_str(), W_OK) != 0) throw CannotCreateFile(shown);
}

bool IsRegularFile(const std::string& path) {
  const auto st = LinkStatus(path);
  return st && S_ISREG(st->st_mode);
}

void ReplaceFile(const std::string& path, const std::string& shown, TReplaceHow how, const TContentWriter& write,
                 const std::string& modeOf) {
  CheckReplaceable(path, shown);
  const auto old = LinkStatus(path);
  const bool replacesAFile = old && S_ISREG(old->st_mode);
  const std::string& takesModeOf = modeOf.empty() ? path : modeOf;
  if (how == TReplaceHow::KeepingLinks && replacesAFile && (old->st_nlink > 1 || !FolderTakesNewFiles(path))) {
    RewriteInPlace(path, shown, *old, takesModeOf, write);
  } else {
    WriteBesideAndRename(path, shown, takesModeOf, write);
  }
}

}  // namespace tessel
