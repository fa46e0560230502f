#include "fuDOSstub.h"

#include "WindowRegistry.h"

TfmDOSstub::TfmDOSstub() : TChildWindow(QStringLiteral("DOS-заглушка")) { fmDOSstub = this; }

void TfmDOSstub::Unregister() { fmDOSstub = nullptr; }
