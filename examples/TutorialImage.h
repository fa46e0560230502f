// The tutorial's program (tutorial/exit7.asm) made into an executable with
// exactly the values the help's tutorial page tells the user to type, in
// the order the user types them, through the operations the workbench's
// windows use.
#pragma once

#include <string>
#include <vector>

#include "model/PEProject.h"

namespace tessel::examples {

// One value the user enters: the caption of its field (or of its check
// box) and the text that goes into it.
struct TTypedValue {
  std::string field;
  std::string text;
};

// Composes the whole image from the object file of exit7.asm and returns
// what was typed, window after window.
std::vector<TTypedValue> ComposeTutorialImage(const TCOFFView& object, TPE& image);

}  // namespace tessel::examples
