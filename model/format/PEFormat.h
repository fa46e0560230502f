// On-disk records of the PE/COFF format, in the published field order and
// widths. Every multi-byte field is a little-endian byte array, so records
// have alignment 1, no padding, and read the same on any host. File bytes
// reach these types only by copying (RecordFrom), never by casting.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace tessel {

template <class T>
class LittleEndian {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  std::array<std::uint8_t, sizeof(T)> bytes_{};

 public:
  constexpr LittleEndian() = default;
  constexpr LittleEndian(T value) { *this = value; }  // NOLINT: fields read like plain integers
  constexpr operator T() const {
    U v = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<U>((v << 8) | bytes_[i]);
    return static_cast<T>(v);
  }
  constexpr LittleEndian& operator=(T value) {
    const U v = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes_[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return *this;
  }
};

using le16 = LittleEndian<std::uint16_t>;
using le32 = LittleEndian<std::uint32_t>;
using sle16 = LittleEndian<std::int16_t>;
using sle32 = LittleEndian<std::int32_t>;

struct IMAGE_DOS_HEADER {
  le16 e_magic, e_cblp, e_cp, e_crlc, e_cparhdr, e_minalloc, e_maxalloc, e_ss, e_sp, e_csum, e_ip, e_cs,
      e_lfarlc, e_ovno;
  std::array<le16, 4> e_res;
  le16 e_oemid, e_oeminfo;
  std::array<le16, 10> e_res2;
  le32 e_lfanew;
};

struct IMAGE_FILE_HEADER {
  le16 Machine;
  le16 NumberOfSections;
  le32 TimeDateStamp;
  le32 PointerToSymbolTable;
  le32 NumberOfSymbols;
  le16 SizeOfOptionalHeader;
  le16 Characteristics;
};

struct IMAGE_DATA_DIRECTORY {
  le32 VirtualAddress;
  le32 Size;
};

inline constexpr int IMAGE_NUMBEROF_DIRECTORY_ENTRIES = 16;

struct IMAGE_OPTIONAL_HEADER {
  le16 Magic;
  std::uint8_t MajorLinkerVersion;
  std::uint8_t MinorLinkerVersion;
  le32 SizeOfCode;
  le32 SizeOfInitializedData;
  le32 SizeOfUninitializedData;
  le32 AddressOfEntryPoint;
  le32 BaseOfCode;
  le32 BaseOfData;
  le32 ImageBase;
  le32 SectionAlignment;
  le32 FileAlignment;
  le16 MajorOperatingSystemVersion;
  le16 MinorOperatingSystemVersion;
  le16 MajorImageVersion;
  le16 MinorImageVersion;
  le16 MajorSubsystemVersion;
  le16 MinorSubsystemVersion;
  le32 Win32VersionValue;
  le32 SizeOfImage;
  le32 SizeOfHeaders;
  le32 CheckSum;
  le16 Subsystem;
  le16 DllCharacteristics;
  le32 SizeOfStackReserve;
  le32 SizeOfStackCommit;
  le32 SizeOfHeapReserve;
  le32 SizeOfHeapCommit;
  le32 LoaderFlags;
  le32 NumberOfRvaAndSizes;
  std::array<IMAGE_DATA_DIRECTORY, IMAGE_NUMBEROF_DIRECTORY_ENTRIES> DataDirectory;
};

inline constexpr int IMAGE_SIZEOF_SHORT_NAME = 8;
using SectionName = std::array<std::uint8_t, IMAGE_SIZEOF_SHORT_NAME>;

struct IMAGE_SECTION_HEADER {
  SectionName Name;
  le32 VirtualSize;  // the Misc field; PhysicalAddress in object files
  le32 VirtualAddress;
  le32 SizeOfRawData;
  le32 PointerToRawData;
  le32 PointerToRelocations;
  le32 PointerToLinenumbers;
  le16 NumberOfRelocations;
  le16 NumberOfLinenumbers;
  le32 Characteristics;
};

struct IMAGE_IMPORT_DESCRIPTOR {
  le32 OriginalFirstThunk;  // also named Characteristics
  le32 TimeDateStamp;
  le32 ForwarderChain;
  le32 Name;
  le32 FirstThunk;
};

struct IMAGE_EXPORT_DIRECTORY {
  le32 Characteristics;
  le32 TimeDateStamp;
  le16 MajorVersion;
  le16 MinorVersion;
  le32 Name;
  le32 Base;
  le32 NumberOfFunctions;
  le32 NumberOfNames;
  le32 AddressOfFunctions;
  le32 AddressOfNames;
  le32 AddressOfNameOrdinals;
};

// A COFF symbol table record; auxiliary records share its size.
struct IMAGE_SYMBOL {
  std::array<std::uint8_t, 8> Name;  // short name, or 4 zero bytes and a string-table offset
  le32 Value;
  sle16 SectionNumber;
  le16 Type;
  std::uint8_t StorageClass;
  std::uint8_t NumberOfAuxSymbols;
};

struct IMAGE_RELOCATION {
  le32 VirtualAddress;
  le32 SymbolTableIndex;
  le16 Type;
};

static_assert(sizeof(IMAGE_DOS_HEADER) == 64);
static_assert(sizeof(IMAGE_FILE_HEADER) == 20);
static_assert(sizeof(IMAGE_DATA_DIRECTORY) == 8);
static_assert(sizeof(IMAGE_OPTIONAL_HEADER) == 224);
static_assert(sizeof(IMAGE_SECTION_HEADER) == 40);
static_assert(sizeof(IMAGE_IMPORT_DESCRIPTOR) == 20);
static_assert(sizeof(IMAGE_EXPORT_DIRECTORY) == 40);
static_assert(sizeof(IMAGE_SYMBOL) == 18);
static_assert(sizeof(IMAGE_RELOCATION) == 10);

inline constexpr std::uint16_t IMAGE_DOS_SIGNATURE = 0x5A4D;  // "MZ"
inline constexpr std::uint16_t IMAGE_FILE_MACHINE_I386 = 0x014C;
inline constexpr std::uint16_t IMAGE_FILE_EXECUTABLE_IMAGE = 0x0002;
inline constexpr std::uint32_t IMAGE_NT_SIGNATURE = 0x00004550;
inline constexpr std::uint16_t IMAGE_NT_OPTIONAL_HDR32_MAGIC = 0x010B;
inline constexpr int IMAGE_DIRECTORY_ENTRY_EXPORT = 0;
// The highest subsystem a 32-bit image may name: the console's.
inline constexpr std::uint16_t IMAGE_SUBSYSTEM_WINDOWS_CUI = 3;
inline constexpr int IMAGE_DIRECTORY_ENTRY_IMPORT = 1;
inline constexpr int IMAGE_DIRECTORY_ENTRY_SECURITY = 4;       // holds a file offset, not an address
inline constexpr int IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT = 11;  // kept in the headers, not in a section
inline constexpr int IMAGE_DIRECTORY_ENTRY_IAT = 12;
inline constexpr std::uint32_t IMAGE_SCN_CNT_CODE = 0x00000020;
inline constexpr std::uint32_t IMAGE_SCN_CNT_UNINITIALIZED_DATA = 0x00000080;
inline constexpr std::uint32_t IMAGE_SCN_MEM_WRITE = 0x80000000;
inline constexpr std::uint32_t IMAGE_SCN_LNK_NRELOC_OVFL = 0x01000000;
inline constexpr std::uint32_t IMAGE_SCN_MEM_EXECUTE = 0x20000000;
inline constexpr std::uint32_t IMAGE_ORDINAL_FLAG32 = 0x80000000;

template <class Record>
concept OnDiskRecord = std::is_trivially_copyable_v<Record> && alignof(Record) == 1;

// Copies a record out of bytes that the caller has checked to be long enough.
template <OnDiskRecord Record>
Record RecordFrom(std::span<const std::uint8_t> bytes) {
  Record r;
  std::memcpy(&r, bytes.data(), sizeof(Record));
  return r;
}

template <OnDiskRecord Record>
std::span<const std::uint8_t, sizeof(Record)> BytesOf(const Record& r) {
  return std::span<const std::uint8_t, sizeof(Record)>(reinterpret_cast<const std::uint8_t*>(&r), sizeof(Record));
}

template <OnDiskRecord Record>
std::span<std::uint8_t, sizeof(Record)> BytesOf(Record& r) {
  return std::span<std::uint8_t, sizeof(Record)>(reinterpret_cast<std::uint8_t*>(&r), sizeof(Record));
}

}  // namespace tessel
