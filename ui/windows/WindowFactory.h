// The one table of the windows the navigation panel's items address: which
// items exist, and the window made for each, over the document it shows
// and the dialogs it may need.
// The main window adds, wires and shows them.
#pragma once

#include "NavigationTag.h"

class TChildWindow;
class TDialogs;
class TProjectDocument;

// Whether an item addresses a part the open project has: every fixed
// item, and the sections the object file or the image has.
bool ItemExists(NavigationTag::Target item, const TProjectDocument& document);

// A new window for an item that exists; an editor tells the user of an
// Apply that failed through dialogs.
TChildWindow* MakeWindow(NavigationTag::Target item, TProjectDocument& document, TDialogs& dialogs);
