/*
 * Takes and gives back the image state that an edit step changes: the fixed headers as one value,
 * the sections cut off by a smaller count, and replaced stretches of section bytes. Each give-back
 * expects the image as the change left it. PutBack expects the count that SetCount set, and a
 * TBytesSwap swaps back at the same offset, over the length it last put in.
 */
#include "ImageEdits.h"

#include <utility>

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

TDroppedSections TDroppedSections::SetCount(TPE& image, std::uint16_t count) {
  TDroppedSections dropped;
  dropped.first_ = static_cast<std::uint16_t>(image.SectionCount());
  dropped.count_ = count;
  // This is the number of sections dropped. Shrinking from 5 sections to 3 keeps 2, and growing
  // keeps none.
  const std::size_t kept = count < dropped.first_ ? dropped.first_ - count : 0u;
  dropped.headers_.reserve(kept);
  dropped.bytes_.reserve(kept);
  for (int i = count; i < image.SectionCount(); ++i) {  // within what was reserved: no failure from here on
    dropped.headers_.push_back(image.GetSectionHeader(i));
    // The value ReplaceSectionBytes returns for an empty replacement is kept, to be handed back by
    // PutBack.
    dropped.bytes_.push_back(image.ReplaceSectionBytes(i, {}));
  }
  image.SetSectionCount(count);
  return dropped;
}

void TDroppedSections::PutBack(TPE& image) {
  // The old count comes back first, so that the dropped indices exist again before their headers
  // and bytes are set.
  image.SetSectionCount(first_);
  for (std::size_t k = 0; k < headers_.size(); ++k) {
    // Dropped sections began at count_, so entry k goes back to index count_ + k.
    const int index = count_ + static_cast<int>(k);
    image.SetSectionHeader(index, headers_[k]);
    image.ReplaceSectionBytes(index, std::move(bytes_[k]));
  }
  // The moved-from entries are cleared, so a second PutBack only restores the count.
  headers_.clear();
  bytes_.clear();
}

TBytesSwap::TBytesSwap(TPE& image, int section, std::uint64_t offset, std::uint64_t length, TSectionBytes&& with)
    : section_(section), offset_(offset), length_(with.Size()) {
  kept_ = image.ReplaceSectionBytes(section, offset, length, std::move(with));
}

TBytesSwap::TBytesSwap(TPE& image, int section, std::uint64_t offset, TSectionBytes with)
    : TBytesSwap(image, section, offset, with.Size(), std::move(with)) {}

TBytesSwap TBytesSwap::Resize(TPE& image, int section, std::uint32_t size) {
  const std::uint64_t old = image.SectionBytes(section).Size();
  // To grow, zeros are inserted at the old end without replacing anything. For example, going from
  // 0x200 to 0x300 inserts 0x100 zeros at 0x200. To shrink, [size, old) is replaced with nothing.
  if (size >= old) return TBytesSwap(image, section, old, 0, TSectionBytes::Zeros(size - old));
  return TBytesSwap(image, section, size, old - size, {});
}

void TBytesSwap::Swap(TPE& image) {
  if (length_ == 0 && kept_.Size() == 0) return;  // a change of nothing
  // Suppose a change replaced 4 bytes with 6. Swap puts the 4 back over the 6, sets length_ to 4
  // and keeps the 6 for the next Swap.
  const std::uint64_t putIn = kept_.Size();
  kept_ = image.ReplaceSectionBytes(section_, offset_, length_, std::move(kept_));
  length_ = putIn;
}

void TBytesSwap::Extend(TBytesSwap next) {
  // The next change's replaced bytes are appended after this one's, so one Swap puts both back.
  // This holds only when next began where this one's inserted bytes end.
  kept_.Replace(kept_.Size(), 0, std::move(next.kept_));
  length_ += next.length_;
}

}  // namespace tessel
