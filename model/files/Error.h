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
// Why a FIFO, a device or a socket is neither read nor written as a file.
inline constexpr const char* kNotARegularFile = "это не обычный файл, а особый (канал, устройство или сокет)";

// Why a call of the system failed, in Russian, from its errno value: what
// a message about a file says after its name.
std::string SystemCause(int error);

// "Cannot open file %s: <cause>"
TesselError CannotOpenFile(const std::string& path, const std::string& cause);
// "Cannot create file %s: <cause>"
TesselError CannotCreateFile(const std::string& path, const std::string& cause);
// "Stream write error: <path>: <cause>"
TesselError StreamWriteError(const std::string& path, int error);
// "Файл <path> изменён другой программой во время чтения"
std::string ChangedWhileReadingMessage(const std::string& path);

}  // namespace tessel
