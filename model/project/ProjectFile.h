// The project file (*.llp): magic, the object file's name, the image; its
// backup copy; and the executable written from the image.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/files/Progress.h"
#include "model/files/Streams.h"
#include "model/image/PEImage.h"

namespace tessel {

inline constexpr std::array<std::uint8_t, 4> ProjectMagic = {'Q', '&', 'J', 0};

// Replaces everything from the last '.' of the file-name component on; a
// name without '.' gets ext appended.
std::string ChangeFileExt(const std::string& path, std::string_view ext);
inline std::string BackupPathOf(const std::string& project) { return ChangeFileExt(project, ".bak"); }
inline std::string ExecutablePathOf(const std::string& project) { return ChangeFileExt(project, ".exe"); }

// "Неверный формат файла " followed by the path.
std::string WrongFormatMessage(const std::string& path);

// A project stores its object file's name in Windows-1251: an object file
// whose name has characters outside it could never be found again, and is
// refused with a message that names it.
void CheckStorableObjectFileName(const std::string& path);

// Reading a project, in the order of its layout.
// True when the first four bytes, zero-padded if the file is shorter, are the magic.
bool ReadProjectMagic(TStream& stream);
// The stored object-file name, reduced to its last path component so that
// no project can point the workbench at a file outside the current folder.
// A length beyond the end of the file fails with "Stream read error".
std::string ReadObjectFileName(TStream& stream);
// The image, from the stream's position on; progress counts the whole stream.
void ReadProjectImage(TStream& stream, TPE& image, const TProgress& progress = {});

void WriteProject(TStream& stream, const std::string& objectFileName, const TPE& image);

// What a save or a build needs besides the image.
struct TWriteOptions {
  // The project's object file, as the files it is (device and inode): never
  // written over, by whatever name.
  std::vector<TFileId> objectFile = {};
  // The user's own project file as it was opened or last saved: the files
  // written take its owner and mode (ProjectOwnership).
  std::optional<TFileOwnership> project = {};
  TProgress progress = {};
};

// The object file that the project at path names, where tessel-cli looks
// for it: beside the project. Empty when there is none.
std::vector<TFileId> ObjectFileBeside(const std::string& path, const std::string& objectFileName);

// Saves the project at path, or changes nothing and fails with "Cannot
// create file P" or "Cannot open file P" and why. A symbolic link is
// followed and its target saved only where FollowPermittedLinks allows. An
// existing file is first copied to its ".bak", always a new file put in its
// place whole (a failed copy keeps the older backup, a link or a hard link
// planted there never sees the copy), then replaced whole by a new file; the
// user's own file with other hard links, or in a folder that takes no new
// file, is rewritten in place after the backup. Both take the owner and mode
// of the user's own project (ProjectOwnership). A file the user may not
// write, or the object file, is refused. What the saved file now has.
TFileOwnership SaveProjectFile(const std::string& path, const std::string& objectFileName, const TPE& image,
                               const TWriteOptions& options = {});

struct TLoadedProject {
  std::string ObjectFileName;
  std::unique_ptr<TPE> Image;
  TFileOwnership Ownership;  // of the project file read
};

// The whole project, for headless use; "Неверный формат файла P" when the
// magic is wrong. The object file is not opened.
TLoadedProject LoadProjectFile(const std::string& path, TFileMode mode = TFileMode::OpenRead,
                               const TProgress& progress = {});
// The same, with the sections' bytes left in the file (TPE::LoadInPlace):
// checks read only the bytes they look at, and a build copies the rest
// file to file. For an image that is read and written, never edited.
TLoadedProject MapProjectFile(const std::string& path);

// Writes the image as an executable beside the project (its ".exe") and
// returns that path: headers back to back from offset 0, each section's
// bytes at its PointerToRawData, gaps zero. The file is always a new one put
// in place whole, so a program still running from the old one keeps it, a
// failure leaves the old one (or none), and a file or link planted there is
// replaced, never written into. It takes the owner and mode of the user's
// own project (ProjectOwnership), with execute where read is granted, never
// more. "Cannot create file P" and why when the file cannot be created;
// refused with its own message when that path is the project file itself
// or the object file. A project read in place that another program cuts
// short meanwhile fails with ChangedWhileReadingMessage.
std::string WriteExecutable(const TPE& image, const std::string& projectFileName, const TWriteOptions& options = {});

}  // namespace tessel
