// The tutorial's third program (tutorial/tally.c, compiled by the mingw C
// compiler with -O2) made into an executable with exactly the values the
// third chapter of the help's tutorial tells the user to type, in the
// order the user types them.
#pragma once

#include <string>
#include <vector>

#include "TutorialImage.h"

namespace tessel::examples {

// Composes the whole image from tally.obj and returns what was typed,
// window after window.
std::vector<TTypedValue> ComposeTallyImage(const TCOFFView& object, TPE& image);

}  // namespace tessel::examples
