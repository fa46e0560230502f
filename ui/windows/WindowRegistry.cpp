#include "WindowRegistry.h"

#include "ui/bases/ChildWindow.h"
#include "ui/views/fuCOFF.h"
#include "ui/editors/fuDOSstub.h"
#include "ui/views/fuDump.h"
#include "ui/editors/fuFH.h"
#include "ui/editors/fuOH.h"
#include "ui/editors/fuSecHdr.h"
#include "ui/builder/fuSection.h"
#include "ui/editors/fuSign.h"

using NavigationTag::Kind;
using NavigationTag::Target;

TChildWindow* TWindowRegistry::Find(Target item) const {
  for (auto* window : All<TChildWindow>())
    if (window->Item() == item) return window;
  return nullptr;
}

TfmCOFF* TWindowRegistry::fmCOFF() const { return qobject_cast<TfmCOFF*>(Find({Kind::COFFStructure})); }
TfmDOSstub* TWindowRegistry::fmDOSstub() const { return qobject_cast<TfmDOSstub*>(Find({Kind::DOSStub})); }
TfmSign* TWindowRegistry::fmSign() const { return qobject_cast<TfmSign*>(Find({Kind::Signature})); }
TfmFH* TWindowRegistry::fmFH() const { return qobject_cast<TfmFH*>(Find({Kind::FileHeader})); }
TfmOH* TWindowRegistry::fmOH() const { return qobject_cast<TfmOH*>(Find({Kind::OptionalHeader})); }
TfmDump* TWindowRegistry::DumpWindow(int section) const { return qobject_cast<TfmDump*>(Find({Kind::Dump, section})); }

TfmSecHdr* TWindowRegistry::SecHdrWindow(int section) const {
  return qobject_cast<TfmSecHdr*>(Find({Kind::SectionHeader, section}));
}

TfmSecBuilder* TWindowRegistry::SecBuilderWindow(int section) const {
  return qobject_cast<TfmSecBuilder*>(Find({Kind::Section, section}));
}
