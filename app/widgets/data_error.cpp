/*
 * Reports a data error either to a replaceable handler or in a critical message box, after turning
 * the exception text into a QString. An abort exception is dropped without any report.
 */
#include "app/widgets/data_error.h"

#include <QMessageBox>

#include "app/widgets/text_codec.h"
#include "engine/access/dataset/abort.h"

namespace toto::widgets {
namespace {
TDataErrorHandler& Handler() {
  static TDataErrorHandler handler;
  return handler;
}
}  // namespace

void SetDataErrorHandler(TDataErrorHandler handler) { Handler() = std::move(handler); }

void ReportDataError(QWidget* control, const std::exception& error) {
  // An abort reaches neither the handler nor a box.
  if (dynamic_cast<const tdb::EAbort*>(&error)) return;  // stopped on purpose, silently
  ReportDataError(control, MessageToQString(error.what()));
}

void ReportDataError(QWidget* control, const QString& message) {
  // A set handler takes the place of the message box entirely.
  if (Handler()) return Handler()(control, message);
  QMessageBox::critical(control, QString(), message);
}

}  // namespace toto::widgets
