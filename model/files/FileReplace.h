// Replacing a file on disk whole. A save or a build either gives a file its
// new content or leaves it as it was (or absent): never half written, never
// through a name that another user planted, never into another user's file,
// and with the owner and mode of the user's own project, never with those
// of a file found at the name.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Streams.h"

namespace tessel {

// path made absolute against the current folder of this moment, so that a
// later change of the current folder cannot move it.
std::string AbsolutePath(const std::string& path);

// Where a chain of symbolic links that starts at path ends: path itself when
// it is no link. A link is followed only where the system's protection of
// shared folders (fs.protected_symlinks) would follow it, whether or not
// that protection is switched on: the link is the user's own or its
// folder's owner's, or its folder is not both sticky and writable by all.
// "Cannot create file <shown>" naming a link that is not followed and its
// owner, or a loop.
std::string FollowPermittedLinks(const std::string& path, const std::string& shown);

// "Cannot create file <shown>" and why, unless the name path is free, a
// regular file that the user may write, or a symbolic link (which is
// replaced, not followed); and unless the name is another user's in a
// sticky folder, where only its owner (and the superuser) may replace it.
void CheckReplaceable(const std::string& path, const std::string& shown);

bool IsRegularFile(const std::string& path);

// The owner and mode that files written for a project take: those of the
// user's own project file (project: as it was opened or last saved), read
// anew from path while that same file stands there; without one, those of
// the file at path when it is the user's own. None: the system's defaults.
std::optional<TFileOwnership> ProjectOwnership(const std::string& path,
                                               const std::optional<TFileOwnership>& project);

using TContentWriter = std::function<void(TStream&)>;

enum class TReplaceHow {
  // Always a new file renamed over the old one: a program that has the old
  // file open or mapped keeps it untouched, and a hard link to the old file
  // never sees the new content.
  NewFile,
  // The same, but the user's own file is rewritten where a new file would
  // split its hard links or cannot be made in its folder.
  KeepingLinks,
};

// Writes the content that write() makes into a new file beside path, makes
// it durable and renames it over path; a failure on the way, even a killed
// process, leaves path as it was and no new file behind (what an older,
// killed one left beside path goes first). The new file takes ownership
// (its owner where the system allows), else the defaults for permissions
// less the umask. A file rewritten in place keeps its own. Fails with
// "Cannot create file <shown>" and why, or with the write's own error.
// What the written file now has.
TFileOwnership ReplaceFile(const std::string& path, const std::string& shown, TReplaceHow how,
                           const TContentWriter& write, const std::optional<TFileOwnership>& ownership,
                           unsigned permissions = 0666);

}  // namespace tessel
