#pragma once
// The user's input in the window tests: keys sent to a control as the keyboard sends
// them, typed texts, and an item chosen from a selection list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

#include "app/widgets/db_lookup_combo_box.h"

namespace toto::app::test {

inline void Key(QWidget* target, int key, const QString& text = QString(),
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Types each character as a key of its own.
inline void Type(QWidget* target, const QString& keys) {
  for (QChar c : keys) {
    const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                                                            : c.unicode();
    Key(target, key, QString(c));
  }
}

// Empties an edit as the user does (select all, delete) and types the keys.
inline void Retype(QLineEdit* edit, const QString& keys) {
  Key(edit, Qt::Key_A, "a", Qt::ControlModifier);
  Key(edit, Qt::Key_Delete);
  Type(edit, keys);
}

// Chooses the list item showing `text` as the user does (choose, then close the list).
inline void Choose(widgets::TDBLookupComboBox* list, const QString& text) {
  const int item = list->findText(text);
  ASSERT_GE(item, 0) << text.toStdString();
  list->showPopup();
  list->setCurrentIndex(item);
  emit list->activated(item);
  list->hidePopup();
}

}  // namespace toto::app::test
