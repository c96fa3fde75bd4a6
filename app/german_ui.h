#pragma once
// German everywhere the user looks: the locale for dates and numbers, and Qt's own
// translations of its standard buttons and dialogs ("Ja", "Nein", "Abbrechen", …).
class QCoreApplication;

namespace toto::app {

// Sets the default locale to German (Germany) and installs Qt's German translation
// when the system has it. Returns whether the translation was found.
bool UseGerman(QCoreApplication& application);

}  // namespace toto::app
