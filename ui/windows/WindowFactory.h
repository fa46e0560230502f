// The windows the navigation panel's items address, made on demand; the
// main window adds, wires and shows them.
#pragma once

#include "NavigationTag.h"

class TChildWindow;

// Whether an item addresses a part the open project has: every fixed
// item, and the sections the object file or the image has.
bool ItemExists(NavigationTag::Target item);

// A new window for an item that exists.
TChildWindow* MakeWindow(NavigationTag::Target item);
