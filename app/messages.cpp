/*
 * Sends the program's information, yes/no and error messages to the handler given to
 * SetMessageHandler, or, while none is set, to standard message boxes titled with the application
 * name.
 */
#include "app/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace toto::app {
namespace {

// A function-local static that is built on first use; while it stays empty, each message falls
// through to a message box.
TMessageHandler& Handler() {
  static TMessageHandler handler;
  return handler;
}

}  // namespace

void SetMessageHandler(TMessageHandler handler) { Handler() = std::move(handler); }

void ShowInformation(QWidget* parent, const QString& text) {
  if (Handler()) {
    Handler()(TMessageKind::Information, text);
    return;
  }
  QMessageBox::information(parent, QApplication::applicationName(), text, QMessageBox::Ok);
}

bool AskYesNo(QWidget* parent, const QString& text) {
  // The answer is the handler's return value; without a handler it is true only when Yes is
  // pressed.
  if (Handler()) return Handler()(TMessageKind::Confirmation, text);
  return QMessageBox::question(parent, QApplication::applicationName(), text,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void ShowError(QWidget* parent, const QString& text) {
  if (Handler()) {
    Handler()(TMessageKind::Error, text);
    return;
  }
  QMessageBox::critical(parent, QApplication::applicationName(), text, QMessageBox::Ok);
}

}  // namespace toto::app
