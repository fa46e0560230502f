// Read-only access to the bytes of a file in memory through one choke
// point: every read is clipped to the file, so no field of the file,
// however forged, can make a reader look past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "PEFormat.h"

namespace tessel {

class TFileBytes {
 public:
  explicit TFileBytes(std::span<const std::uint8_t> file) : file_(file) {}

  std::uint64_t FileSize() const { return file_.size(); }

  // The bytes from offset on, at most size of them, clipped to the file;
  // empty when offset lies at or beyond its end. Offsets and sizes are
  // 64-bit so that sums of 32-bit file fields cannot wrap.
  std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t size) const {
    if (offset >= file_.size()) return {};
    const std::uint64_t available = file_.size() - offset;
    return file_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size < available ? size : available));
  }

  // A whole record at offset, or none when it does not fit in the file.
  template <OnDiskRecord Record>
  std::optional<Record> RecordAt(std::uint64_t offset) const {
    const auto bytes = Bytes(offset, sizeof(Record));
    if (bytes.size() < sizeof(Record)) return std::nullopt;
    return RecordFrom<Record>(bytes);
  }

 private:
  std::span<const std::uint8_t> file_;
};

}  // namespace tessel
