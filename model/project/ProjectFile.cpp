/*
 * Reads and writes the project file as magic, a Windows-1251 object-file name after its signed
 * 32-bit length, then the image; it also writes the image alone as an executable. Saving resolves
 * the target, refuses the object file, copies any existing project to its backup, and only then
 * replaces the project. File writers go through ReplaceFile, wrapped by Reporting so that progress
 * has a total. Loading either reads the whole image or leaves the section bytes in the file the
 * image keeps open.
 */
#include "ProjectFile.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "model/coff/COFF.h"
#include "model/files/Error.h"
#include "model/files/FileReplace.h"
#include "model/text/Cp1251.h"

namespace tessel {

std::string ChangeFileExt(const std::string& path, std::string_view ext) {
  const auto nameStart = path.find_last_of("/\\:");
  const auto dot = path.rfind('.');
  // Only a dot after the last separator counts: "dir.v1/proj" becomes "dir.v1/proj.exe", while
  // "a/b.llp" becomes "a/b.exe".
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
  // A zero or negative length means the project names no object file, and it gives an empty name
  // rather than an error.
  if (length <= 0) return {};
  // The length is checked against what remains before the string is allocated, so a corrupt length
  // cannot ask for gigabytes.
  if (static_cast<std::uint64_t>(length) > stream.Remaining()) throw TesselError(kStreamReadError);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  stream.ReadBuffer(bytes.data(), bytes.size());
  return LastPathComponent(Cp1251ToUtf8(bytes));
}

void ReadProjectImage(TStream& stream, TPE& image, const TProgress& progress) {
  TProgressStream reporting(stream, stream.Size(), progress);
  image.LoadFromStream(reporting);
}

void WriteProject(TStream& stream, const std::string& objectFileName, const TPE& image) {
  const std::string name = Utf8ToCp1251(objectFileName);
  // The length is the name's byte count in Windows-1251, which is what ReadObjectFileName reads
  // back; the field order must match the readers.
  const sle32 length = static_cast<std::int32_t>(name.size());
  stream.Write(ProjectMagic.data(), ProjectMagic.size());
  stream.Write(&length, sizeof(length));
  stream.Write(name.data(), name.size());
  image.SaveToStream(stream);
}

namespace {

// Counts what a writer would write, so that its progress has a total.
class TCountingStream final : public TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  // Only writes and copies add to the count; Seek moves the position alone, so gaps skipped by
  // seeking are not in the total.
  void Write(const void*, std::size_t n) override {
    written_ += n;
    position_ += n;
  }
  void CopyFrom(const TFileStream&, std::uint64_t, std::uint64_t n) override {
    written_ += n;
    position_ += n;
  }
  void Seek(std::uint64_t position) override { position_ = position; }
  std::uint64_t Position() const override { return position_; }
  std::uint64_t Size() const override { return 0; }
  std::uint64_t Written() const { return written_; }

