#include "PEExports.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "model/files/Error.h"
#include "model/format/FileBytes.h"
#include "model/text/HexText.h"

namespace tessel {
namespace {

// No compiler makes a longer name; a longer run of bytes is no name.
constexpr std::uint64_t kLongestName = 4096;

// The headers of an image as the loader reads them, and its addresses
// turned into file offsets.
class TImageFile {
 public:
  explicit TImageFile(std::span<const std::uint8_t> file) : file_(file) {
    const auto dos = file_.RecordAt<IMAGE_DOS_HEADER>(0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return;
    const std::uint64_t pe = dos->e_lfanew;
    const auto signature = file_.RecordAt<le32>(pe);
    const auto header = file_.RecordAt<IMAGE_FILE_HEADER>(pe + 4);
    if (!signature || *signature != IMAGE_NT_SIGNATURE || !header || header->Machine != IMAGE_FILE_MACHINE_I386)
      return;
    const std::uint64_t optionalAt = pe + 4 + sizeof(IMAGE_FILE_HEADER);
    // A short optional header is read as far as it goes; the fields past it count as zero.
    IMAGE_OPTIONAL_HEADER optional{};
    const auto present = file_.Bytes(optionalAt, std::min<std::uint64_t>(header->SizeOfOptionalHeader,
                                                                          sizeof(IMAGE_OPTIONAL_HEADER)));
    std::copy(present.begin(), present.end(), BytesOf(optional).begin());
    if (present.size() < 2 || optional.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return;
    optional_ = optional;
    sectionsAt_ = optionalAt + header->SizeOfOptionalHeader;
    sectionCount_ = header->NumberOfSections;
  }

  bool IsX86() const { return optional_.has_value(); }
  const IMAGE_OPTIONAL_HEADER& Optional() const { return *optional_; }

  // The file bytes from rva on to the end of the raw data that holds it;
  // none when no section's raw data and not the headers hold it inside the file.
  std::optional<std::span<const std::uint8_t>> At(std::uint64_t rva) const {
    const auto present = [](std::span<const std::uint8_t> bytes) {
      return bytes.empty() ? std::nullopt : std::optional(bytes);
    };
    for (int i = 0; i < sectionCount_; ++i) {
      const auto h = file_.RecordAt<IMAGE_SECTION_HEADER>(sectionsAt_ + std::uint64_t{sizeof(IMAGE_SECTION_HEADER)} * i);
      if (!h) break;  // the rest of the table lies beyond the file
      const std::uint64_t begin = h->VirtualAddress, raw = h->SizeOfRawData;
      if (rva >= begin && rva < begin + raw)
        return present(file_.Bytes(std::uint64_t{h->PointerToRawData} + (rva - begin), raw - (rva - begin)));
    }
    if (rva < Optional().SizeOfHeaders) return present(file_.Bytes(rva, Optional().SizeOfHeaders - rva));
    return std::nullopt;
  }

  // count records of 4 bytes at rva, all inside the file, or the error.
  std::span<const std::uint8_t> Table(const std::string& what, std::uint64_t rva, std::uint64_t count) const {
    if (count == 0) return {};  // an empty table's address is never read
    const auto bytes = At(rva);
    if (!bytes || bytes->size() / 4 < count)
      throw TesselError(what + " (RVA " + Hex32(rva) + ", элементов: " + std::to_string(count) +
                        ") не помещается в данные файла");
    return bytes->first(static_cast<std::size_t>(4 * count));
  }

 private:
  TFileBytes file_;
  std::optional<IMAGE_OPTIONAL_HEADER> optional_;
  std::uint64_t sectionsAt_ = 0;
  int sectionCount_ = 0;
};

std::uint32_t EntryAt(std::span<const std::uint8_t> table, std::size_t index) {
  return RecordFrom<le32>(table.subspan(4 * index));
}

}  // namespace

bool IsX86Image(std::span<const std::uint8_t> file) { return TImageFile(file).IsX86(); }

TPEExports::TPEExports(std::span<const std::uint8_t> file) {
  const TImageFile image(file);
  if (!image.IsX86()) throw TesselError("файл не является 32-разрядным PE-образом процессора x86");
  const IMAGE_OPTIONAL_HEADER& oh = image.Optional();
  const std::uint64_t directoryRva = oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress;
  if (oh.NumberOfRvaAndSizes == 0 || directoryRva == 0) return;
  const auto directoryBytes = image.At(directoryRva);
  if (!directoryBytes || directoryBytes->size() < sizeof(IMAGE_EXPORT_DIRECTORY))
    throw TesselError("каталог экспорта (RVA " + Hex32(directoryRva) + ") не помещается в данные файла");
  const auto directory = RecordFrom<IMAGE_EXPORT_DIRECTORY>(*directoryBytes);

  // Every count is checked against the bytes its table takes before anything is kept for it.
  const auto addresses = image.Table("таблица адресов экспорта", directory.AddressOfFunctions, directory.NumberOfFunctions);
  ordinalBase_ = directory.Base;
  hasAddress_.resize(addresses.size() / 4);
  for (std::size_t i = 0; i < hasAddress_.size(); ++i) hasAddress_[i] = EntryAt(addresses, i) != 0;

  const auto names = image.Table("таблица имён экспорта", directory.AddressOfNames, directory.NumberOfNames);
  names_.reserve(names.size() / 4);
  // Names may point at the same bytes; honest ones never take more bytes than the file has.
  std::uint64_t budget = 2 * file.size() + kLongestName;
  for (std::size_t i = 0; i < names.size() / 4; ++i) {
    const std::uint32_t rva = EntryAt(names, i);
    const std::string what = "имя " + std::to_string(i) + " таблицы экспорта (RVA " + Hex32(rva) + ")";
    const auto bytes = image.At(rva);
    if (!bytes) throw TesselError(what + " лежит вне данных файла");
    const auto text = bytes->first(static_cast<std::size_t>(std::min<std::uint64_t>(bytes->size(), kLongestName)));
    const void* zero = std::memchr(text.data(), 0, text.size());
    if (zero == nullptr) throw TesselError(what + " не завершено нулём");
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - text.data());
    if (length + 1 > budget) throw TesselError("имена таблицы экспорта занимают больше байтов, чем есть в файле");
    budget -= length + 1;
    names_.emplace_back(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  }
  sortedNames_ = names_;
  std::sort(sortedNames_.begin(), sortedNames_.end());
}

bool TPEExports::HasName(const std::string& name) const {
  return std::binary_search(sortedNames_.begin(), sortedNames_.end(), name);
}

bool TPEExports::HasOrdinal(std::uint32_t ordinal) const {
  const std::uint64_t index = std::uint64_t{ordinal} - ordinalBase_;
  return ordinal >= ordinalBase_ && index < hasAddress_.size() && hasAddress_[index];
}

}  // namespace tessel
