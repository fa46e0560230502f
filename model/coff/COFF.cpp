/*
 * Implements the view's reads of the object's header, section table, symbols and relocations, and
 * the opening of the file behind TCOFF. Each record is taken through RecordAt or Bytes at an
 * offset computed in 64 bits, so counts and pointers read from the file cannot wrap the arithmetic
 * before the read is clipped. TCOFF first has TOpened open the file and snapshot its bytes, then
 * builds the view over the snapshot and refuses anything IsX86Object rejects. Every TSectionBytes
 * piece shares TOpened, so the snapshot and file stay alive as long as any piece does.
 */
#include "COFF.h"

#include <algorithm>

#include "model/files/Error.h"
#include "model/files/FileReplace.h"

namespace tessel {

bool TCOFFView::IsX86Object() const {
  const auto header = RecordAt<IMAGE_FILE_HEADER>(0);
  return header && header->Machine == IMAGE_FILE_MACHINE_I386 && header->SizeOfOptionalHeader == 0;
}

// A file shorter than the header gives a zeroed header, so every count and offset read through it
// is zero.
IMAGE_FILE_HEADER TCOFFView::FileHeader() const { return RecordAt<IMAGE_FILE_HEADER>(0).value_or(IMAGE_FILE_HEADER{}); }

std::uint64_t TCOFFView::StringTableOffset() const {
  return SymbolTableOffset() + std::uint64_t{sizeof(IMAGE_SYMBOL)} * FileHeader().NumberOfSymbols;
}

int TCOFFView::SectionHeadersInFile() const {
  // Bytes is clipped to the file, so this counts whole headers after the file header; e.g. 100
  // bytes past offset 20 hold two 40-byte headers, and a header claiming five sections yields 2.
  const std::uint64_t fit = Bytes(SectionTableOffset(), UINT64_MAX).size() / sizeof(IMAGE_SECTION_HEADER);
  return static_cast<int>(std::min<std::uint64_t>(FileHeader().NumberOfSections, fit));
}

std::optional<IMAGE_SECTION_HEADER> TCOFFView::GetSectionHeader(int index) const {
  // Checked against the declared count, not SectionHeadersInFile; a header lying past the file's
  // end is refused by RecordAt instead.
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

std::optional<IMAGE_RELOCATION> TCOFFView::GetRelocation(const IMAGE_SECTION_HEADER& section, std::uint32_t n) const {
  const auto bytes = RelocationBytes(section, n);
  // RelocationBytes is clipped, so a record cut off by the file's end comes back short and is
  // refused here.
  if (bytes.size() < sizeof(IMAGE_RELOCATION)) return std::nullopt;
  return RecordFrom<IMAGE_RELOCATION>(bytes);
}

std::span<const std::uint8_t> TCOFFView::RelocationBytes(const IMAGE_SECTION_HEADER& section, std::uint32_t n) const {
  return Bytes(std::uint64_t{section.PointerToRelocations} + std::uint64_t{sizeof(IMAGE_RELOCATION)} * n,
               sizeof(IMAGE_RELOCATION));
}

std::string LastPathComponent(const std::string& path) {
  const auto cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The open file and its bytes as they were opened.
class TCOFF::TOpened final : public TByteSource {
 public:
  static std::shared_ptr<const TOpened> Open(const std::string& path, const TProgress& progress) {
    auto opened = std::make_shared<TOpened>();
    try {
      // Readers share the file; a writer that holds it out keeps us out too.
      opened->file_ = std::make_unique<TFileStream>(path, TFileMode::OpenRead);
    } catch (const TesselError&) {
      throw TesselError("Ошибка при открытии файла " + path);
    }
    const TesselError cannotMap("Ошибка при отображении файла " + path);
    if (opened->file_->Size() == 0) throw cannotMap;  // as the system refuses to map an empty file
    try {
      opened->snapshot_ = std::make_unique<TFileSnapshot>(*opened->file_, progress);
    } catch (const TesselError&) {
      throw cannotMap;
    }
    return opened;
  }

  std::span<const std::uint8_t> Bytes() const override { return snapshot_->Bytes(); }
  TFileId Id() const { return file_->Id(); }

 private:
  std::unique_ptr<TFileStream> file_;  // outlives the snapshot, which it holds a lease for
  std::unique_ptr<TFileSnapshot> snapshot_;
};

TCOFF::TCOFF(const std::string& path, const TProgress& progress) : TCOFF(path, TOpened::Open(path, progress)) {}

TCOFF::TCOFF(const std::string& path, std::shared_ptr<const TOpened> opened)
    : TCOFFView(opened->Bytes()), FileName_(LastPathComponent(path)), Path_(AbsolutePath(path)), Opened_(std::move(opened)) {
  if (!IsX86Object()) throw TesselError(path + " не является COFF-файлом процессора x86");
}

TSectionBytes TCOFF::SectionPieces(int index) const {
  const auto inFile = GetSectionData(index);
  if (inFile.empty()) return {};
  // GetSectionData's span lies inside the snapshot, so its offset there is recovered from the
  // pointer difference.
  return TSectionBytes::Of(Opened_, static_cast<std::uint64_t>(inFile.data() - Opened_->Bytes().data()), inFile.size());
}

std::vector<TFileId> TCOFF::FileIds() const {
  std::vector<TFileId> ids = {Opened_->Id()};
  // After a rewrite the file at Path_ may be another one; its id is added only when FileIdOf finds
  // one.
  if (const auto now = FileIdOf(Path_)) ids.push_back(*now);
  return ids;
}

bool TCOFF::IsFile(const std::string& path) const {
  const auto id = FileIdOf(path);
  const auto ids = FileIds();
  // A path with no file id never matches.
  return id && std::ranges::find(ids, *id) != ids.end();
}

}  // namespace tessel
