// The project file (*.llp): magic, the object file's name, the image; its
// backup copy; and the executable written from the image.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "PEImage.h"
#include "Streams.h"

namespace tessel {

inline constexpr std::array<std::uint8_t, 4> ProjectMagic = {'Q', '&', 'J', 0};

// Replaces everything from the last '.' of the file-name component on; a
// name without '.' gets ext appended.
std::string ChangeFileExt(const std::string& path, std::string_view ext);
inline std::string BackupPathOf(const std::string& project) { return ChangeFileExt(project, ".bak"); }
inline std::string ExecutablePathOf(const std::string& project) { return ChangeFileExt(project, ".exe"); }

// "Неверный формат файла " followed by the path.
std::string WrongFormatMessage(const std::string& path);

// Reading a project, in the order of its layout.
// True when the first four bytes, zero-padded if the file is shorter, are the magic.
bool ReadProjectMagic(TStream& stream);
// The stored object-file name, reduced to its last path component so that
// no project can point the workbench at a file outside the current folder.
// A length beyond the end of the file fails with "Stream read error".
std::string ReadObjectFileName(TStream& stream);

void WriteProject(TStream& stream, const std::string& objectFileName, const TPE& image);

// Copies an existing file at path to its ".bak", then writes the project to
// a temporary file beside it and renames that over path, so a failed save
// never leaves a truncated project behind.
void SaveProjectFile(const std::string& path, const std::string& objectFileName, const TPE& image);

struct TLoadedProject {
  std::string ObjectFileName;
  std::unique_ptr<TPE> Image;
};

// The whole project, for headless use; "Неверный формат файла P" when the
// magic is wrong. The object file is not opened.
TLoadedProject LoadProjectFile(const std::string& path, TFileMode mode = TFileMode::OpenRead);

// Writes the image as an executable beside the project (its ".exe") and
// returns that path: headers back to back from offset 0, each section's
// bytes at its PointerToRawData, gaps zero. "Cannot create file P" when the
// file cannot be created.
std::string WriteExecutable(const TPE& image, const std::string& projectFileName);

}  // namespace tessel
