#pragma once
// The program's modal message boxes: information with OK, confirmation with Yes and No.
// Tests replace the boxes by a handler that records the text and gives the answer.
#include <QString>
#include <functional>

class QWidget;

namespace toto::app {

enum class TMessageKind { Information, Confirmation, Error };

// Returns true for OK/Yes, false for No.
using TMessageHandler = std::function<bool(TMessageKind kind, const QString& text)>;
void SetMessageHandler(TMessageHandler handler);  // nullptr: the real message boxes

void ShowInformation(QWidget* parent, const QString& text);
bool AskYesNo(QWidget* parent, const QString& text);
void ShowError(QWidget* parent, const QString& text);

}  // namespace toto::app
