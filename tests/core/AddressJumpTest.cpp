#include <gtest/gtest.h>

#include "model/coff/COFF.h"
#include "model/coff/ObjectAddressJump.h"
#include "model/image/AddressJump.h"
#include "model/image/PEImage.h"
#include "support/TestSupport.h"

using namespace tessel;

namespace {

struct TSectionShape {
  const char* name;
  std::uint32_t rva, virtualSize, rawSize, fileOffset;
};

// Base 400000h; ".text" at 1000h with 200h bytes of 1000h, ".bss" at 2000h
// with none of 800h, ".data" at 3000h with 100h bytes: a gap at 2800h-3000h.
// In the file, .text's bytes at 400h, .data's at 800h: a gap at 600h-800h.
TPE MadeImage() {
  const TSectionShape shapes[] = {
      {".text", 0x1000, 0x1000, 0x200, 0x400}, {".bss", 0x2000, 0x800, 0, 0}, {".data", 0x3000, 0x100, 0x100, 0x800}};
  TPE image;
  IMAGE_OPTIONAL_HEADER optional = image.GetOptionalHeader();
  optional.ImageBase = 0x400000;
  image.SetOptionalHeader(optional);
  image.SetSectionCount(std::size(shapes));
  for (int i = 0; i < static_cast<int>(std::size(shapes)); ++i) {
    IMAGE_SECTION_HEADER header{};
    StrToSectionName(shapes[i].name, header.Name);
    header.VirtualAddress = shapes[i].rva;
    header.VirtualSize = shapes[i].virtualSize;
    header.PointerToRawData = shapes[i].fileOffset;
    image.SetSectionHeader(i, header);
    image.SetSectionDataSize(i, shapes[i].rawSize);
  }
  return image;
}

// An object file of C0h bytes: the file header and three section headers
// (to 8Ch), ".text" with 20h bytes at 8Ch, ".data" with 10h at ACh, ".bss"
// declaring 40h bytes with none in the file; then 4 bytes of no section.
std::vector<std::uint8_t> MadeObject() {
  struct TObjectSection {
    const char* name;
    std::uint32_t start, size;
  };
  const TObjectSection shapes[] = {{".text", 0x8C, 0x20}, {".data", 0xAC, 0x10}, {".bss", 0, 0x40}};
  IMAGE_FILE_HEADER file{};
  file.Machine = IMAGE_FILE_MACHINE_I386;
  file.NumberOfSections = std::size(shapes);
  std::vector<std::uint8_t> bytes;
  test::AppendRecord(bytes, file);
  for (const TObjectSection& shape : shapes) {
    IMAGE_SECTION_HEADER header{};
    StrToSectionName(shape.name, header.Name);
    header.PointerToRawData = shape.start;
    header.SizeOfRawData = shape.size;
    test::AppendRecord(bytes, header);
  }
  bytes.resize(0xC0);
  return bytes;
}

}  // namespace

TEST(AddressJump, FindsTheSectionByteOrSaysWhyNone) {
  struct Case {
    const char* text;
    std::optional<TBytePlace> place;
    const char* message;
  };
  const TPE image = MadeImage();
  const TBytePlace cursor{0, 0x100};
  const Case cases[] = {
      {"401000", TBytePlace{0, 0}, "VA 00401000h: секции 1 «.text», смещение 00000000h"},
      {"  VA 4011FFh ", TBytePlace{0, 0x1FF}, nullptr},
      {"rva 3010", TBytePlace{2, 0x10}, "RVA 00003010h: секции 3 «.data», смещение 00000010h"},
      {"RVA 30ff", TBytePlace{2, 0xFF}, nullptr},
      {"off 1f", TBytePlace{0, 0x1F}, nullptr},
      {"+20", TBytePlace{0, 0x120}, "Смещение 00000120h: секции 1 «.text», смещение 00000120h"},
      {"-100", TBytePlace{0, 0}, nullptr},
      {"-101", std::nullopt, "Смещение -00000001h перед началом секции 1 «.text»"},
      {"+100", std::nullopt, "Смещение 00000200h за концом секции 1 «.text» (в ней 00000200h байт)"},
      {"off 200", std::nullopt, nullptr},
      {"401200", std::nullopt, "VA 00401200h в секции 1 «.text», но за её байтами в файле: память, заполняемая нулями"},
      {"rva 2000", std::nullopt, nullptr},  // a section without bytes in the file
      {"rva 2900", std::nullopt, "RVA 00002900h между секциями"},
      {"rva 3100", std::nullopt, "RVA 00003100h за концом последней секции"},
      {"rva 10", std::nullopt, "RVA 00000010h в заголовках образа, до первой секции"},
      {"1000", std::nullopt, "VA 00001000h ниже базы образа 00400000h"},
      {"FFFFFFFF", std::nullopt, "VA FFFFFFFFh за концом последней секции"},
      {"100000000", std::nullopt, "Число \"100000000\" не умещается в 32 бита"},
      {"rva xyz", std::nullopt, "Не удалось прочитать число \"xyz\""},
      {"rva1000", std::nullopt, "Не удалось прочитать число \"rva1000\""},
      {"+", std::nullopt, "Введите адрес: смещение (off 20), RVA (rva 1000), VA (401000) или шаг (+20)"},
      {"", std::nullopt, nullptr},
      // The executable's offsets, as the builder's address line shows them.
      {"file 410", TBytePlace{0, 0x10}, "Смещение в файле 00000410h: секции 1 «.text», смещение 00000010h"},
      {"file 8FF", TBytePlace{2, 0xFF}, nullptr},
      {"file 3FF", std::nullopt, "Смещение в файле 000003FFh в заголовках файла, до байтов первой секции"},
      {"file 600", std::nullopt, "Смещение в файле 00000600h между байтами секций"},
      {"file 900", std::nullopt, "Смещение в файле 00000900h за байтами последней секции"},
  };
  for (const Case& c : cases) {
    const TAddressJump jump = ResolveAddress(image, c.text, cursor);
    EXPECT_EQ(jump.place, c.place) << c.text;
    EXPECT_FALSE(jump.message.empty()) << c.text;
    if (c.message) {
      EXPECT_EQ(jump.message, c.message) << c.text;
    }
  }
}

