/*
 * Implements the output tests' helpers: fixed tip rows, the crosses of a PDF read back through
 * pdftotext, and one QApplication on the offscreen platform registered as a global test
 * environment.
 */
#include "tests/output/ausgabe_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>

#include "tests/support/offscreen_application.h"

namespace toto::output::test {

int Tipp_von(int reihe, int spiel) {
  static constexpr int kTipps[] = {1, 0, 2};
  // Row 1, game 1 gives index 2 and tip 2; row 1, game 2 gives index 0 and tip 1.
  return kTipps[(reihe + spiel) % 3];
}

std::vector<Gespeicherte_Reihe> Reihen_erzeugen(int n, int spiele, bool zusatzspiel) {
  std::vector<Gespeicherte_Reihe> reihen;
  for (int r = 1; r <= n; ++r) {
    Gespeicherte_Reihe reihe;
    reihe.Reihe = r;
    for (int g = 1; g <= spiele; ++g) reihe.Tipp_Spiel[g - 1] = static_cast<std::int16_t>(Tipp_von(r, g));
    // The extra game takes its tip as if it were game 15.
    if (zusatzspiel) reihe.Zusatzspiel = static_cast<std::int16_t>(Tipp_von(r, 15));
    reihen.push_back(reihe);
  }
  return reihen;
}

std::vector<Gelesene_Marke> Marken_lesen(const QString& pdf, int aufloesung) {
  const QString html = pdf + QStringLiteral(".html");
  // pdftotext -bbox writes the words with their boxes as HTML into a file beside the PDF.
  const int status = QProcess::execute(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-bbox"), pdf, html});
  EXPECT_EQ(status, 0) << "pdftotext failed on " << pdf.toStdString();
  QFile datei(html);
  if (!datei.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(datei.readAll());
  static const QRegularExpression wort(
      QStringLiteral(R"re(<word xMin="(-?[\d.]+)" yMin="(-?[\d.]+)" xMax="[-\d.]+" yMax="[-\d.]+">([^<]*)</word>)re"));
  std::vector<Gelesene_Marke> marken;
  // PDF coordinates are points of 1/72 inch, so at 300 pixels per inch one point is about 4.17
  // pixels.
  const double pixel_je_punkt = aufloesung / 72.0;
  for (const QRegularExpressionMatch& m : wort.globalMatch(text)) {
    // Only the left and top coordinates are kept, and any word other than x is reported as a
    // failure.
    EXPECT_EQ(m.captured(3), QStringLiteral("x")) << "unexpected text on the slip";
    marken.push_back({m.captured(1).toDouble() * pixel_je_punkt, m.captured(2).toDouble() * pixel_je_punkt});
  }
  return marken;
}

// One QApplication on the offscreen platform for all tests of the program.
[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new toto::test::TOffscreenApplication);
}  // namespace toto::output::test
