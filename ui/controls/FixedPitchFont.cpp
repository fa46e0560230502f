/*
 * Asks for Courier New, with a monospace hint as fallback.
 */
#include "FixedPitchFont.h"

QFont FixedPitchFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  return font;
}
