#include "ImageEdits.h"

#include <algorithm>

#include "SectionOps.h"

namespace tessel {

TFixedHeaders FixedHeadersOf(const TPE& image) {
  TFixedHeaders headers;
  for (int part = 0; part < kPartCount; ++part)
    headers.partOffsets[part] = image.GetPartOffset(static_cast<TPEPart>(part));
  headers.dosStub = image.GetDOSStub();
  headers.signature = image.GetSignature();
  headers.fileHeader = image.GetFileHeader();
  headers.optionalHeader = image.GetOptionalHeader();
  return headers;
}

void StoreFixedHeaders(TPE& image, const TFixedHeaders& headers) {
  for (int part = 0; part < kPartCount; ++part)
    image.SetPartOffset(static_cast<TPEPart>(part), headers.partOffsets[part]);
  image.SetDOSStub(headers.dosStub);
  image.SetSignature(headers.signature);
  image.SetFileHeader(headers.fileHeader);  // all but NumberOfSections, which the section steps own
  image.SetOptionalHeader(headers.optionalHeader);
}

TDroppedSections TDroppedSections::SetCount(TPE& image, std::uint16_t count, const TProgress& progress) {
  TDroppedSections dropped;
  dropped.first_ = static_cast<std::uint16_t>(image.SectionCount());
  dropped.count_ = count;
  for (int i = count; i < image.SectionCount(); ++i) {
    dropped.headers_.push_back(image.GetSectionHeader(i));
    dropped.bytes_.push_back(TSavedBytes::Keep(image.GetSectionData(i), progress));
  }
  image.SetSectionCount(count);
  return dropped;
}

void TDroppedSections::PutBack(TPE& image, const TProgress& progress) const {
  image.SetSectionCount(first_);
  for (std::size_t k = 0; k < headers_.size(); ++k) {
    const int index = count_ + static_cast<int>(k);
    image.SetSectionHeader(index, headers_[k]);
    image.SetSectionDataSize(index, headers_[k].SizeOfRawData);
    bytes_[k].CopyTo(image.GetSectionData(index), progress);
  }
}

std::uint64_t TDroppedSections::ByteCount() const {
  std::uint64_t total = 0;
  for (const TSavedBytes& bytes : bytes_) total += bytes.Size();
  return total;
}

std::uint64_t TDroppedSections::MemoryUsed() const {
  std::uint64_t total = headers_.capacity() * sizeof(IMAGE_SECTION_HEADER);
  for (const TSavedBytes& bytes : bytes_) total += sizeof(bytes) + bytes.MemoryUsed();
  return total;
}

void TDroppedSections::Spill() {
  for (TSavedBytes& bytes : bytes_) bytes.Spill();
}

TCutBytes TCutBytes::Resize(TPE& image, int section, std::uint32_t size, const TProgress& progress) {
  TCutBytes cut;
  const auto bytes = image.GetSectionData(section);
  if (size < bytes.size()) cut.bytes_ = TSavedBytes::Keep(bytes.subspan(size), progress);
  image.SetSectionDataSize(section, size, progress);
  return cut;
}

void TCutBytes::PutBack(TPE& image, int section, std::uint32_t oldSize, const TProgress& progress) const {
  image.SetSectionDataSize(section, oldSize, progress);
  if (bytes_.Size() > 0) bytes_.CopyTo(image.GetSectionData(section).last(bytes_.Size()), progress);
}

std::span<std::uint8_t> SectionRange(std::span<std::uint8_t> section, std::uint32_t offset, std::int64_t count) {
  const std::int64_t n = ClippedCount(static_cast<std::uint32_t>(section.size()), offset, count);
  if (n <= 0) return {};
  return section.subspan(offset, static_cast<std::size_t>(n));
}

}  // namespace tessel
