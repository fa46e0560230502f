/*
 * Holds the image's headers as on-disk records, with section headers and section bytes in two
 * parallel vectors whose length NumberOfSections is kept equal to. Load reads the part offsets,
 * DOS stub, signature, file and optional headers, and then each section header followed by its raw
 * bytes, which are either copied into a buffer or mapped from the file. SaveToStream writes the
 * same sequence back. Calls that change a section's size keep SizeOfRawData equal to the bytes
 * held and refuse sizes beyond kMaxSectionSize before touching anything. The free functions
 * convert 8-byte section names between the Windows-1251 field and UTF-8 text.
 */
#include "PEImage.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "model/files/Error.h"
#include "model/files/Streams.h"
#include "model/text/Cp1251.h"

namespace tessel {
namespace {

constexpr std::size_t kLfanewOffset = 60;

// The record is copied byte for byte, so its in-memory layout is what goes to and from the stream.
template <OnDiskRecord Record>
void ReadRecord(TStream& stream, Record& record) {
  stream.ReadBuffer(&record, sizeof(Record));
}

template <OnDiskRecord Record>
void WriteRecord(TStream& stream, const Record& record) {
  stream.Write(&record, sizeof(Record));
}

}  // namespace

// Starts from the standard stub and overwrites its e_lfanew with 0; the section count stays 0.
TPE::TPE() : DOSStub(StandardDOSStub) {
  SetLfanew(0);
  FileHeader.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER);
  OptionalHeader.MajorLinkerVersion = 1;
  OptionalHeader.MinorLinkerVersion = 1;
  OptionalHeader.MajorOperatingSystemVersion = 1;
  OptionalHeader.MinorOperatingSystemVersion = 0;
  OptionalHeader.MajorSubsystemVersion = 4;
  OptionalHeader.MinorSubsystemVersion = 0;
  OptionalHeader.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
}

std::uint32_t TPE::GetPartSize(TPEPart part) const {
  switch (part) {
    case ppDOSStub: return kDOSStubSize;
    case ppSignature: return sizeof(Signature);
    case ppFileHeader: return sizeof(IMAGE_FILE_HEADER);
    case ppOptionalHeader: return sizeof(IMAGE_OPTIONAL_HEADER);
    case ppSectionTable: return sizeof(IMAGE_SECTION_HEADER) * FileHeader.NumberOfSections;
  }
  // A value outside the enumerators falls through the switch and gets size 0.
  return 0;
}

std::uint32_t TPE::GetLfanew() const {
  return RecordFrom<IMAGE_DOS_HEADER>(DOSStub).e_lfanew;
}

void SetLfanew(TDOSStub& stub, std::uint32_t value) {
  const le32 field = value;
  std::memcpy(stub.data() + kLfanewOffset, &field, sizeof(field));
}

void TPE::SetLfanew(std::uint32_t value) { tessel::SetLfanew(DOSStub, value); }

const TSectionBytes& TPE::SectionBytes(int index) const {
  // An index out of range yields a shared empty instance rather than the exception
  // GetSectionHeader's at() throws.
  static const TSectionBytes none;
  if (index < 0 || index >= SectionCount()) return none;
  return SectionData[static_cast<std::size_t>(index)];
}

TSectionBytes TPE::ReplaceSectionBytes(int index, std::uint64_t offset, std::uint64_t length, TSectionBytes&& with) {
  IMAGE_SECTION_HEADER& header = SectionHeaders.at(static_cast<std::size_t>(index));
  TSectionBytes& bytes = SectionData[static_cast<std::size_t>(index)];
  // The size is checked before Replace runs, so an oversize request leaves both the bytes and the
  // header unchanged.
  if (bytes.Size() - length + with.Size() > kMaxSectionSize) throw TesselError(kOutOfMemory);
  try {
    TSectionBytes replaced = bytes.Replace(offset, length, std::move(with));
    header.SizeOfRawData = static_cast<std::uint32_t>(bytes.Size());
    return replaced;
  } catch (const std::bad_alloc&) {
    throw TesselError(kOutOfMemory);
  }
}

TSectionBytes TPE::ReplaceSectionBytes(int index, TSectionBytes&& with) {
  IMAGE_SECTION_HEADER& header = SectionHeaders.at(static_cast<std::size_t>(index));
  if (with.Size() > kMaxSectionSize) throw TesselError(kOutOfMemory);
  header.SizeOfRawData = static_cast<std::uint32_t>(with.Size());
  // The old bytes are handed back to the caller rather than destroyed.
  return std::exchange(SectionData[static_cast<std::size_t>(index)], std::move(with));
}

void TPE::SetSectionCount(std::uint16_t count) {
  if (count == FileHeader.NumberOfSections) return;
  // Both reserved first, so that a failure changes nothing.
  SectionData.reserve(count);
  SectionHeaders.reserve(count);
  SectionData.resize(count);
  SectionHeaders.resize(count);
  // A smaller count drops the trailing sections' headers and bytes together.
  FileHeader.NumberOfSections = count;
}

void TPE::SetFileHeader(const IMAGE_FILE_HEADER& header) {
  const std::uint16_t count = FileHeader.NumberOfSections;
  FileHeader = header;
  FileHeader.NumberOfSections = count;
}