 private:
  std::uint64_t written_ = 0;
  std::uint64_t position_ = 0;
};

// The writer runs twice, once into a counter for the total and once for real, so it must write the
// same bytes both times; without a callback it runs once, unwrapped.
TContentWriter Reporting(const TContentWriter& write, const TProgress& progress) {
  if (!progress) return write;
  return [write, progress](TStream& stream) {
    TCountingStream counter;
    write(counter);
    TProgressStream reporting(stream, counter.Written(), progress);
    write(reporting);
  };
}

bool IsObjectFile(const TWriteOptions& options, const std::string& path) {
  const auto id = FileIdOf(path);
  // Files are compared by identity, so another name or hard link for the object file is still
  // caught; a path without an id never matches.
  return id && std::ranges::find(options.objectFile, *id) != options.objectFile.end();
}

constexpr const char* kIsTheObjectFile = "это объектный файл проекта";

// The old project, byte for byte, as the backup: as private as the project.
void MakeBackup(const std::string& project, const std::string& backup,
                const std::optional<TFileOwnership>& ownership, const TProgress& progress) {
  TFileStream source(project, TFileMode::OpenRead);
  ReplaceFile(
      backup, backup, TReplaceHow::NewFile,
      [&](TStream& target) {
        const std::uint64_t size = source.Size();
        TProgressStream reporting(target, size, progress);
        reporting.CopyFrom(source, 0, size);
      },
      ownership);
}

// Whoever may read the project may run its executable; no more than that,
// and never as its owner (no set-user-ID).
std::optional<TFileOwnership> ExecutableOwnership(std::optional<TFileOwnership> project) {
  // Bits beyond read and write are dropped, and each read bit gains the execute bit of the same
  // class: 0640 becomes 0640 | 0110 = 0750.
  if (project) project->mode = (project->mode & 0666u) | ((project->mode & 0444u) >> 2);
  return project;
}

void WriteImage(TStream& file, const TPE& image) {
  const le32 signature = image.GetSignature();
  file.Write(image.GetDOSStub().data(), kDOSStubSize);
  file.Write(&signature, sizeof(signature));
  file.Write(&image.GetFileHeader(), sizeof(IMAGE_FILE_HEADER));
  file.Write(&image.GetOptionalHeader(), sizeof(IMAGE_OPTIONAL_HEADER));
  for (int i = 0; i < image.SectionCount(); ++i) file.Write(&image.GetSectionHeader(i), sizeof(IMAGE_SECTION_HEADER));
  for (int i = 0; i < image.SectionCount(); ++i) {
    // The headers were written back to back from offset 0, and each section's bytes then go where
    // its PointerToRawData says.
    file.Seek(image.GetSectionHeader(i).PointerToRawData);
    image.SectionBytes(i).WriteTo(file);
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto idA = FileIdOf(a);
  // Equal absolute paths match even for files not yet created; otherwise equal file ids catch
  // another name for the same file.
  return AbsolutePath(a) == AbsolutePath(b) || (idA && idA == FileIdOf(b));
}

}  // namespace

void CheckStorableObjectFileName(const std::string& path) {
  const std::string name = LastPathComponent(path);
  // A name that changes on the round trip through Windows-1251 holds a character that the encoding
  // cannot store.
  if (Cp1251ToUtf8(Utf8ToCp1251(name)) != name)
    throw TesselError("Имя файла " + path +
                      " содержит символы вне кодировки Windows-1251 и не может быть сохранено в проекте");
}

std::vector<TFileId> ObjectFileBeside(const std::string& path, const std::string& objectFileName) {
  if (objectFileName.empty()) return {};
  const auto id = FileIdOf((std::filesystem::path(path).parent_path() / objectFileName).string());
  return id ? std::vector{*id} : std::vector<TFileId>{};
}

TFileOwnership SaveProjectFile(const std::string& path, const std::string& objectFileName, const TPE& image,
                               const TWriteOptions& options) {
  const std::string target = FollowPermittedLinks(AbsolutePath(path), path);
  CheckReplaceable(target, path);
  // The test runs on the target reached after links are followed, so a link that points at the
  // object file is refused too.
  if (IsObjectFile(options, target)) throw CannotCreateFile(path, kIsTheObjectFile);
  // Ownership is taken before the backup, so that the backup and the new project both get it.
  const auto ownership = ProjectOwnership(target, options.project);
  if (IsRegularFile(target)) {
    const std::string backup = BackupPathOf(target);
    if (IsObjectFile(options, backup)) throw CannotCreateFile(backup, kIsTheObjectFile);
    MakeBackup(target, backup, ownership, options.progress);
  }
  return ReplaceFile(target, path, TReplaceHow::KeepingLinks,
                     Reporting([&](TStream& file) { WriteProject(file, objectFileName, image); }, options.progress),
                     ownership);
}

namespace {

// The magic and the object file's name, and an image still to be loaded.
TLoadedProject ReadProjectHead(TStream& stream, const std::string& path) {
  if (!ReadProjectMagic(stream)) throw TesselError(WrongFormatMessage(path));
  TLoadedProject project;
  project.ObjectFileName = ReadObjectFileName(stream);
  project.Image = std::make_unique<TPE>();
  return project;
}

}  // namespace

TLoadedProject LoadProjectFile(const std::string& path, TFileMode mode, const TProgress& progress) {
  TFileStream stream(path, mode);
  TLoadedProject project = ReadProjectHead(stream, path);
  project.Ownership = stream.Ownership();
  ReadProjectImage(stream, *project.Image, progress);
  return project;
}

TLoadedProject MapProjectFile(const std::string& path) {
  auto stream = std::make_shared<TFileStream>(path, TFileMode::OpenRead);
  TLoadedProject project = ReadProjectHead(*stream, path);
  project.Ownership = stream->Ownership();
  // The image is given the shared stream, so the file stays open for section bytes read later.
  project.Image->LoadInPlace(std::move(stream));
  return project;
}

std::string WriteExecutable(const TPE& image, const std::string& projectFileName, const TWriteOptions& options) {
  const std::string path = ExecutablePathOf(projectFileName);
  const std::string refused = "Нельзя создать исполняемый файл «" + path + "»: под этим именем хранится ";
  // Both refusals come before ReplaceFile, so nothing is created when the path names the project
  // or the object file.
  if (SameFile(path, projectFileName)) throw TesselError(refused + "сам проект");
  if (IsObjectFile(options, path)) throw TesselError(refused + "объектный файл проекта");
  ReplaceFile(path, path, TReplaceHow::NewFile,
              Reporting([&](TStream& file) { WriteImage(file, image); }, options.progress),
              ExecutableOwnership(ProjectOwnership(projectFileName, options.project)), 0777);
  return path;
}

}  // namespace tessel
