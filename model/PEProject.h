// The core of the workbench: the image, the object-file reader, validation,
// the project file and the executable writer, and the workspace state.
#pragma once

#include "BuildSteps.h"
#include "ByteSearch.h"
#include "COFF.h"
#include "COFFStructure.h"
#include "Cp1251.h"
#include "Disassembly.h"
#include "Error.h"
#include "FileReplace.h"
#include "Findings.h"
#include "LoaderCheck.h"
#include "OperandNames.h"
#include "PEFormat.h"
#include "PEImage.h"
#include "Progress.h"
#include "ProjectFile.h"
#include "SectionDump.h"
#include "SectionOps.h"
#include "Streams.h"
#include "VersionInfo.h"
#include "Workspace.h"
