/*
 * Section header window: TSectionWindow given its section index and SecHdrWindows.
 */
#include "fuSecHdr.h"

#include "WindowRegistry.h"

TfmSecHdr::TfmSecHdr(int sectionIndex) : TSectionWindow(QStringLiteral("Заголовок "), sectionIndex, SecHdrWindows) {}
