/*
 * Reads an x86 object file through views whose every offset is checked against the file. TCOFFView
 * cuts each requested range at the file's end, and its headers and symbols come back as optional
 * records that are empty past the declared count or the file's end. TCOFF reads the file in chunks
 * into a snapshot, keeps the stream and the buffer alive beneath the view's span, and throws for
 * anything that is not an x86 object.
 */
#include "COFF.h"

#include <algorithm>

#include "Error.h"
#include "FileReplace.h"

namespace tessel {

// Working out what is left avoids the overflow that offset plus size could cause. For a 100-byte
// file, Bytes(90, 20) gives 10 bytes, and Bytes(100, 1) gives none.
std::span<const std::uint8_t> TCOFFView::Bytes(std::uint64_t offset, std::uint64_t size) const {
  if (offset >= file_.size()) return {};
  const std::uint64_t available = file_.size() - offset;
  return file_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(std::min(size, available)));
}

bool TCOFFView::IsX86Object() const {
  const auto header = RecordAt<IMAGE_FILE_HEADER>(0);
  // An object file has no optional header, so a nonzero size marks some other kind of file.
  return header && header->Machine == IMAGE_FILE_MACHINE_I386 && header->SizeOfOptionalHeader == 0;
}

IMAGE_FILE_HEADER TCOFFView::FileHeader() const { return RecordAt<IMAGE_FILE_HEADER>(0).value_or(IMAGE_FILE_HEADER{}); }

std::uint64_t TCOFFView::StringTableOffset() const {
  return SymbolTableOffset() + std::uint64_t{sizeof(IMAGE_SYMBOL)} * FileHeader().NumberOfSymbols;
}

// Counts only the headers that lie wholly in the file. With 5 declared and 100 bytes after the
// table's start, 100 / 40 gives 2.
int TCOFFView::SectionHeadersInFile() const {
  const std::uint64_t fit = Bytes(SectionTableOffset(), UINT64_MAX).size() / sizeof(IMAGE_SECTION_HEADER);
  return static_cast<int>(std::min<std::uint64_t>(FileHeader().NumberOfSections, fit));
}

// The index is checked against the declared count. A header past the file's end still comes back
// empty from RecordAt.
std::optional<IMAGE_SECTION_HEADER> TCOFFView::GetSectionHeader(int index) const {
  if (index < 0 || index >= FileHeader().NumberOfSections) return std::nullopt;
  return RecordAt<IMAGE_SECTION_HEADER>(SectionTableOffset() +
                                        std::uint64_t{sizeof(IMAGE_SECTION_HEADER)} * static_cast<unsigned>(index));
}

std::span<const std::uint8_t> TCOFFView::GetSectionData(int index) const {
  const auto header = GetSectionHeader(index);
  if (!header) return {};
  return Bytes(header->PointerToRawData, header->SizeOfRawData);
}

std::optional<IMAGE_SYMBOL> TCOFFView::GetSymbol(std::uint32_t index) const {
  if (index >= FileHeader().NumberOfSymbols) return std::nullopt;
  return RecordAt<IMAGE_SYMBOL>(SymbolTableOffset() + std::uint64_t{sizeof(IMAGE_SYMBOL)} * index);
}

// For "a:b\\c/d.obj" the cut falls after the last '/', giving "d.obj". A path with no separator is
// returned whole.
std::string LastPathComponent(const std::string& path) {
  const auto cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The open file and the bytes read from it.
struct TCOFF::TSnapshot {
  std::unique_ptr<TFileStream> file;
  TByteBuffer bytes;
  std::size_t size = 0;  // fewer than the buffer holds if the file shrank while it was read

  static TSnapshot Take(const std::string& path, const TProgress& progress) {
    TSnapshot s;
    try {
      // Readers share the file; a writer that holds it out keeps us out too.
      s.file = std::make_unique<TFileStream>(path, TFileMode::OpenRead);
    } catch (const TesselError&) {
      throw TesselError("Ошибка при открытии файла " + path);
    }
    const std::uint64_t size = s.file->Size();
    // An empty file, like one that cannot be mapped, has nothing to show.
    if (size == 0) throw TesselError("Ошибка при отображении файла " + path);
    s.bytes = TByteBuffer(static_cast<std::size_t>(size));
    bool ended = false;
    // After the first short read the rest are skipped, and size counts only the bytes that
    // arrived.
    InChunks(size, progress, [&](std::uint64_t offset, std::uint64_t count) {
      if (ended) return;
      const std::size_t got = s.file->Read(s.bytes.data() + offset, static_cast<std::size_t>(count));
      s.size += got;
      ended = got < count;
    });
    return s;
  }
};

// The snapshot is taken first, so the base view can be built over its bytes.
TCOFF::TCOFF(const std::string& path, const TProgress& progress) : TCOFF(path, TSnapshot::Take(path, progress)) {}

// The view spans the snapshot's buffer before Bytes_ takes it over. A TByteBuffer move passes the
// pointer along, so the span still points at the same bytes afterwards.
TCOFF::TCOFF(const std::string& path, TSnapshot snapshot)
    : TCOFFView(std::span<const std::uint8_t>(snapshot.bytes.data(), snapshot.size)),
      FileName_(LastPathComponent(path)),
      Path_(AbsolutePath(path)),
      File_(std::move(snapshot.file)),
      Bytes_(std::move(snapshot.bytes)) {
  if (!IsX86Object()) throw TesselError(path + " не является COFF-файлом процессора x86");
}

// A path matches when its file id is that of the open stream, or that of the absolute path
// recorded at opening.
bool TCOFF::IsFile(const std::string& path) const {
  const auto id = FileIdOf(path);
  return id && (*id == File_->Id() || id == FileIdOf(Path_));
}

}  // namespace tessel
