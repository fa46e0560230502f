/*
 * A section window built for one section, given by its index.
 */
#pragma once

#include "SectionWindow.h"

class TfmSecBuilder : public TSectionWindow {
  Q_OBJECT

 public:
  explicit TfmSecBuilder(int sectionIndex);
};
