#include "COFF.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "Error.h"

namespace tessel {

std::span<const std::uint8_t> TCOFFView::Bytes(std::uint64_t offset, std::uint64_t size) const {
  if (offset >= file_.size()) return {};
  const std::uint64_t available = file_.size() - offset;
  return file_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(std::min(size, available)));
}

bool TCOFFView::IsX86Object() const {
  const auto header = RecordAt<IMAGE_FILE_HEADER>(0);
  return header && header->Machine == IMAGE_FILE_MACHINE_I386 && header->SizeOfOptionalHeader == 0;
}

IMAGE_FILE_HEADER TCOFFView::FileHeader() const { return RecordAt<IMAGE_FILE_HEADER>(0).value_or(IMAGE_FILE_HEADER{}); }

std::uint64_t TCOFFView::StringTableOffset() const {
  return SymbolTableOffset() + std::uint64_t{sizeof(IMAGE_SYMBOL)} * FileHeader().NumberOfSymbols;
}

int TCOFFView::SectionHeadersInFile() const {
  const std::uint64_t fit = Bytes(SectionTableOffset(), UINT64_MAX).size() / sizeof(IMAGE_SECTION_HEADER);
  return static_cast<int>(std::min<std::uint64_t>(FileHeader().NumberOfSections, fit));
}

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

std::string LastPathComponent(const std::string& path) {
  const auto cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// What TCOFF acquires, in order; released in reverse by whoever owns it.
struct TCOFF::TMapping {
  int fd = -1;
  const std::uint8_t* view = nullptr;
  std::size_t size = 0;

  void Release() {
    if (view != nullptr) ::munmap(const_cast<std::uint8_t*>(view), size);
    if (fd >= 0) ::close(fd);
    view = nullptr;
    fd = -1;
  }

  static TMapping Acquire(const std::string& path) {
    TMapping m;
    m.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Readers share the file; a writer that holds it out keeps us out too.
    if (m.fd < 0 || fstat(m.fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(m.fd, LOCK_SH | LOCK_NB) != 0) {
      m.Release();
      throw TesselError("Ошибка при открытии файла " + path);
    }
    m.size = static_cast<std::size_t>(st.st_size);
    // An empty file cannot be mapped: mmap refuses a length of 0.
    void* view = ::mmap(nullptr, m.size, PROT_READ, MAP_SHARED, m.fd, 0);
    if (view == MAP_FAILED) {
      m.Release();
      throw TesselError("Ошибка при отображении файла " + path);
    }
    m.view = static_cast<const std::uint8_t*>(view);
    return m;
  }
};

TCOFF::TCOFF(const std::string& path) : TCOFF(path, TMapping::Acquire(path)) {}

TCOFF::TCOFF(const std::string& path, TMapping mapping)
    : TCOFFView(std::span(mapping.view, mapping.size)),
      FileName_(LastPathComponent(path)),
      FileHandle(mapping.fd),
      View(mapping.view),
      MappedSize(mapping.size) {
  if (!IsX86Object()) {
    mapping.Release();
    throw TesselError(path + " не является COFF-файлом процессора x86");
  }
}

TCOFF::~TCOFF() { TMapping{FileHandle, View, MappedSize}.Release(); }

}  // namespace tessel
