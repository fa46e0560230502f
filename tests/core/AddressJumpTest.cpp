#include <gtest/gtest.h>

#include "model/image/AddressJump.h"
#include "model/image/PEImage.h"

using namespace tessel;

namespace {

struct TSectionShape {
  const char* name;
  std::uint32_t rva, virtualSize, rawSize;
};

// Base 400000h; ".text" at 1000h with 200h bytes of 1000h, ".bss" at 2000h
// with none of 800h, ".data" at 3000h with 100h bytes: a gap at 2800h-3000h.
TPE MadeImage() {
  const TSectionShape shapes[] = {
      {".text", 0x1000, 0x1000, 0x200}, {".bss", 0x2000, 0x800, 0}, {".data", 0x3000, 0x100, 0x100}};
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
    image.SetSectionHeader(i, header);
    image.SetSectionDataSize(i, shapes[i].rawSize);
  }
  return image;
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
