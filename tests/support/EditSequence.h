// Edits of an image's section bytes, made as the edit history makes them
// (pieces, swapped back and forth for undo and redo), side by side with
// the same edits on plain byte arrays. The property test drives it with
// random numbers and the fuzzer with its input; both ask after each step
// whether the two still agree, the saved project included.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/PEProject.h"

namespace tessel::test {

class TEditSequence {
 public:
  static constexpr unsigned kKinds = 6;  // fill, copy, typing, insert, raw size, section count

  TEditSequence() {
    std::vector<std::uint8_t> object(kObjectBytes);
    for (std::size_t i = 0; i < object.size(); ++i) object[i] = static_cast<std::uint8_t>(i * 7 + 3);
    objectSection_ = image_.AddedBytes(object);
    image_.SetSectionCount(3);
    for (int s = 0; s < 3; ++s) {
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(300 * (s + 1)), static_cast<std::uint8_t>(0x10 * s));
      image_.ReplaceSectionBytes(s, image_.AddedBytes(bytes));
      plain_.push_back(std::move(bytes));
    }
    states_.push_back(plain_);
  }

  // One edit of the given kind (modulo kKinds) with numbers that pick its
  // section, offset, count and value, clipped as the builder clips them.
  void Edit(unsigned kind, std::uint32_t a, std::uint32_t b, std::uint8_t value) {
    kind %= kKinds;
    if (kind == 5) return CountChange(a % 5);
    if (plain_.empty()) return;
    const int section = value % static_cast<int>(plain_.size());
    std::vector<std::uint8_t>& bytes = plain_[static_cast<std::size_t>(section)];
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t offset = a % (size + 8);
    switch (kind) {
      case 0: {
        const auto count = static_cast<std::int32_t>(b % (size + 8));
        TBytesSwap change = FillBytes(image_, section, offset, count, value);
        const std::int64_t n = ClippedCount(size, offset, count);
        if (n > 0) std::memset(bytes.data() + offset, value, static_cast<std::size_t>(n));
        Record(std::move(change));
        break;
      }
      case 1: {
        const std::uint32_t from = b % (kDeclared + 8);
        const auto count = static_cast<std::int32_t>(a % (kDeclared + 8));
        const std::uint32_t to = offset % (size + 1);
        TBytesSwap change = CopyBytes(image_, section, to, objectSection_, kDeclared, from, count);
        std::int64_t n = ClippedCount(size, to, ClippedCount(kDeclared, from, count));
        n = std::min<std::int64_t>(n, std::int64_t{kObjectBytes} - from);
        if (n > 0) objectSection_.Read(from, std::span(bytes).subspan(to, static_cast<std::size_t>(n)));
        Record(std::move(change));
        break;
      }
      case 2:
      case 3: {
        std::vector<std::uint8_t> typed(kind == 2 ? 1 : 1 + b % 9, value);
        for (std::size_t i = 0; i < typed.size(); ++i) typed[i] = static_cast<std::uint8_t>(value + i);
        TBytesSwap change = WriteClipped(image_, section, offset, typed);
        const std::int64_t n = ClippedCount(size, offset, static_cast<std::int64_t>(typed.size()));
        if (n > 0) std::memcpy(bytes.data() + offset, typed.data(), static_cast<std::size_t>(n));
        Record(std::move(change));
        break;
      }
      case 4: {
        const std::uint32_t newSize = b % 2000;
        TBytesSwap change = TBytesSwap::Resize(image_, section, newSize);
        bytes.resize(newSize, 0);
        Record(std::move(change));
        break;
      }
    }
  }

  void Undo() {
    if (done_ == 0) return;
    steps_[--done_].undo(image_);
    plain_ = states_[done_];
  }

  void Redo() {
    if (done_ == steps_.size()) return;
    steps_[done_++].redo(image_);
    plain_ = states_[done_];
  }

  // Empty when the image holds the plain bytes, by every way of reading
  // them and once saved; otherwise what differs first.
  std::string Difference() const {
    if (image_.SectionCount() != static_cast<int>(plain_.size())) return "section count";
    TPE expected;
    expected.SetSectionCount(static_cast<std::uint16_t>(plain_.size()));
    for (int s = 0; s < image_.SectionCount(); ++s) {
      const auto& bytes = plain_[static_cast<std::size_t>(s)];
      const TSectionBytes& pieces = image_.SectionBytes(s);
      const std::string where = "section " + std::to_string(s);
      if (image_.GetSectionHeader(s).SizeOfRawData != bytes.size()) return where + ": SizeOfRawData";
      if (pieces.Size() != bytes.size()) return where + ": size";
      if (pieces.Copy(0, bytes.size()) != bytes) return where + ": bytes read";
      const auto whole = image_.GetSectionData(s);
      if (!std::equal(whole.begin(), whole.end(), bytes.begin(), bytes.end())) return where + ": bytes in one block";
      expected.ReplaceSectionBytes(s, expected.AddedBytes(bytes));
    }
    TMemoryStream saved, plainSaved;
    image_.SaveToStream(saved);
    expected.SaveToStream(plainSaved);
    return saved.Bytes() == plainSaved.Bytes() ? "" : "saved project";
  }

  const TPE& Image() const { return image_; }

 private:
  static constexpr std::uint32_t kObjectBytes = 3000, kDeclared = 3200;  // the last 200 lie past the "file"

  struct TStep {
    std::function<void(TPE&)> undo, redo;
  };

  // After the plain bytes have taken the same change.
  void Record(TBytesSwap change) {
    auto kept = std::make_shared<TBytesSwap>(std::move(change));
    const auto swap = [kept](TPE& image) { kept->Swap(image); };
    Push({swap, swap});
  }

  void CountChange(unsigned count) {
    auto dropped = std::make_shared<TDroppedSections>(TDroppedSections::SetCount(image_, static_cast<std::uint16_t>(count)));
    plain_.resize(count);
    Push({[dropped](TPE& image) { dropped->PutBack(image); },
          [dropped, count](TPE& image) { *dropped = TDroppedSections::SetCount(image, static_cast<std::uint16_t>(count)); }});
  }

  // A new step drops the steps undone before it, as the history does.
  void Push(TStep step) {
    steps_.resize(done_);
    states_.resize(done_ + 1);
    steps_.push_back(std::move(step));
    states_.push_back(plain_);
    ++done_;
  }

  TPE image_;
  TSectionBytes objectSection_;
  std::vector<std::vector<std::uint8_t>> plain_;
  std::vector<TStep> steps_;
  std::vector<std::vector<std::vector<std::uint8_t>>> states_;  // the plain bytes after each step; [0] before any
  std::size_t done_ = 0;
};

}  // namespace tessel::test
