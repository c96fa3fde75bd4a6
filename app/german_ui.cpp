/*
 * Makes German (Germany) the default locale, then installs Qt's German qtbase translation from
 * Qt's translations folder; the locale stays set even when that translation is missing.
 */
#include "app/german_ui.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace toto::app {

bool UseGerman(QCoreApplication& application) {
  QLocale german(QLocale::German, QLocale::Germany);
  QLocale::setDefault(german);
  auto* translator = new QTranslator(&application);
  if (!translator->load(german, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace toto::app
