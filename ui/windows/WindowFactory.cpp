#include "WindowFactory.h"

#include "ui/bases/SectionWindow.h"
#include "ui/views/fuCOFF.h"
#include "ui/editors/fuDOSstub.h"
#include "ui/views/fuDump.h"
#include "ui/editors/fuFH.h"
#include "ui/editors/fuOH.h"
#include "ui/editors/fuSecHdr.h"
#include "ui/builder/fuSection.h"
#include "ui/editors/fuSign.h"
#include "model/Workspace.h"

using namespace tessel;
using NavigationTag::Kind;

bool ItemExists(NavigationTag::Target item) {
  switch (item.kind) {
    case Kind::COFFStructure:
    case Kind::DOSStub:
    case Kind::Signature:
    case Kind::FileHeader:
    case Kind::OptionalHeader: return true;
    case Kind::Dump: return item.index < Workspace().COFFFile()->SectionHeadersInFile();
    case Kind::SectionHeader:
    case Kind::Section: return item.index < Workspace().PEImage()->SectionCount();
    case Kind::None: return false;
  }
  return false;
}

TChildWindow* MakeWindow(NavigationTag::Target item) {
  const int k = item.index;
  switch (item.kind) {
    case Kind::COFFStructure: return new TfmCOFF();
    case Kind::DOSStub: return new TfmDOSstub();
    case Kind::Signature: return new TfmSign();
    case Kind::FileHeader: return new TfmFH();
    case Kind::OptionalHeader: return new TfmOH();
    case Kind::Dump: {
      const auto name = SectionNameToStr(Workspace().COFFFile()->GetSectionHeader(k)->Name);
      return new TfmDump(DumpCaption(QString::fromStdString(name)), k);
    }
    case Kind::SectionHeader: return new TfmSecHdr(k);
    case Kind::Section: return new TfmSecBuilder(k);
    case Kind::None: break;
  }
  return nullptr;
}
