#include "fuSign.h"

#include "WindowRegistry.h"

TfmSign::TfmSign() : TChildWindow(QStringLiteral("Сигнатура PE-файла")) { fmSign = this; }

void TfmSign::Unregister() { fmSign = nullptr; }
