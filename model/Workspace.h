// The state of the one open project, shared by every window.
#pragma once

#include <memory>
#include <string>

#include "COFF.h"
#include "PEImage.h"

namespace tessel {

inline constexpr const char* ApplicationTitle = "Tessel";
// The name of a project that was never saved.
inline constexpr const char* UntitledProjectName = "Unknown.llp";

inline std::unique_ptr<TPE> PEImage;
inline std::unique_ptr<TCOFF> COFFFile;
inline std::string ProjectFileName;
inline bool NoProject = true;
inline bool Modified = false;
inline bool Untitled = false;

}  // namespace tessel
