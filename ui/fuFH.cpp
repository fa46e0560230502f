/*
 * Sets fmFH to this window while it lives; Unregister clears it.
 */
#include "fuFH.h"

#include "WindowRegistry.h"

TfmFH::TfmFH() : TChildWindow(QStringLiteral("Файловый заголовок")) { fmFH = this; }

void TfmFH::Unregister() { fmFH = nullptr; }
