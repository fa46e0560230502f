/*
 * A section window built for one section, given by its index.
 */
#pragma once

#include "SectionWindow.h"

class TfmSecHdr : public TSectionWindow {
  Q_OBJECT

 public:
  explicit TfmSecHdr(int sectionIndex);
};
