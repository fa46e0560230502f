/*
 * Gives the byte views their copy commands as actions on the view itself, which the view then
 * shows as its context menu, each action handing its format back to the view's copy callback;
 * CopyBytes writes the chosen form to the clipboard, and the two tints colour selected and
 * instruction bytes.
 */
#include "ByteSelection.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QWidget>

using namespace tessel;

TByteCopyActions AddByteCopyActions(QWidget* view, const std::function<void(TByteCopyFormat)>& copy) {
  const auto add = [view, &copy](const QString& caption, TByteCopyFormat format) {
    auto* action = new QAction(caption, view);
    // Ctrl+C fires only while this view has the focus, so several byte views in one window do not
    // compete for it.
    action->setShortcutContext(Qt::WidgetShortcut);
    // The callback is copied into the slot because the parameter is a reference that does not
    // outlive this call.
    QObject::connect(action, &QAction::triggered, view, [copy, format] { copy(format); });
    view->addAction(action);
    return action;
  };
  const TByteCopyActions actions{add(QStringLiteral("Копировать как &hex"), TByteCopyFormat::Hex),
                                 add(QStringLiteral("Копировать как массив &C"), TByteCopyFormat::CArray),
                                 add(QStringLiteral("Копировать как &текст (Windows-1251)"), TByteCopyFormat::Text)};
  actions.hex->setShortcut(QKeySequence::Copy);
  // The view's actions become its context menu, so no menu needs to be built by hand.
  view->setContextMenuPolicy(Qt::ActionsContextMenu);
  return actions;
}

void CopyBytes(std::span<const std::uint8_t> bytes, TByteCopyFormat format) {
  if (bytes.empty()) return;
  QApplication::clipboard()->setText(QString::fromStdString(ByteCopyText(bytes, format)));
}

QColor SelectionTint(const QPalette& colors) {
  QColor tint = colors.highlight().color();
  // Out of 255, so cells painted under the tint stay readable.
  tint.setAlpha(90);
  return tint;
}

QColor InstructionTint() { return {110, 200, 110, 110}; }
