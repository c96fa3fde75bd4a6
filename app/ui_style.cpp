/*
 * Holds the shared look helpers: a sans-serif font built from a fallback list of families, the
 * teal window background, and a hint used as both tool tip and status tip.
 */
#include "app/ui_style.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace toto::app {

QFont SansSerifFont(int pixelSize, bool bold) {
  QFont font;
  // The families are tried in order, and the style hint chooses any sans-serif font when none of
  // them is installed.
  font.setFamilies(QStringList{"Liberation Sans", "Arimo", "Arial", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

void PaintTeal(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, kTeal);
  widget->setPalette(palette);
  // A child widget does not fill its background by default, so without this flag the teal Window
  // colour would not be painted.
  widget->setAutoFillBackground(true);
}

void SetHint(QWidget* widget, const QString& hint) {
  widget->setToolTip(hint);
  widget->setStatusTip(hint);
}

}  // namespace toto::app
