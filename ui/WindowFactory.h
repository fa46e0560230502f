// The windows the navigation panel's tags address: each is opened on
// demand, or shown again when it is open already.
#pragma once

class QMdiSubWindow;

// Opens (or shows) the window a tag addresses; the window, or none for a
// tag that addresses nothing.
QMdiSubWindow* OpenWindowOfTag(int tag);
