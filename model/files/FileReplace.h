// Replacing a file on disk whole. A save or a build either gives a file its
// new content or leaves it as it was (or absent): never half written, never
// through a name planted beside it, and without changing what the file is
// (its links, its mode, its owner, its folder).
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
// it is no link; none for a loop.
std::optional<std::string> FollowLinks(const std::string& path);

// "Cannot create file <shown>" unless the file at path is absent, a regular
// file that the user may write, or a symbolic link (which is replaced, not
// followed).
void CheckReplaceable(const std::string& path, const std::string& shown);

bool IsRegularFile(const std::string& path);

using TContentWriter = std::function<void(TStream&)>;

enum class TReplaceHow {
  // Always a new file renamed over the old one: a program that has the old
  // file open or mapped keeps it untouched.
  NewFile,
  // The same, but the file itself is rewritten where a new file would split
  // its hard links or cannot be made in its folder.
  KeepingLinks,
};

// Writes the content that write() makes into a new file beside path, makes
// it durable and renames it over path; a failure on the way, even a killed
// process, leaves path as it was and no new file behind (what an older,
// killed one left beside path goes first). The new file takes the mode
// and, where allowed, the owner of modeOf: by default the old file at path.
// Fails with "Cannot create file <shown>" (after CheckReplaceable's test)
// or with the write's own error.
void ReplaceFile(const std::string& path, const std::string& shown, TReplaceHow how, const TContentWriter& write,
                 const std::string& modeOf = {});

}  // namespace tessel
