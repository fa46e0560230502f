// A window of section bytes that the find looks through: it has a cursor
// on a byte of its section and moves it to a place found.
#pragma once

#include <cstdint>

class TSearchableWindow {
 public:
  virtual ~TSearchableWindow() = default;
  // The byte the cursor is on, where a search starts from.
  virtual std::uint64_t CursorOffset() const = 0;
  // Moves the cursor to a byte and brings it into view.
  virtual void ShowByte(std::uint64_t offset) = 0;
};
