// The bytes of an open file as they were when the snapshot was taken,
// whatever other programs do to the file afterwards: nothing they write or
// cut off reaches the bytes, and reading them never faults.
//
// Small files are read into memory of their own at once: that costs under
// a millisecond and never makes another program wait. For a big one, where
// the system grants a read lease (the user's own files on local file
// systems) the file is mapped, which costs neither time nor memory up
// front: another program that opens the file for writing or truncates it
// waits until the mapping has been replaced, at the same address, by a
// private copy of itself. Elsewhere the bytes are read into memory of
// their own at once. The replacement runs in a handler of SIGIO, which
// this module installs for the whole process.
#pragma once

#include <cstdint>
#include <span>

#include "Progress.h"

namespace tessel {

class TFileStream;

class TFileSnapshot {
 public:
  // file must stay open as long as the snapshot lives. Fails with "Out of
  // memory" when a copy cannot be had.
  TFileSnapshot(TFileStream& file, const TProgress& progress);
  ~TFileSnapshot();
  TFileSnapshot(const TFileSnapshot&) = delete;
  TFileSnapshot& operator=(const TFileSnapshot&) = delete;

  std::span<const std::uint8_t> Bytes() const { return {view_, size_}; }

 private:
  bool MapUnderLease(TFileStream& file);
  void Copy(TFileStream& file, const TProgress& progress);

  int guard_ = -1;  // its entry in the table of leased mappings; -1 for a copy
  std::uint8_t* view_ = nullptr;
  std::size_t mapped_ = 0;  // length of the mapping at view_
  std::size_t size_ = 0;    // bytes of the file in it
};

}  // namespace tessel
