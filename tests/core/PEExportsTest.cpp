// The export reader on a library made by the mingw linker, and on copies
// of it with one table broken: each refused with its own message.
#include <gtest/gtest.h>

#include <functional>

#include "model/files/Error.h"
#include "model/format/FileBytes.h"
#include "model/text/HexText.h"
#include "model/checks/PEExports.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Where the fields of the stand-in kernel32.dll's export directory lie in its file.
struct TExportLayout {
  std::uint64_t directoryField;  // the export entry of the data directories
  std::uint64_t directory;       // the export directory itself
};

TExportLayout LayoutOf(const Bytes& bytes) {
  const TFileBytes file(bytes);
  // e_lfanew points at the PE signature, and the 4 bytes added skip it to reach the file header.
  const std::uint64_t header = file.RecordAt<IMAGE_DOS_HEADER>(0)->e_lfanew + 4;
  const auto fileHeader = *file.RecordAt<IMAGE_FILE_HEADER>(header);
  const std::uint64_t optional = header + sizeof(IMAGE_FILE_HEADER);
  const auto oh = *file.RecordAt<IMAGE_OPTIONAL_HEADER>(optional);
  const std::uint32_t rva = oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress;
  for (int i = 0; i < fileHeader.NumberOfSections; ++i) {
    // The table starts SizeOfOptionalHeader bytes after the optional header, not sizeof of the
    // struct. 40 is the size of each section header.
    const auto h = *file.RecordAt<IMAGE_SECTION_HEADER>(optional + fileHeader.SizeOfOptionalHeader + 40 * i);
    // The directory's file offset is PointerToRawData + (rva - VirtualAddress). If no section's
    // raw data holds the RVA, LayoutOf throws.
    if (rva >= h.VirtualAddress && rva < h.VirtualAddress + h.SizeOfRawData)
      return {optional + offsetof(IMAGE_OPTIONAL_HEADER, DataDirectory), h.PointerToRawData + (rva - h.VirtualAddress)};
  }
  throw TesselError("no export directory");
}

// Writes a little-endian 32-bit value at the file offset; at must leave 4 bytes in the vector.
void Put(Bytes& bytes, std::uint64_t at, std::uint32_t value) {
  const le32 field = value;
  std::copy_n(BytesOf(field).begin(), 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

TEST(PEExports, ReadsTheNamesAndOrdinalsOfALinkedLibrary) {
  const Bytes bytes = ReadAll(FixturePath("system/kernel32.dll"));
  ASSERT_TRUE(IsX86Image(bytes));
  const TPEExports exports(bytes);
  EXPECT_EQ(exports.Names(), (std::vector<std::string>{"ExitProcess", "GetStdHandle", "WriteFile"}));
  EXPECT_TRUE(exports.HasName("WriteFile"));
  EXPECT_FALSE(exports.HasName("writefile"));  // names are compared as the loader does, exactly
  for (const std::uint32_t ordinal : {1u, 2u, 3u, 7u}) EXPECT_TRUE(exports.HasOrdinal(ordinal)) << ordinal;
  // Ordinal 7 is present while 4 is not, so the ordinals are not simply 1 through the count of
  // names.
  for (const std::uint32_t ordinal : {0u, 4u, 8u, 0xFFFFFFFFu}) EXPECT_FALSE(exports.HasOrdinal(ordinal)) << ordinal;

  EXPECT_FALSE(IsX86Image(ReadAll(FixturePath("exit7.obj"))));
  EXPECT_FALSE(IsX86Image(Bytes(bytes.begin(), bytes.begin() + 0x80)));  // cut before its PE header
}

TEST(PEExports, BrokenTablesAreRefusedWithWhatIsWrong) {
  const Bytes original = ReadAll(FixturePath("system/kernel32.dll"));
  const TExportLayout layout = LayoutOf(original);
  // Read from the unmodified file so the expected message can carry the real address-table RVA.
  const auto directory = *TFileBytes(original).RecordAt<IMAGE_EXPORT_DIRECTORY>(layout.directory);
  struct TCase {
    const char* what;
    std::function<void(Bytes&)> breakIt;
    std::string message;
  };
  const std::uint64_t d = layout.directory;
  const TCase cases[] = {
      {"directory outside", [&](Bytes& b) { Put(b, layout.directoryField, 0x00700000); },
       "каталог экспорта (RVA 00700000h) не помещается в данные файла"},
      {"address table too long", [&](Bytes& b) { Put(b, d + offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfFunctions), 0xFFFFFFFF); },
       "таблица адресов экспорта (RVA " + HexText(directory.AddressOfFunctions, 8) +
           "h, элементов: 4294967295) не помещается в данные файла"},
      {"name table outside", [&](Bytes& b) { Put(b, d + offsetof(IMAGE_EXPORT_DIRECTORY, AddressOfNames), 0x00700000); },
       "таблица имён экспорта (RVA 00700000h, элементов: 3) не помещается в данные файла"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = original;
    c.breakIt(bytes);
    // The temporary is built only for the throw; ErrorOf yields the error's text, and each case
    // must match it exactly.
    EXPECT_EQ(ErrorOf([&] { TPEExports{bytes}; }), c.message);
  }
}
