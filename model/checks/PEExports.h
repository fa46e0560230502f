// What a 32-bit x86 PE library exports: the names of its export name
// table and the ordinals its export address table fills. Read from the
// library's file bytes, every read clipped to them, for the load check to
// bind an image's imports as the loader would.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessel {

// Whether the bytes are a 32-bit x86 PE image (MZ header, PE signature,
// Machine 014Ch, optional header magic 010Bh): what a loader looking for a
// library of a 32-bit program takes, and passes over when not.
bool IsX86Image(std::span<const std::uint8_t> file);

class TPEExports {
 public:
  // Reads the export table of an image that IsX86Image accepts; an image
  // without one exports nothing. Fails with a TesselError that says which
  // table or name lies outside the file, or has no end inside it. Work and
  // memory are bounded by the file's size, whatever its counts say.
  explicit TPEExports(std::span<const std::uint8_t> file);

  // Names are the file's bytes, as the loader compares them.
  bool HasName(const std::string& name) const;
  bool HasOrdinal(std::uint32_t ordinal) const;
  // In the order of the export name table.
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;
  std::vector<std::string> sortedNames_;
  std::uint32_t ordinalBase_ = 0;
  std::vector<bool> hasAddress_;  // by ordinal - ordinalBase_
};

}  // namespace tessel
