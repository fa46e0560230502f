/*
 * Packs the build version into a fixed record, two 16-bit parts per field, and prints such a
 * record back as text.
 */
#include "VersionInfo.h"

#include "BuildVersion.h"

namespace tessel {

TFixedFileInfo ProgramVersionRecord() {
  TFixedFileInfo info;
  // Major 1 and minor 2 give 0x00010002; VersionText splits it back with >> 16 and & 0xFFFF.
  info.FileVersionMS = (TESSEL_VERSION_MAJOR << 16) | TESSEL_VERSION_MINOR;
  info.FileVersionLS = (TESSEL_VERSION_PATCH << 16) | TESSEL_VERSION_TWEAK;
  info.FileFlagsMask = 0x3F;
  info.FileFlags = 0;
  return info;
}

std::string VersionText(const TFixedFileInfo& record) {
  std::string text = "Версия " + std::to_string(record.FileVersionMS >> 16) + "." +
                     std::to_string(record.FileVersionMS & 0xFFFF) + "." + std::to_string(record.FileVersionLS >> 16) +
                     "." + std::to_string(record.FileVersionLS & 0xFFFF);
  // "Beta" is added only when the flag is both set and covered by the mask.
  if ((record.FileFlags & record.FileFlagsMask & VS_FF_PRERELEASE) != 0) text += " Beta";
  return text;
}

}  // namespace tessel
