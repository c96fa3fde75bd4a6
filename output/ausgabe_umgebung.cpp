/*
 * Implements the dialogs' user and printer interactions with Qt's standard windows: an information
 * box, a Yes/No box with German button texts, a save-file dialog limited to PDF files and a print
 * preview that draws the slip page whenever the preview asks for it. Each call is modal and
 * returns only after the user closes its window.
 */
#include "output/ausgabe_umgebung.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "output/spielschein_druck.h"

namespace toto::output {

void Qt_Ausgabe_Umgebung::Information(QWidget* fenster, const QString& text) {
  QMessageBox::information(fenster, QApplication::applicationName(), text, QMessageBox::Ok);
}

bool Qt_Ausgabe_Umgebung::Frage_Ja_Nein(QWidget* fenster, const QString& text) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                  QMessageBox::Yes | QMessageBox::No, fenster);
  // The standard buttons get German texts with accelerators, and No is the default, so pressing
  // Enter answers No.
  box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
  box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QString Qt_Ausgabe_Umgebung::PDF_Dateiname(QWidget* fenster, const QString& vorschlag) {
  return QFileDialog::getSaveFileName(fenster, QStringLiteral("Als PDF speichern"), vorschlag,
                                      QStringLiteral("PDF-Dateien (*.pdf)"));
}

bool Qt_Ausgabe_Umgebung::Drucken_mit_Vorschau(QWidget* fenster, const Spielschein_Seite& seite) {
  QPrinter drucker(QPrinter::HighResolution);
  QPrintPreviewDialog vorschau(&drucker, fenster);
  vorschau.setWindowTitle(QStringLiteral("Druckvorschau"));
  bool gestartet = true;
  // paintRequested can fire more than once, so the page is drawn again on each request; a painter
  // that cannot start on the target clears `gestartet`, and it stays false for the rest of the
  // call.
  QObject::connect(&vorschau, &QPrintPreviewDialog::paintRequested, &vorschau,
                   [&](QPrinter* ziel) {
                     QPainter painter;
                     if (!painter.begin(ziel)) {
                       gestartet = false;
                       return;
                     }
                     Spielschein_zeichnen(painter, seite);
                     painter.end();
                   });
  // The preview's own result is ignored: closing it without printing still returns true unless a
  // paint attempt failed.
  vorschau.exec();
  return gestartet;
}

}  // namespace toto::output

