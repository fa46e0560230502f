/*
 * Child window that points fmOH at itself; Unregister sets fmOH back to null.
 */
#include "fuOH.h"

#include "WindowRegistry.h"

TfmOH::TfmOH() : TChildWindow(QStringLiteral("Дополнительный заголовок")) { fmOH = this; }

void TfmOH::Unregister() { fmOH = nullptr; }
