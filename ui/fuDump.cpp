#include "fuDump.h"

#include "WindowRegistry.h"

TfmDump::TfmDump(const QString& caption, int sectionIndex) : TChildWindow(caption), tag_(sectionIndex) {
  DumpWindows.Include(tag_);
}

// A dump leaves the registry only when it is destroyed.
TfmDump::~TfmDump() { DumpWindows.Exclude(tag_); }
