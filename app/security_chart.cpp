/*
 * Draws the security course per rank. Lesen fills FReihen and one curve per rank from Quelle, and
 * only when Veraltet has marked the data stale. Reihen, Kurven, Legende and paintEvent all call
 * Lesen first, so whichever comes first pays for the read. paintEvent lays out the title, the axes
 * with their labels, the curves, the dashed marker and a legend to the right, all in widget
 * pixels.
 */
#include "app/security_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/ui_style.h"

namespace toto::app {
namespace {

// Line colours of ranks 1 … 7, told apart on the light plot.
const QColor kRangfarbe[7] = {QColor(0, 0, 160),   QColor(0, 130, 0),   QColor(220, 110, 0), QColor(190, 0, 40),
                              QColor(120, 0, 150), QColor(110, 70, 20), QColor(90, 90, 90)};

// A step of 1, 2 or 5 times a power of ten that cuts 1 … last into at most `hoechstens`
// parts.
int Teilung(int last, int hoechstens) {
  // The loop tries 1, 2, 5, 10, 20, 50 and so on, and takes the first step that gives fewer than
  // hoechstens parts. For example, last = 23 and hoechstens = 6: 23/1 and 23/2 are too many, and
  // 23/5 = 4 is fewer, so the step is 5. With last = 0 the step is 1.
  for (int zehner = 1;; zehner *= 10)
    for (int faktor : {1, 2, 5})
      if (last / (faktor * zehner) < hoechstens) return faktor * zehner;
}

// The value is truncated, not rounded: 57.9 becomes "57 %".
QString Prozent(double wert) { return QString::number(static_cast<int>(wert)) + " %"; }

}  // namespace

TSicherheitsdiagramm::TSicherheitsdiagramm(QWidget* parent) : QWidget(parent) {
  // The widget is marked opaque because paintEvent fills its whole rectangle before drawing.
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetHint(this, "Verlauf der Sicherheit je Rang über die Reihen bis zur selektierten Reihe");
}

void TSicherheitsdiagramm::Veraltet() {
  FVeraltet = true;
  update();
}

void TSicherheitsdiagramm::SetMarkierung(int reihe) {
  if (reihe == FMarkierung) return;
  FMarkierung = reihe;
  update();
}

// Old data is cleared before Quelle is checked, so a chart without a source shows nothing. Only
// ranks 1 to 7 are kept, matching the seven colours, and the points keep the order Quelle gives.
void TSicherheitsdiagramm::Lesen() {
  if (!FVeraltet) return;
  FVeraltet = false;
  FReihen = 0;
  FKurven.clear();
  if (!Quelle) return;
  const TVerlauf verlauf = Quelle();
  FReihen = verlauf.Reihen;
  for (const auto& punkt : verlauf.Punkte)
    if (punkt.Rang >= 1 && punkt.Rang <= 7) FKurven[punkt.Rang].emplace_back(punkt.Reihe, punkt.Sicherheit);
}

int TSicherheitsdiagramm::Reihen() {
  Lesen();
  return FReihen;
}

const std::map<int, TSicherheitsdiagramm::TKurve>& TSicherheitsdiagramm::Kurven() {
  Lesen();
  return FKurven;
}

QString TSicherheitsdiagramm::Legende(int rang) {
  Lesen();
  QString text = QString("Rang %1.").arg(rang);
  auto kurve = FKurven.find(rang);
  // Without a marked row, or for a rank with no curve, the caption has no value.
  if (FMarkierung < 1 || kurve == FKurven.end()) return text;
  // The row is looked up by exact match. A rank with no point at the marked row shows no value.
  for (const auto& [reihe, sicherheit] : kurve->second)
    if (reihe == FMarkierung) return text + ": " + Prozent(sicherheit);
  return text;
}

void TSicherheitsdiagramm::paintEvent(QPaintEvent*) {
  Lesen();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The frame is shrunk by one pixel, so its right and bottom lines fall inside the widget.
  const QRect rahmen = rect().adjusted(0, 0, -1, -1);
  p.fillRect(rect(), QColor(250, 250, 245));
  p.setPen(QColor(80, 80, 80));
  p.drawRect(rahmen);

  const QFont schrift = SansSerifFont(11);
  const QFontMetrics masse(schrift);
  p.setFont(SansSerifFont(12, true));
  p.setPen(Qt::black);
  p.drawText(QRect(0, 3, width(), 16), Qt::AlignHCenter | Qt::AlignVCenter, "Sicherheit je Rang");

  // Plot area: the y labels and their caption left, the x labels and "Reihe" below, the
  // legend right.
  const int legende_breite = masse.horizontalAdvance("Rang 7.: 100 %") + 24;
  // The left 52 pixels hold the y labels and their rotated caption. The top 24 hold the title. The
  // bottom 36 hold the x labels and "Reihe". The legend's width and an 8-pixel gap come off the
  // right.
  const QRect flaeche(52, 24, width() - 52 - legende_breite - 8, height() - 24 - 36);

  p.setFont(schrift);
  p.setPen(QColor(60, 60, 60));
  for (int prozent = 0; prozent <= 100; prozent += 25) {
    // Integer arithmetic: with a plot height of 200, the 25 % line lies 50 pixels above the
    // bottom.
    const int y = flaeche.bottom() - flaeche.height() * prozent / 100;
    p.setPen(QColor(220, 220, 215));
    p.drawLine(flaeche.left(), y, flaeche.right(), y);
    p.setPen(QColor(60, 60, 60));
    p.drawText(QRect(flaeche.left() - 34, y - 8, 30, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(prozent));
  }
  // The rotation is saved and restored, so the later text is drawn upright again.
  p.save();
  p.translate(12, flaeche.center().y());
  p.rotate(-90);
  p.drawText(QRect(-60, -8, 120, 16), Qt::AlignCenter, "Sicherheit %");
  p.restore();
  p.drawText(QRect(flaeche.left(), flaeche.bottom() + 18, flaeche.width(), 16), Qt::AlignHCenter, "Reihe");
  p.setPen(QColor(80, 80, 80));
  p.drawLine(flaeche.bottomLeft(), flaeche.bottomRight());
  p.drawLine(flaeche.bottomLeft(), flaeche.topLeft());

  // Without rows or curves, only the axes and this note are drawn.
  if (FReihen < 1 || FKurven.empty()) {
    p.setPen(QColor(90, 90, 90));
    p.drawText(flaeche, Qt::AlignCenter, "Keine berechneten Reihen");
    return;
  }

  // Row 1 sits at the left edge, the last stored row at the right one.
  const auto x_von = [&](int reihe) {
    // A single row sits in the middle, which also avoids dividing by FReihen - 1 = 0.
    if (FReihen == 1) return double(flaeche.left() + flaeche.width() / 2);
    // For example, with FReihen = 11 and a plot width of 200, row 6 lies 100 pixels from the left
    // edge.
    return flaeche.left() + double(flaeche.width()) * (reihe - 1) / (FReihen - 1);
  };
  const auto y_von = [&](double prozent) { return flaeche.bottom() - flaeche.height() * prozent / 100.0; };

  const int schritt = Teilung(FReihen, 6);
  // Row 1 is always labelled, then the multiples of the step. With 23 rows and a step of 5 the
  // labels are 1, 5, 10, 15 and 20. With a step of 1 they are every row.
  for (int reihe = 1; reihe <= FReihen; reihe = (reihe == 1 && schritt > 1) ? schritt : reihe + schritt) {
    const int x = static_cast<int>(std::lround(x_von(reihe)));
    p.setPen(QColor(80, 80, 80));
    p.drawLine(x, flaeche.bottom(), x, flaeche.bottom() + 3);
    p.drawText(QRect(x - 25, flaeche.bottom() + 3, 50, 14), Qt::AlignHCenter | Qt::AlignTop, QString::number(reihe));
  }

  for (const auto& [rang, kurve] : FKurven) {
    // rang - 1 is a valid colour index because Lesen kept only ranks 1 to 7.
    QPen stift(kRangfarbe[rang - 1], 2);
    p.setPen(stift);
    // A path of one point would draw nothing, so a single value is shown as a filled dot.
    if (kurve.size() == 1) {
      p.setBrush(kRangfarbe[rang - 1]);
      p.drawEllipse(QPointF(x_von(kurve[0].first), y_von(kurve[0].second)), 3, 3);
      p.setBrush(Qt::NoBrush);
      continue;
    }
    QPainterPath linie;
    linie.moveTo(x_von(kurve[0].first), y_von(kurve[0].second));
    for (std::size_t i = 1; i < kurve.size(); ++i) linie.lineTo(x_von(kurve[i].first), y_von(kurve[i].second));
    p.drawPath(linie);
  }

  // The marker is drawn only for a row inside 1 … FReihen. A larger selection gets no dashed line.
  if (FMarkierung >= 1 && FMarkierung <= FReihen) {
    QPen strich(Qt::black, 1, Qt::DashLine);
    p.setPen(strich);
    const double x = x_von(FMarkierung);
    p.drawLine(QPointF(x, flaeche.top()), QPointF(x, flaeche.bottom()));
  }

  // The legend: one line per rank with its colour.
  int y = flaeche.top();
  // The legend starts 10 pixels right of the plot, in the space kept by legende_breite.
  const int links = flaeche.right() + 10;
  for (const auto& [rang, kurve] : FKurven) {
    p.setPen(QPen(kRangfarbe[rang - 1], 3));
    p.drawLine(links, y + 8, links + 12, y + 8);
    p.setPen(Qt::black);
    // Legende calls Lesen again, but the data is no longer stale, so Quelle is not read twice.
    p.drawText(QRect(links + 16, y, legende_breite - 16, 16), Qt::AlignLeft | Qt::AlignVCenter, Legende(rang));
    y += 18;
  }
  p.setFont(schrift);
  // Below the rank lines, the legend names the row its values refer to.
  if (FMarkierung >= 1 && FMarkierung <= FReihen) {
    p.setPen(QColor(60, 60, 60));
    p.drawText(QRect(links, y + 2, legende_breite, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QString("bis Reihe %1").arg(FMarkierung));
  }
}

}  // namespace toto::app
