// The program's version record, compiled in from the build, and the text
// the About box makes of a record.
#pragma once

#include <cstdint>
#include <string>

namespace tessel {

// The fixed part of a version record: the file version as most and least
// significant halves, and the file flags with the mask of valid flags.
struct TFixedFileInfo {
  std::uint32_t FileVersionMS = 0;
  std::uint32_t FileVersionLS = 0;
  std::uint32_t FileFlagsMask = 0;
  std::uint32_t FileFlags = 0;
};

inline constexpr std::uint32_t VS_FF_PRERELEASE = 2;

// The record of this build.
TFixedFileInfo ProgramVersionRecord();

// "Версия " and the four file version numbers of a record, with " Beta"
// when its valid flags mark a pre-release.
std::string VersionText(const TFixedFileInfo& record);

}  // namespace tessel
