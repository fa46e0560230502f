// A finding of validation: its line of text and the field it is about, so
// that whoever shows the findings can lead the user to that field.
#pragma once

#include <cstdint>
#include <string>

namespace tessel {

enum class TFindingField : std::uint8_t {
  // File offsets of the header parts.
  DOSStubOffset,
  SignatureOffset,
  FileHeaderOffset,
  OptionalHeaderOffset,
  SectionTableOffset,
  // Header fields.
  Lfanew,
  Signature,
  Machine,
  NumberOfSections,
  Characteristics,
  AddressOfEntryPoint,
  ImageBase,
  SectionAlignment,
  FileAlignment,
  SizeOfHeaders,
  Subsystem,
  SizeOfStackReserve,
  SizeOfHeapReserve,
  SizeOfStackCommit,
  SizeOfHeapCommit,
  ImportDirectory,
  SizeOfImage,
  // Fields of one section header.
  SectionPointerToRawData,
  SectionVirtualSize,
};

struct TFinding {
  std::string text;
  TFindingField field;
  int section = -1;  // the section index, for the fields of a section header

  bool operator==(const TFinding&) const = default;
};

}  // namespace tessel
