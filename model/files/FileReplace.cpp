/*
 * Saves content over a path in one of two ways. It either writes into the existing file, when that
 * file's hard links or a closed folder must be kept, or it writes a temporary beside the path,
 * renames it over the path and syncs the folder. ReplaceFile first runs CheckReplaceable, then
 * chooses the way from what lstat reports for the entry. FollowPermittedLinks resolves symbolic
 * links only as far as the sticky-folder link rule allows. The sticky-folder checks turn a refusal
 * into a message naming the entry's owner, and every refusal is raised as CannotCreateFile under
 * the shown name.
 */
#include "FileReplace.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "Error.h"

namespace fs = std::filesystem;

namespace tessel {
namespace {

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinkHops = 40;

std::optional<struct stat> LinkStatus(const std::string& path) {
  struct stat st {};
  // lstat does not follow a link, so the status is the link's own. On failure, errno is left for
  // callers such as CheckReplaceable to read.
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

std::string FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  // A bare name such as "out.bin" has no parent, so its folder is ".".
  return folder.empty() ? "." : folder.string();
}

// Creating a name in a folder needs both write and search permission on it.
bool FolderTakesNewFiles(const std::string& path) { return ::access(FolderOf(path).c_str(), W_OK | X_OK) == 0; }

// The rename itself is durable only once the folder is.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is skipped silently.
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

std::string UserName(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  // When the lookup fails or finds no user, the numeric uid is shown instead.
  return std::to_string(uid);
}

// What the entry at path is and whose, for a message about the file shown:
// "это ..." when path is that file, else path names the entry.
std::string Whose(const std::string& path, const struct stat& entry, const std::string& shown) {
  const bool isShown = path == shown || path == AbsolutePath(shown);
  return (isShown ? std::string("это") : path + " —") + (S_ISLNK(entry.st_mode) ? " символьная ссылка" : " файл") +
         " пользователя " + UserName(entry.st_uid);
}

// In a sticky folder, like /tmp, only the owner of a name (or the folder's)
// may remove or replace it: why the name at path is not the user's to
// replace; none when it is.
std::optional<std::string> HeldByAnotherUser(const std::string& path, const struct stat& entry,
                                             const std::string& shown) {
  struct stat folder {};
  if (::stat(FolderOf(path).c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return std::nullopt;
  const uid_t user = ::geteuid();
  // root, the entry's owner and the folder's owner may each replace the name.
  if (user == 0 || entry.st_uid == user || folder.st_uid == user) return std::nullopt;
  return Whose(path, entry, shown) + " в папке со sticky-битом, где чужое имя может заменить только его владелец";
}

// Why the rename over path failed.
std::string RenameRefusal(const std::string& path, const std::string& shown, int error) {
  // Only permission errors are checked against the sticky-folder rule. Other errors, or a
  // permission error that rule does not explain, fall back to SystemCause.
  if (const auto entry = LinkStatus(path); entry && (error == EPERM || error == EACCES))
    if (const auto held = HeldByAnotherUser(path, *entry, shown)) return *held;
  return SystemCause(error);
}

// fs.protected_symlinks: a folder that is sticky and writable by all lends
// a link only to its owner and to the folder's owner.
bool MayFollow(const std::string& link, const struct stat& entry) {
  struct stat folder {};
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
  // The rule applies only when the folder is both sticky and writable by others.
  const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  return !shared || entry.st_uid == ::geteuid() || entry.st_uid == folder.st_uid;
}

TFileOwnership RewriteInPlace(const std::string& path, const std::string& shown, const struct stat& old,
                              const TContentWriter& write) {
  TFileStream file(path, TFileMode::Rewrite);
  // The path must still name the file lstat saw; if another file has been swapped in, nothing is
  // written.
  if (file.Id() != FileIdOf(old))
    throw CannotCreateFile(shown, "файл заменён другим во время сохранения");
  write(file);
  // Truncating after the write drops the old tail when the new content is shorter.
  file.Truncate();
  file.Flush();
  return file.Ownership();
}

TFileOwnership WriteBesideAndRename(const std::string& path, const std::string& shown,
                                    const std::optional<TFileOwnership>& ownership, unsigned permissions,
                                    const TContentWriter& write) {
  TFileStream::RemoveLeftTemporaries(path);
  // Private while it is written when it is to take another mode.
  const auto temporary = TFileStream::CreateTemporaryBeside(path, ownership ? 0600 : permissions, shown);
  TFileOwnership written;
  try {
    write(*temporary);
    if (ownership) temporary->TakeOwnership(*ownership);
    temporary->Flush();
    written = temporary->Ownership();
    temporary->GiveTemporaryName(shown);
    // rename replaces the name in one step, so a reader sees either the old file or the whole new
    // one.
    if (std::rename(temporary->Path().c_str(), path.c_str()) != 0)
      throw CannotCreateFile(shown, RenameRefusal(path, shown, errno));
  } catch (...) {
    // Any failure, including the rename's, removes the temporary before rethrowing.
    if (!temporary->Path().empty()) ::unlink(temporary->Path().c_str());
    throw;
  }
  SyncFolder(path);
  return written;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  // On failure the path is returned unchanged.
  return ec ? path : absolute.string();
}

std::string FollowPermittedLinks(const std::string& path, const std::string& shown) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    const auto entry = LinkStatus(current);
    if (!entry || !S_ISLNK(entry->st_mode)) return current;
    if (!MayFollow(current, *entry))
      throw CannotCreateFile(shown, Whose(current, *entry, shown) +
                                        " в общей папке со sticky-битом: по чужой ссылке файл не записывается");
    std::error_code ec;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) throw CannotCreateFile(shown, SystemCause(ec.value()));
    // A relative target is resolved from the link's folder: /tmp/a pointing to b leads to /tmp/b.
    current = (target.is_absolute() ? target : fs::path(current).parent_path() / target).string();
  }
  // After kMaxLinkHops links in a row, the message reports ELOOP.
  throw CannotCreateFile(shown, SystemCause(ELOOP));
}

void CheckReplaceable(const std::string& path, const std::string& shown) {
  const auto entry = LinkStatus(path);
  if (!entry) {
    // A missing path is accepted, since the file will be created.
    if (errno == ENOENT) return;
    throw CannotCreateFile(shown, SystemCause(errno));
  }
  if (const auto held = HeldByAnotherUser(path, *entry, shown)) throw CannotCreateFile(shown, *held);
  // A link passes without its target being checked here.
  if (S_ISLNK(entry->st_mode)) return;
  if (S_ISDIR(entry->st_mode)) throw CannotCreateFile(shown, SystemCause(EISDIR));
  if (!S_ISREG(entry->st_mode)) throw CannotCreateFile(shown, kNotARegularFile);
  if (::access(path.c_str(), W_OK) != 0) throw CannotCreateFile(shown, SystemCause(errno));
}

bool IsRegularFile(const std::string& path) {
  const auto st = LinkStatus(path);
  return st && S_ISREG(st->st_mode);
}

std::optional<TFileOwnership> ProjectOwnership(const std::string& path,
                                               const std::optional<TFileOwnership>& project) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const TFileOwnership there = OwnershipOf(st);
    // With a project ownership, the file's own ownership is taken only when it is the same file.
    // Without one, it is taken only when the user owns the file. Otherwise the given ownership,
    // possibly none, is returned.
    if (project ? there.file == project->file : there.owner == ::geteuid()) return there;
  }
  return project;
}

TFileOwnership ReplaceFile(const std::string& path, const std::string& shown, TReplaceHow how,
                           const TContentWriter& write, const std::optional<TFileOwnership>& ownership,
                           unsigned permissions) {
  CheckReplaceable(path, shown);
  const auto old = LinkStatus(path);
  const bool usersOwnFile = old && S_ISREG(old->st_mode) && old->st_uid == ::geteuid();
  // The file is rewritten in place only when links are to be kept, the user owns the regular file,
  // and it has other hard links or its folder takes no new files. Under lstat a symbolic link is
  // never S_ISREG, so ReplaceFile always replaces a link by rename.
  if (how == TReplaceHow::KeepingLinks && usersOwnFile && (old->st_nlink > 1 || !FolderTakesNewFiles(path)))
    return RewriteInPlace(path, shown, *old, write);
  return WriteBesideAndRename(path, shown, ownership, permissions, write);
}

}  // namespace tessel
