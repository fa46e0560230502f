/*
 * Uses a decoded tag to decide whether the open project has the part it addresses, and builds the
 * window for that part. ItemExists answers yes for every fixed kind and checks section indices
 * against the object file's or the image's counts. MakeWindow creates the editor or view for the
 * kind and passes the index to the per-section windows.
 */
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
#include "model/coff/COFFStructure.h"
#include "ui/document/ProjectDocument.h"

using namespace tessel;
using NavigationTag::Kind;

bool ItemExists(NavigationTag::Target item, const TProjectDocument& document) {
  switch (item.kind) {
    case Kind::COFFStructure:
    case Kind::DOSStub:
    case Kind::Signature:
    case Kind::FileHeader:
    case Kind::OptionalHeader: return true;
    case Kind::Dump: return item.index < document.ObjectFile().SectionHeadersInFile();
    case Kind::SectionHeader:
    case Kind::Section: return item.index < document.Image().SectionCount();
    case Kind::None: return false;
  }
  return false;
}

TChildWindow* MakeWindow(NavigationTag::Target item, TProjectDocument& document, TDialogs& dialogs) {
  const int k = item.index;
  switch (item.kind) {
    case Kind::COFFStructure: return new TfmCOFF(document);
    case Kind::DOSStub: return new TfmDOSstub(document, dialogs);
    case Kind::Signature: return new TfmSign(document, dialogs);
    case Kind::FileHeader: return new TfmFH(document, dialogs);
    case Kind::OptionalHeader: return new TfmOH(document, dialogs);
    // The dump caption reads section k's header through ObjectSectionName. That header is valid
    // only when ItemExists has passed for k.
    case Kind::Dump: {
      const TCOFF& object = document.ObjectFile();
      const auto name = ObjectSectionName(object, *object.GetSectionHeader(k));
      return new TfmDump(document, DumpCaption(QString::fromStdString(name)), k);
    }
    case Kind::SectionHeader: return new TfmSecHdr(document, dialogs, k);
    case Kind::Section: return new TfmSecBuilder(document, dialogs, k);
    case Kind::None: break;
  }
  // Returns none for Kind::None, or for a value the switch does not list.
  return nullptr;
}
