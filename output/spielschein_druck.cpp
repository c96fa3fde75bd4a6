/*
 * Draws a slip page as one "x" at each mark's position and sends it to a printer or a PDF file.
 * Positions are in half-millimetres of an A4 page; Druckraster_von turns the device's pixel size
 * into a factor per axis, which Spielschein_zeichnen applies through Druck_X and Druck_Y. PDF
 * output sets up a full-page A4 printer without margins at PDF_Aufloesung, so the factors come
 * from that page.
 */
#include "output/spielschein_druck.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace toto::output {
namespace {

constexpr int kSeitenbreite = 420;  // half-millimetres of an A4 page
constexpr int kSeitenhoehe = 594;
constexpr int kStandard_Schriftgroesse = 10;  // points, when none is configured
constexpr int kGroesste_Schriftgroesse = 200;

// A fixed font that prints a clear cross.
QFont Markenschrift(int punkte) {
  QFont schrift(QStringLiteral("DejaVu Sans Mono"));
  schrift.setStyleHint(QFont::TypeWriter);
  // A size of 0 or less uses 10 points; sizes above 200 are capped at 200.
  schrift.setPointSize(punkte > 0 ? std::min(punkte, kGroesste_Schriftgroesse)
                                  : kStandard_Schriftgroesse);
  return schrift;
}

}  // namespace

Druckraster Druckraster_von(int seitenbreite_pixel, int seitenhoehe_pixel) {
  // Integer division: a 4960 × 7016 pixel page gives factors 11 and 11, and a device narrower than
  // 420 pixels gives a horizontal factor of 0.
  return {seitenbreite_pixel / kSeitenbreite, seitenhoehe_pixel / kSeitenhoehe};
}

Druckraster Druckraster_von(const QPaintDevice& geraet) {
  return Druckraster_von(geraet.width(), geraet.height());
}

void Spielschein_zeichnen(QPainter& painter, const Spielschein_Seite& seite) {
  const Druckraster raster = Druckraster_von(*painter.device());
  const QFont schrift = Markenschrift(seite.Schriftgroesse);
  painter.setFont(schrift);
  painter.setPen(Qt::black);
  // The text is placed by its top-left corner, so the baseline lies one ascent lower.
  const qreal oberlaenge = QFontMetricsF(schrift, painter.device()).ascent();
  for (const Marke& m : seite.Marken) {
    painter.drawText(QPointF(raster.Druck_X(m.X), raster.Druck_Y(m.Y) + oberlaenge),
                     QStringLiteral("x"));
  }
}

bool Spielschein_drucken(QPrinter& drucker, const Spielschein_Seite& seite) {
  QPainter painter;
  // False when the painter cannot start on the printer; otherwise end() reports whether the output
  // was completed.
  if (!painter.begin(&drucker)) return false;
  Spielschein_zeichnen(painter, seite);
  return painter.end();
}

void PDF_Drucker_einrichten(QPrinter& drucker, const QString& datei) {
  drucker.setOutputFormat(QPrinter::PdfFormat);
  drucker.setOutputFileName(datei);
  drucker.setResolution(PDF_Aufloesung);
  // Full-page mode with zero margins makes the device's size the whole A4 sheet, and that is the
  // area Druckraster_von divides.
  drucker.setFullPage(true);
  drucker.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0)));
}

bool Spielschein_als_PDF(const Spielschein_Seite& seite, const QString& datei) {
  QPrinter drucker(QPrinter::HighResolution);
  PDF_Drucker_einrichten(drucker, datei);
  return Spielschein_drucken(drucker, seite);
}

}  // namespace toto::output
