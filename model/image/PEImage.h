// TPE: the executable image under construction. Header records are stored in
// their on-disk layouts so that what an editor writes is exactly what the
// executable writer puts into the file; nothing here derives one field from
// another, and all checking is left to Validate.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Findings.h"
#include "model/bytes/SectionBytes.h"
#include "model/format/PEFormat.h"

namespace tessel {

class TStream;
class TFileStream;

enum TPEPart : std::uint8_t { ppDOSStub = 0, ppSignature, ppFileHeader, ppOptionalHeader, ppSectionTable };
inline constexpr int kPartCount = 5;
// Where the executable writer puts each header part: back to back from 0.
inline constexpr std::array<std::uint32_t, kPartCount> kStandardPartOffsets = {0, 0x100, 0x104, 0x118, 0x1F8};

inline constexpr std::size_t kDOSStubSize = 256;
using TDOSStub = std::array<std::uint8_t, kDOSStubSize>;

// The standard 256-byte DOS stub, e_lfanew 100h.
extern const TDOSStub StandardDOSStub;

// Writes e_lfanew, bytes 60 to 63 of a DOS stub block.
void SetLfanew(TDOSStub& stub, std::uint32_t value);

// Largest section size an image accepts; anything beyond fails as out of memory.
inline constexpr std::uint32_t kMaxSectionSize = 0x7FFFFFFF;

class TPE {
 public:
  TPE();

  const TDOSStub& GetDOSStub() const { return DOSStub; }
  void SetDOSStub(const TDOSStub& stub) { DOSStub = stub; }
  std::uint32_t GetSignature() const { return Signature; }
  void SetSignature(std::uint32_t signature) { Signature = signature; }
  const IMAGE_FILE_HEADER& GetFileHeader() const { return FileHeader; }
  // Stores every field of header but NumberOfSections: that is the count of
  // the section records, and only SetSectionCount changes it.
  void SetFileHeader(const IMAGE_FILE_HEADER& header);
  const IMAGE_OPTIONAL_HEADER& GetOptionalHeader() const { return OptionalHeader; }
  void SetOptionalHeader(const IMAGE_OPTIONAL_HEADER& header) { OptionalHeader = header; }

  std::uint32_t GetPartOffset(TPEPart part) const { return PartOffsets[part]; }
  void SetPartOffset(TPEPart part, std::uint32_t offset) { PartOffsets[part] = offset; }
  std::uint32_t GetPartSize(TPEPart part) const;

  // e_lfanew, bytes 60 to 63 of the DOS stub.
  std::uint32_t GetLfanew() const;
  void SetLfanew(std::uint32_t value);

  int SectionCount() const { return FileHeader.NumberOfSections; }
  // The index must be below NumberOfSections.
  const IMAGE_SECTION_HEADER& GetSectionHeader(int index) const {
    return SectionHeaders.at(static_cast<std::size_t>(index));
  }
  // Stores every field of header but SizeOfRawData: that is the size of the
  // section's bytes, and only the calls that change them change it.
  void SetSectionHeader(int index, const IMAGE_SECTION_HEADER& header);
  // Empty for an index out of range or a section without bytes.
  const TSectionBytes& SectionBytes(int index) const;
  // The section's bytes in one block (TSectionBytes::Contiguous), for
  // readers of whole sections; empty as SectionBytes is.
  std::span<const std::uint8_t> GetSectionData(int index) const { return SectionBytes(index).Contiguous(); }

  // Puts with in place of [offset, offset + length) of the section's bytes,
  // which must lie inside them, sets SizeOfRawData to their new size and
  // returns what was replaced. Fails with "Out of memory" before changing
  // anything (with as well) when the section would pass kMaxSectionSize or memory runs out.
  TSectionBytes ReplaceSectionBytes(int index, std::uint64_t offset, std::uint64_t length, TSectionBytes&& with);
  // The same for the whole of the section's bytes; nothing is copied, and
  // only a size past kMaxSectionSize fails.
  TSectionBytes ReplaceSectionBytes(int index, TSectionBytes&& with);
  // Pieces over a copy of bytes, kept with the image's other added bytes.
  TSectionBytes AddedBytes(std::span<const std::uint8_t> bytes) { return Added->Add(bytes); }

  void SetSectionCount(std::uint16_t count);
  // Keeps the leading bytes and zero-fills growth; fails with "Out of memory"
  // before changing anything beyond kMaxSectionSize.
  void SetSectionDataSize(int index, std::uint32_t size);

  // Replaces the whole image; "Stream read error" on a short stream. A failed
  // load leaves a consistent image holding the sections read completely.
  void LoadFromStream(TStream& stream);
  // The same from the file's position on, but each section's bytes left where
  // the file stores them: mapped, read only where touched, and copied file
  // to file by the writers. For headless checks and builds; an editor's
  // image is read into memory, so that saving over its own file cannot
  // change the bytes under it.
  void LoadInPlace(std::shared_ptr<TFileStream> file);
  void SaveToStream(TStream& stream) const;

  // One finding per broken rule, in the fixed order; none for a valid image.
  std::vector<TFinding> Findings() const;
  // Empties lines, then appends the text of each finding.
  void Validate(std::vector<std::string>& lines) const;

 private:
  std::uint32_t Signature = 0;
  std::array<std::uint32_t, kPartCount> PartOffsets{};
  TDOSStub DOSStub{};
  IMAGE_FILE_HEADER FileHeader{};
  IMAGE_OPTIONAL_HEADER OptionalHeader{};
  std::vector<IMAGE_SECTION_HEADER> SectionHeaders;
  std::vector<TSectionBytes> SectionData;
  std::shared_ptr<TAddedBytes> Added = std::make_shared<TAddedBytes>();

  template <class TakeBytes>
  void Load(TStream& stream, TakeBytes takeBytes);
};

// The 8-byte Name field as text: up to the first zero byte, blanks kept.
std::string SectionNameToStr(const SectionName& name);
// A name padded with blanks to its field, without them.
std::string TrimmedRight(std::string text);
// The name as titles, lists and messages show it: without padding blanks.
std::string SectionNameShown(const SectionName& name);
// Blank-padded, cut to eight single-byte characters, no zero byte written.
void StrToSectionName(const std::string& text, SectionName& name);
// Section index of the image as the lines of findings name it: "N-й секции «имя»".
std::string SectionNumberAndName(const TPE& image, int index);

}  // namespace tessel
