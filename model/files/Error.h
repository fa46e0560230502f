// The one error type of the program: a message for the user, in UTF-8.
#pragma once

#include <stdexcept>
#include <string>

namespace tessel {

class TesselError : public std::runtime_error {
 public:
  explicit TesselError(const std::string& message) : std::runtime_error(message) {}
};

// The texts of the run-time errors the file routines raise.
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";
inline constexpr const char* kOutOfMemory = "Out of memory";

TesselError CannotOpenFile(const std::string& path);    // "Cannot open file %s"
TesselError CannotCreateFile(const std::string& path);  // "Cannot create file %s"

}  // namespace tessel
