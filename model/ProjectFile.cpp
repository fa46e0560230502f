/*
 * Reads and writes the project layout: the 4-byte magic, a signed 32-bit length with the
 * object-file name in CP1251, then the image through TPE's own stream methods. Saving backs up the
 * old file, writes a temporary file and renames it into place. Loading reads the fields in the
 * same order. WriteExecutable lays the image out as a flat executable file.
 */
#include "ProjectFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "COFF.h"
#include "Cp1251.h"
#include "Error.h"

namespace tessel {

std::string ChangeFileExt(const std::string& path, std::string_view ext) {
  // ':' also counts as a separator. In "dir.v/name" the only dot lies before the name, so ".exe"
  // is appended. "a/b.llp" becomes "a/b.exe".
  const auto nameStart = path.find_last_of("/\\:");
  const auto dot = path.rfind('.');
  const bool dotInName = dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart);
  return (dotInName ? path.substr(0, dot) : path) + std::string(ext);
}

std::string WrongFormatMessage(const std::string& path) { return "Неверный формат файла " + path; }

bool ReadProjectMagic(TStream& stream) {
  std::array<std::uint8_t, 4> magic{};
  stream.Read(magic.data(), magic.size());
  return magic == ProjectMagic;
}

std::string ReadObjectFileName(TStream& stream) {
  sle32 storedLength;  // stays 0 when the file ends here
  stream.Read(&storedLength, sizeof(storedLength));
  const std::int32_t length = storedLength;
  // A zero or negative length yields an empty name and nothing more is read.
  if (length <= 0) return {};
  // The length is checked against what remains before allocating, so a forged length cannot force
  // a huge buffer.
  if (static_cast<std::uint64_t>(length) > stream.Remaining()) throw TesselError(kStreamReadError);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  stream.ReadBuffer(bytes.data(), bytes.size());
  return LastPathComponent(Cp1251ToUtf8(bytes));
}

void WriteProject(TStream& stream, const std::string& objectFileName, const TPE& image) {
  const std::string name = Utf8ToCp1251(objectFileName);
  // The stored length is the CP1251 byte count, not the UTF-8 one.
  const sle32 length = static_cast<std::int32_t>(name.size());
  stream.Write(ProjectMagic.data(), ProjectMagic.size());
  stream.Write(&length, sizeof(length));
  stream.Write(name.data(), name.size());
  image.SaveToStream(stream);
}

namespace {

void CopyFileBytes(const std::string& from, const std::string& to) {
  TFileStream source(from, TFileMode::OpenRead);
  TFileStream target(to, TFileMode::Create);
  std::vector<char> buffer(1 << 20);
  while (const std::size_t got = source.Read(buffer.data(), buffer.size())) target.Write(buffer.data(), got);
}

std::string TemporaryPathBeside(const std::string& path) {
  const std::filesystem::path p(path);
  // "/p/x.llp" gives "/p/.x.llp.tessel-saving", in the same folder, so rename stays within one
  // directory.
  return (p.parent_path() / ("." + p.filename().string() + ".tessel-saving")).string();
}

}  // namespace

void SaveProjectFile(const std::string& path, const std::string& objectFileName, const TPE& image) {
  std::error_code ec;
  // If exists reports an error, the path is treated as absent. The backup is taken before anything
  // new is written, so the ".bak" holds the previous save.
  if (std::filesystem::exists(path, ec)) CopyFileBytes(path, BackupPathOf(path));
  const std::string temporary = TemporaryPathBeside(path);
  try {
    std::unique_ptr<TFileStream> stream;
    try {
      stream = std::make_unique<TFileStream>(temporary, TFileMode::Create);
    } catch (const TesselError&) {
      throw CannotCreateFile(path);
    }
    WriteProject(*stream, objectFileName, image);
    // The stream is flushed and closed before the rename, so path only ever receives a complete
    // file.
    stream->Flush();
    stream.reset();
    if (std::rename(temporary.c_str(), path.c_str()) != 0) throw CannotCreateFile(path);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

TLoadedProject LoadProjectFile(const std::string& path, TFileMode mode) {
  TFileStream stream(path, mode);
  if (!ReadProjectMagic(stream)) throw TesselError(WrongFormatMessage(path));
  TLoadedProject project;
  project.ObjectFileName = ReadObjectFileName(stream);
  project.Image = std::make_unique<TPE>();
  project.Image->LoadFromStream(stream);
  return project;
}

std::string WriteExecutable(const TPE& image, const std::string& projectFileName) {
  const std::string path = ExecutablePathOf(projectFileName);
  TFileStream file(path, TFileMode::Create);
  const le32 signature = image.Signature;
  // The headers are written back to back. Each section's data is then written at its own
  // PointerToRawData, so the header values alone decide where the bytes land.
  file.Write(image.GetDOSStub().data(), kDOSStubSize);
  file.Write(&signature, sizeof(signature));
  file.Write(&image.GetFileHeader(), sizeof(IMAGE_FILE_HEADER));
  file.Write(&image.GetOptionalHeader(), sizeof(IMAGE_OPTIONAL_HEADER));
  for (int i = 0; i < image.SectionCount(); ++i) file.Write(&image.GetSectionHeader(i), sizeof(IMAGE_SECTION_HEADER));
  for (int i = 0; i < image.SectionCount(); ++i) {
    const auto bytes = image.GetSectionData(i);
    file.Seek(image.GetSectionHeader(i).PointerToRawData);
    file.Write(bytes.data(), bytes.size());
  }
  return path;
}

}  // namespace tessel
