// The face of every byte column: the windows were drawn for Courier New.
#pragma once

#include <QFont>

// Courier New, or the system's fixed-pitch face where it has none; the
// caller sets the size its layout was drawn for.
QFont FixedPitchFont();
