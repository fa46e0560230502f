// The tutorial's second program (tutorial/greet.c, compiled by the mingw C
// compiler) made into an executable with exactly the values the second
// chapter of the help's tutorial page tells the user to type, in the order
// the user types them.
#pragma once

#include <string>
#include <vector>

#include "TutorialImage.h"

namespace tessel::examples {

// Composes the whole image from greet.obj and returns what was typed,
// window after window.
std::vector<TTypedValue> ComposeGreetImage(const TCOFFView& object, TPE& image);

}  // namespace tessel::examples