void TPE::SetSectionHeader(int index, const IMAGE_SECTION_HEADER& header) {
  IMAGE_SECTION_HEADER& stored = SectionHeaders.at(static_cast<std::size_t>(index));
  const std::uint32_t size = stored.SizeOfRawData;
  stored = header;
  stored.SizeOfRawData = size;
}

void TPE::SetSectionDataSize(int index, std::uint32_t size) {
  if (size > kMaxSectionSize) throw TesselError(kOutOfMemory);
  // Growth appends a zero run at the end, and shrinking cuts the tail: going from 300h to 200h
  // removes 100h bytes at offset 200h.
  const std::uint64_t old = SectionBytes(index).Size();
  if (size > old) {
    ReplaceSectionBytes(index, old, 0, TSectionBytes::Zeros(size - old));
  } else {
    ReplaceSectionBytes(index, size, old - size, {});
  }
}

template <class TakeBytes>
void TPE::Load(TStream& stream, TakeBytes takeBytes) {
  // Clearing first means that a failure partway leaves only the sections read completely.
  SetSectionCount(0);
  std::array<le32, kPartCount> offsets;
  // The stream begins with the five part offsets as 32-bit records.
  ReadRecord(stream, offsets);
  std::copy(offsets.begin(), offsets.end(), PartOffsets.begin());
  stream.ReadBuffer(DOSStub.data(), DOSStub.size());
  le32 signature;
  ReadRecord(stream, signature);
  Signature = signature;
  IMAGE_FILE_HEADER fileHeader;
  ReadRecord(stream, fileHeader);
  const std::uint16_t count = fileHeader.NumberOfSections;
  fileHeader.NumberOfSections = 0;  // grows with each section read completely
  FileHeader = fileHeader;
  ReadRecord(stream, OptionalHeader);

  SectionHeaders.reserve(count);
  SectionData.reserve(count);
  for (int i = 0; i < count; ++i) {
    IMAGE_SECTION_HEADER header;
    ReadRecord(stream, header);
    const std::uint32_t size = header.SizeOfRawData;
    // A size that no buffer can have is out of memory, as for the editor;
    // a smaller one that the file does not hold must fail here, not in an
    // allocation of gigabytes.
    if (size > kMaxSectionSize) throw TesselError(kOutOfMemory);
    // The size is checked against what the stream still holds before takeBytes allocates or maps
    // anything.
    if (size > stream.Remaining()) throw TesselError(kStreamReadError);
    TSectionBytes bytes = size > 0 ? TSectionBytes::Of(takeBytes(size)) : TSectionBytes();
    // Thanks to the reserves above, these pushes do not reallocate, and the count rises only after
    // both, so the vectors and NumberOfSections stay equal if a later read throws.
    SectionHeaders.push_back(header);
    SectionData.push_back(std::move(bytes));
    FileHeader.NumberOfSections = static_cast<std::uint16_t>(i + 1);
  }
}

void TPE::LoadFromStream(TStream& stream) {
  // Each section's raw bytes are copied into a buffer the image owns.
  Load(stream, [&stream](std::uint32_t size) {
    TByteBuffer buffer(size);
    stream.ReadBuffer(buffer.data(), size);
    return std::make_shared<TBufferSource>(std::move(buffer));
  });
}

void TPE::LoadInPlace(std::shared_ptr<TFileStream> file) {
  TFileStream& stream = *file;
  // Maps the bytes at the current position and then seeks past them explicitly, so that the next
  // header is read from the right place; the file and the offset go with the buffer into the
  // source.
  Load(stream, [&stream, &file](std::uint32_t size) {
    const std::uint64_t offset = stream.Position();
    TByteBuffer buffer = TByteBuffer::MapFile(stream.Handle(), offset, size);
    stream.Seek(offset + size);
    return std::make_shared<TBufferSource>(std::move(buffer), file, offset);
  });
}

void TPE::SaveToStream(TStream& stream) const {
  // Writes in the order Load reads: offsets, stub, signature, headers, then each section header
  // directly followed by its bytes.
  for (std::uint32_t offset : PartOffsets) WriteRecord(stream, le32(offset));
  stream.Write(DOSStub.data(), DOSStub.size());
  WriteRecord(stream, le32(Signature));
  WriteRecord(stream, FileHeader);
  WriteRecord(stream, OptionalHeader);
  for (int i = 0; i < SectionCount(); ++i) {
    WriteRecord(stream, SectionHeaders[i]);
    SectionData[i].WriteTo(stream);
  }
}

std::string SectionNameToStr(const SectionName& name) {
  // The name ends at the first zero byte, or after all eight bytes.
  const auto end = std::find(name.begin(), name.end(), 0);
  return Cp1251ToUtf8(std::span<const std::uint8_t>(name.begin(), end));
}

std::string TrimmedRight(std::string text) {
  // For an all-blank text, find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string SectionNameShown(const SectionName& name) { return TrimmedRight(SectionNameToStr(name)); }

void StrToSectionName(const std::string& text, SectionName& name) {
  const std::string bytes = Utf8ToCp1251(text);
  // The field is blank-filled first, so a shorter name ends in blanks, and a longer one is cut at
  // the field size after conversion.
  name.fill(' ');
  std::copy_n(bytes.begin(), std::min(bytes.size(), name.size()), name.begin());
}

std::string SectionNumberAndName(const TPE& image, int index) {
  return std::to_string(index) + "-й секции «" + SectionNameShown(image.GetSectionHeader(index).Name) + "»";
}

}  // namespace tessel
