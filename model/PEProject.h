// The core of the workbench: the image, the object-file reader, validation,
// the project file and the executable writer, and the workspace state.
#pragma once

#include "model/checks/LoaderCheck.h"
#include "model/coff/COFF.h"
#include "model/coff/COFFStructure.h"
#include "model/coff/SectionDump.h"
#include "model/disassembly/Disassembly.h"
#include "model/disassembly/OperandNames.h"
#include "model/files/Error.h"
#include "model/files/FileReplace.h"
#include "model/files/Progress.h"
#include "model/files/Streams.h"
#include "model/format/PEFormat.h"
#include "model/image/Findings.h"
#include "model/image/PEImage.h"
#include "model/image/SectionOps.h"
#include "model/project/BuildSteps.h"
#include "model/project/ProjectFile.h"
#include "model/project/VersionInfo.h"
#include "model/project/Workspace.h"
#include "model/search/ByteSearch.h"
#include "model/text/Cp1251.h"
