#include "fuCOFF.h"

#include "WindowRegistry.h"

TfmCOFF::TfmCOFF() : TChildWindow(QStringLiteral("Структура COFF-файла")) { fmCOFF = this; }

void TfmCOFF::Unregister() { fmCOFF = nullptr; }