TEST(AddressJump, AnImageWithoutSectionsHasNoPlace) {
  const TAddressJump jump = ResolveAddress(TPE{}, "rva 0", {0, 0});
  EXPECT_EQ(jump.place, std::nullopt);
  EXPECT_EQ(jump.message, "В образе нет секций");
}

// In a dump the number alone is an offset in the section; an offset in the
// file may land in another section; an RVA or a VA lands nowhere.
TEST(AddressJump, InAnObjectFileOffsetsInTheSectionOrTheFile) {
  struct Case {
    int cursorSection;
    const char* text;
    std::optional<TBytePlace> place;
    const char* message;
  };
  const std::vector<std::uint8_t> bytes = MadeObject();
  const TCOFFView object(bytes);
  const char* noRva = "У объектного файла нет RVA и VA: введите смещение в секции (20), в файле (file 200) или шаг (+20)";
  const Case cases[] = {
      {0, "1f", TBytePlace{0, 0x1F}, "Смещение 0000001Fh: секции 1 «.text», смещение 0000001Fh"},
      {0, "off 4", TBytePlace{0, 4}, nullptr},
      {0, "20", std::nullopt, "Смещение 00000020h за концом секции 1 «.text» (в ней 00000020h байт)"},
      {0, "+8", TBytePlace{0, 0x18}, "Смещение 00000018h: секции 1 «.text», смещение 00000018h"},
      {0, "-11", std::nullopt, "Смещение -00000001h перед началом секции 1 «.text»"},
      {0, "file 8Ch", TBytePlace{0, 0}, "Смещение в файле 0000008Ch: секции 1 «.text», смещение 00000000h"},
      {0, "FILE ad", TBytePlace{1, 1}, "Смещение в файле 000000ADh: секции 2 «.data», смещение 00000001h"},
      {0, "file 10", std::nullopt, "Смещение в файле 00000010h в заголовках файла"},
      {0, "file bc", std::nullopt, "Смещение в файле 000000BCh вне байтов секций"},
      {0, "file c0", std::nullopt, "Смещение в файле 000000C0h за концом файла (в нём 000000C0h байт)"},
      {2, "file 10", TBytePlace{2, 0x10}, nullptr},  // its dump shows the file's first bytes
      {2, "3f", TBytePlace{2, 0x3F}, nullptr},
      {0, "rva 1000", std::nullopt, noRva},
      {0, "va 401000", std::nullopt, noRva},
      {0, "xyz", std::nullopt, "Не удалось прочитать число \"xyz\""},
      {0, " ", std::nullopt, "Введите адрес: смещение в секции (20), в файле (file 200) или шаг (+20)"},
      {7, "0", std::nullopt, "Смещение считается в секции: откройте её дамп"},
  };
  for (const Case& c : cases) {
    const TAddressJump jump = ResolveObjectAddress(object, c.text, {c.cursorSection, 0x10});
    EXPECT_EQ(jump.place, c.place) << c.text;
    EXPECT_FALSE(jump.message.empty()) << c.text;
    if (c.message) {
      EXPECT_EQ(jump.message, c.message) << c.text;
    }
  }
}
