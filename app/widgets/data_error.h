#pragma once
// How the data-aware controls report a refused operation (a value that does not fit
// its field, a post the dataset refuses): Qt's event loop must not see exceptions, so
// the controls catch them and hand the message to one handler. Without a handler set,
// a modal message box shows it. EAbort (a handler stopped the operation) is not
// reported.
#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace toto::widgets {

using TDataErrorHandler = std::function<void(QWidget* control, const QString& message)>;
void SetDataErrorHandler(TDataErrorHandler handler);
void ReportDataError(QWidget* control, const std::exception& error);
// A refusal the control itself decided on (a value outside its range).
void ReportDataError(QWidget* control, const QString& message);

// Runs an operation of a control on its dataset; a failure is reported and gives false.
template <class F>
bool GuardDataOperation(QWidget* control, F&& operation) {
  try {
    operation();
    return true;
  } catch (const std::exception& e) {
    ReportDataError(control, e);
    return false;
  }
}

}  // namespace toto::widgets
