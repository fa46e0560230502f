// What the views of section bytes (the builder's grid, the dump's lines)
// share about their selection: the copy commands of the context menu, in
// the three forms of model/text/ByteCopy (Ctrl+C as hex), and its tint.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

#include "model/text/ByteCopy.h"

class QAction;
class QWidget;

struct TByteCopyActions {
  QAction* hex;
  QAction* cArray;
  QAction* text;
};

// Adds the copy commands to the context menu of view, with Ctrl+C while
// it has the focus; each hands its form to copy.
TByteCopyActions AddByteCopyActions(QWidget* view, const std::function<void(tessel::TByteCopyFormat)>& copy);

// The bytes on the clipboard as the text of format; nothing for no bytes.
void CopyBytes(std::span<const std::uint8_t> bytes, tessel::TByteCopyFormat format);

// The tint of selected bytes: the highlight, faint, so the cursor stands out among them.
QColor SelectionTint(const QPalette& colors);

// The tint of the bytes of the instruction chosen in a disassembly beside
// the bytes: green, so they are never taken for a selection beside it.
QColor InstructionTint();
