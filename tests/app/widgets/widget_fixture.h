#pragma once
// Helpers of the binding's tests: recorded data errors and synthetic key presses.
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <vector>

#include "app/widgets/data_error.h"

namespace toto::widgets::test {

// Messages the controls reported since the test program started.
std::vector<QString>& Errors();
// A key press and release sent straight to a widget (and its event filters).
void SendKey(QWidget* target, int key, const QString& text = QString(),
             Qt::KeyboardModifiers mods = Qt::NoModifier);
void TypeText(QWidget* target, const QString& text);

}  // namespace toto::widgets::test
