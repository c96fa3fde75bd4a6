#pragma once
// Putting a slip page onto a printer or into a PDF file.
//
// A half-millimetre becomes a whole number of device pixels: the printable page width
// divided by 420 and its height divided by 594, both rounded down, so that every unit
// is the same number of pixels. On a device whose resolution is no multiple of
// 50.8 dpi the page therefore shrinks towards the top-left corner (at 600 dpi a unit is
// 11 pixels instead of 11.8, 7 % short); the slip positions stored per association
// were measured that way.
//
// The PDF is an A4 page (595 × 842 points) without margins at 2542 dpi, where one unit
// is 50 pixels, 0.4996 mm: it shows every cross within 0.25 mm of its true position on
// the sheet.
#include <QString>

#include "output/spielschein_layout.h"

class QPainter;
class QPaintDevice;
class QPrinter;

namespace toto::output {

// Pixels per half-millimetre of a device, rounded down.
struct Druckraster {
  int X_Einheit = 0;
  int Y_Einheit = 0;
  int Druck_X(int v) const { return v * X_Einheit; }
  int Druck_Y(int v) const { return v * Y_Einheit; }
};
Druckraster Druckraster_von(int seitenbreite_pixel, int seitenhoehe_pixel);
Druckraster Druckraster_von(const QPaintDevice& geraet);

// The resolution of the PDF output: the lowest at which a half-millimetre is 50 whole
// pixels of the 595-point page width.
inline constexpr int PDF_Aufloesung = 2542;

// Draws the page's crosses with an active painter on its device.
void Spielschein_zeichnen(QPainter& painter, const Spielschein_Seite& seite);

// One document of one page on the printer; false when the printer cannot be started.
bool Spielschein_drucken(QPrinter& drucker, const Spielschein_Seite& seite);

// Sets up a printer to write the PDF file `datei` (A4, PDF_Aufloesung, no margins).
void PDF_Drucker_einrichten(QPrinter& drucker, const QString& datei);

// Writes the page as a PDF file; false when the file cannot be written.
bool Spielschein_als_PDF(const Spielschein_Seite& seite, const QString& datei);

}  // namespace toto::output
