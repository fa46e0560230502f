// What both chapters of the tutorial have the user do, window after
// window, each value recorded as its field shows it and then written into
// the image through the operations the workbench's windows use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "TutorialImage.h"

namespace tessel::examples {

// Records each value as its field shows it and hands it on, so what is
// written into the image is what the record says was typed.
class TTypist {
 public:
  std::uint32_t Hex(const char* field, std::uint32_t value, int digits = 8);
  std::string Text(const char* field, const std::string& text);
  void Tick(const char* checkBox);
  std::vector<TTypedValue> Typed() &&;

 private:
  std::vector<TTypedValue> typed_;
};

inline constexpr std::uint32_t kTutorialImageBase = 0x400000;

// The values of the optional header that differ between the chapters.
struct TTutorialPlan {
  std::uint16_t sectionCount;
  std::uint32_t sizeOfInitializedData;
  std::uint32_t entryPoint;
  std::uint32_t sizeOfImage;
  std::uint32_t importRva, importSize;            // directory 1
  std::uint32_t addressTableRva, addressTableSize;  // directory 12
  std::uint32_t sizeOfUninitializedData = 0;          // typed only for an image with .bss
};

// The DOS stub, the signature, the file header and the optional header.
void TypeHeaders(TTypist& type, TPE& image, const TTutorialPlan& plan);

// One section header: a page of memory and rawSize bytes of file.
void TypeSectionHeader(TTypist& type, TPE& image, int index, const char* name, std::uint32_t rva,
                       std::uint32_t filePos, std::uint32_t characteristics, std::uint32_t rawSize = 0x200);

// One section of the image being composed, where the builder's operations write.
struct TImageSection {
  TPE& image;
  int index;
};

// "Вставка из секций COFF": the whole object section at offset of the image section.
void TypeCopy(TTypist& type, const TCOFFView& object, int objectSection, TImageSection section,
              std::uint32_t offset);

// "Вставка DWORD/ASCIIZ": a value, then where it goes.
void TypeWord(TTypist& type, TImageSection section, std::uint32_t value, std::uint32_t offset);
void TypeString(TTypist& type, TImageSection section, const std::string& text, std::uint32_t offset);

// What one relocated field must hold, at its offset in the image section.
struct TPatch {
  std::uint32_t offset, value;
};

// "Вставка DWORD" once for each relocated field: its value over what the
// assembler or the compiler left there.
void TypePatches(TTypist& type, TImageSection section, std::span<const TPatch> patches);

// "ImageImportDescriptor": one library's descriptor at offset of the section.
void TypeImportDescriptor(TTypist& type, TImageSection section, std::uint32_t lookupRva,
                          std::uint32_t nameRva, std::uint32_t addressTableRva, std::uint32_t offset);

}  // namespace tessel::examples
