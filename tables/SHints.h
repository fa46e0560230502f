// Names and Russian descriptions of COFF values, for display. Of a text of
// the form "NAME|description" the views show the name, its NamePart.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessel {

// Views show this part of a "NAME|description" text, the part before the bar.
std::string_view NamePart(std::string_view text);

// Bit masks of section Characteristics flags, paired by index with SectionFlagHints.
// SectionFlagNames reads both arrays with the same index, so an entry added to one needs its
// partner at the same position in the other.
inline constexpr std::array<std::uint32_t, 12> SectionFlagValues = {
    0x00000020, 0x00000040, 0x00000080, 0x00000200, 0x00000800, 0x02000000,
    0x04000000, 0x08000000, 0x10000000, 0x20000000, 0x40000000, 0x80000000,
};

// Each entry reads "NAME|description". SectionFlagNames keeps only the name before the bar, and
// the Russian text after it is the description.
inline constexpr std::array<std::string_view, 12> SectionFlagHints = {
    "CODE|Секция содержит программный код",
    "INITIALIZED_DATA|Секция содержит инициализированные данные",
    "UNINITIALIZED_DATA|Секция содержит неинициализированные данные",
    "LNK_INFO|Секция содержит комментарии",
    "LNK_REMOVE|Содержимое секции не должно быть помещено в конечный файл",
    "MEM_DISCARDABLE|Данную секцию можно отбросить, т.к. она не используется",
    "MEM_NOT_CACHED|Данная секция не кэшируется",
    "MEM_NOT_PAGED|Данная секция не выгружается на диск",
    "MEM_SHARED|Данная секция является совместно используемой",
    "MEM_EXECUTE|Данная секция является исполняемой",
    "MEM_READ|Данная секция предназначена для чтения",
    "MEM_WRITE|Данная секция предназначена для записи",
};

// Indexed directly by the storage class number, 0 to 18, so the position of each name is its
// value.
inline constexpr std::array<std::string_view, 19> StorageClassNames = {
    "NULL",         "AUTOMATIC",        "EXTERNAL",  "STATIC",          "REGISTER",
    "EXTERNAL_DEF", "LABEL",            "UNDEFINED_LABEL", "MEMBER_OF_STRUCT", "ARGUMENT",
    "STRUCT_TAG",   "MEMBER_OF_UNION",  "UNION_TAG", "TYPE_DEFINITION", "UNDEFINED_STATIC",
    "ENUM_TAG",     "MEMBER_OF_ENUM",   "REGISTER_PARAM", "BIT_FIELD",
};

// Storage classes 100 to 105.
inline constexpr std::array<std::string_view, 6> SpecialStorageClassNames = {
    "BLOCK", "FUNCTION", "END_OF_STRUCT", "FILE", "SECTION", "WEAK_EXTERNAL",
};

// Relocation types paired by index with RelocTypeNames. The values skip numbers, so RelocTypeName
// searches this array instead of indexing it. The 16-bit type being looked up widens to compare
// with these 32-bit entries.
inline constexpr std::array<std::uint32_t, 9> RelocTypeValues = {0x0000, 0x0001, 0x0002, 0x0006, 0x0007,
                                                                 0x0009, 0x000A, 0x000B, 0x0014};
// The names in the same order as RelocTypeValues: "DIR32" sits at the index of 6 in that array.
inline constexpr std::array<std::string_view, 9> RelocTypeNames = {
    "ABSOLUTE", "DIR16", "REL16", "DIR32", "DIR32NB", "SEG12", "SECTION", "SECREL", "REL32",
};

// Names of the flags set in a section's Characteristics, in table order.
std::vector<std::string_view> SectionFlagNames(std::uint32_t characteristics);
// None for a class without a name; the caller then shows the number.
std::optional<std::string_view> StorageClassName(std::uint8_t storageClass);
// None for a type that is not in RelocTypeValues.
std::optional<std::string_view> RelocTypeName(std::uint16_t type);

// Labels of the COFF structure view.
inline constexpr std::string_view rsFileHeader = "FILE_HEADER|Файловый заголовок";
// From here to the SECTION_HEADERS label, the labels name the COFF file header's fields in their
// order in that structure. Each label keeps the field name before the bar and a Russian
// description after it.
inline constexpr std::string_view rsMachine = "Machine|Процессор";
inline constexpr std::string_view rsNumberOfSections = "NumberOfSections|Количество секций";
inline constexpr std::string_view rsTimeDateStamp = "TimeDateStamp|Время создания";
inline constexpr std::string_view rsPointerToSymbolTable = "PointerToSymbolTable|Файловое смещение COFF-таблицы";
inline constexpr std::string_view rsNumberOfSymbols = "NumberOfSymbols|Количество символов в COFF-таблице";
inline constexpr std::string_view rsSizeOfOptionalHeader = "SizeOfOptionalHeader|Размер дополнительного заголовка";
// The name "Characteristics" also appears in rsSectionCharacteristics, so NamePart alone does not
// tell the two apart; only the descriptions differ.
inline constexpr std::string_view rsFileCharacteristics = "Characteristics|Флаги";
inline constexpr std::string_view rsSectionHeaders = "SECTION_HEADERS|Таблица секций";
// The section header's fields, in structure order, through rsSectionCharacteristics.
inline constexpr std::string_view rsSectionName = "Name|Имя секции";
// The field that shares its place in the section header with the virtual size is labelled here by
// its physical address name.
inline constexpr std::string_view rsPhysicalAddress = "PhysicalAddress|Физический адрес секции";
inline constexpr std::string_view rsVirtualAddress = "VirtualAddress|RVA секции";
inline constexpr std::string_view rsSizeOfRawData = "SizeOfRawData|Точный размер секции";
inline constexpr std::string_view rsPointerToRawData = "PointerToRawData|Файловое смещение данных секции";
inline constexpr std::string_view rsPointerToRelocations =
    "PointerToRelocations|Файловое смещение информации о поправках";
inline constexpr std::string_view rsPointerToLineNumbers =
    "PointerToLineNumbers|Файловое смещение таблицы номеров строк";
inline constexpr std::string_view rsNumberOfRelocations = "NumberOfRelocations|Количество поправок";
inline constexpr std::string_view rsNumberOfLineNumbers = "NumberOfLineNumbers|Количество номеров строк";
inline constexpr std::string_view rsSectionCharacteristics = "Characteristics|Флаги секции";
// Labels the section bytes as a whole, apart from the headers that describe them.
inline constexpr std::string_view rsSections = "SECTIONS|Секции COFF-файла";
inline constexpr std::string_view rsSymbolTable = "SYMBOL_TABLE|COOF-таблица символов";
// The symbol record's fields, in structure order, through rsNumberOfAuxSymbols. "Name" is also
// used by rsSectionName.
inline constexpr std::string_view rsSymbolName = "Name|Имя символа";
inline constexpr std::string_view rsValue = "Value|Значение, связанное с символом";
inline constexpr std::string_view rsSectionNumber = "SectionNumber|Номер секции, которой принадлежит символ";
inline constexpr std::string_view rsType = "Type|Тип символа";
inline constexpr std::string_view rsStorageClass = "StorageClass|Класс памяти символа";
inline constexpr std::string_view rsNumberOfAuxSymbols = "NumberOfAuxSmbols|Количество дополнительных символов";
// The RELOCATION label, followed by the labels of a relocation's fields.
inline constexpr std::string_view rsRelocation = "RELOCATION|Привязки";
inline constexpr std::string_view rsAddress = "Address|Адрес";
inline constexpr std::string_view rsSymIndex = "SymIndex|Индекс символа";

}  // namespace tessel
