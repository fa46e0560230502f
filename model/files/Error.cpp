/*
 * Turns errno values into Russian phrases for the user. Builds the TesselError messages the file
 * routines raise when opening, creating or writing a file, plus the text for a file changed while
 * it was being read.
 */
#include "Error.h"

#include <cerrno>
#include <cstring>

namespace tessel {

// Codes that mean the same thing to the user share one phrase. Any other code shows its number
// followed by strerror's text in parentheses.
std::string SystemCause(int error) {
  switch (error) {
    case ENOSPC: return "на диске нет места";
    case EDQUOT: return "исчерпана дисковая квота пользователя";
    case EFBIG: return "файл больше, чем система позволяет этой программе";
    case EACCES:
    case EPERM: return "нет прав доступа";
    case EROFS: return "файловая система только для чтения";
    case ETXTBSY: return "файл выполняется как программа";
    case EBUSY:
    case EWOULDBLOCK: return "файл занят другой программой";
    case ENOENT: return "нет такого файла или папки";
    case ENOTDIR: return "часть пути не является папкой";
    case EISDIR: return "это папка";
    case ELOOP: return "слишком много символьных ссылок подряд";
    case ENAMETOOLONG: return "слишком длинное имя";
    case EIO: return "ошибка ввода-вывода на устройстве";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    default: return "ошибка системы " + std::to_string(error) + " (" + std::strerror(error) + ")";
  }
}

TesselError CannotOpenFile(const std::string& path, const std::string& cause) {
  return TesselError("Cannot open file " + path + ": " + cause);
}

TesselError CannotCreateFile(const std::string& path, const std::string& cause) {
  return TesselError("Cannot create file " + path + ": " + cause);
}

TesselError StreamWriteError(const std::string& path, int error) {
  // The cause is derived from the errno value, so callers pass errno rather than a phrase.
  return TesselError(std::string(kStreamWriteError) + ": " + path + ": " + SystemCause(error));
}

// Returns the text alone, not a TesselError.
std::string ChangedWhileReadingMessage(const std::string& path) {
  return "Файл " + path + " изменён другой программой во время чтения";
}

}  // namespace tessel
