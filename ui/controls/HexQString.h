// The hexadecimal text of model/text/HexText.h as the text of a widget or a model.
#pragma once

#include <QString>
#include <cstdint>

#include "model/text/HexText.h"

inline QString HexQString(std::uint32_t value, int digits) {
  return QString::fromStdString(tessel::HexText(value, digits));
}
