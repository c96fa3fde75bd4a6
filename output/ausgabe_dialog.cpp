/*
 * The output dialog: a fixed-size teal window with a list of tickets and an OK button, placed by
 * Dialogposition when shown. Each key or mouse release in the list, and each showing, recomputes
 * via Reihenbereich_setzen, with exceptions turned by Geschuetzt into an information message
 * through FUmgebung. FUmgebung is the caller's environment when one is passed, otherwise the
 * dialog's own FQt_Umgebung.
 */
#include "output/ausgabe_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "output/spielschein_auswahl.h"

namespace toto::output {

// Both sides must reach 1024×768: on 1280×1024 with the game view visible a window at (0, 0) gives
// (675, 225); on 1024×600 it gives (9, 88).
QPoint Dialogposition(QPoint hauptfenster, QSize bildschirm, bool spielansicht_sichtbar) {
  if (bildschirm.width() >= 1024 && bildschirm.height() >= 768) {
    return hauptfenster + (spielansicht_sichtbar ? QPoint(675, 225) : QPoint(605, 300));
  }
  return hauptfenster + QPoint(9, 88);
}

// When umgebung is given, FUmgebung refers to it, so that object must outlive the dialog.
Ausgabe_Dialog::Ausgabe_Dialog(Ausgabe_Quelle& quelle, Ausgabe_Umgebung* umgebung,
                               QWidget* hauptfenster)
    : QDialog(hauptfenster),
      FQuelle(quelle),
      FUmgebung(umgebung ? *umgebung : FQt_Umgebung),
      FProgrammverzeichnis(QCoreApplication::applicationDirPath()) {
  setFixedSize(321, 190);
  // Together with setFixedSize, gives a thin, non-resizable frame on Windows.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  // Without autofill the teal Window colour of the palette would not paint the background.
  setAutoFillBackground(true);
  QPalette farben = palette();
  farben.setColor(QPalette::Window, QColor(0, 128, 128));  // teal
  setPalette(farben);
  QFont schrift = font();
  schrift.setBold(true);
  setFont(schrift);

  ListBox_Spielschein = new QListWidget(this);
  ListBox_Spielschein->setObjectName(QStringLiteral("ListBox_Spielschein"));
  ListBox_Spielschein->setGeometry(8, 8, 140, 174);
  // Row i is ticket i, which Gewaehlter_Spielschein relies on by returning the current row.
  for (int i = 0; i < Anzahl_Spielscheine; ++i) ListBox_Spielschein->addItem(Spielschein_Eintrag(i));
  ListBox_Spielschein->installEventFilter(this);
  // Mouse events arrive at the viewport and key events at the list itself, so both need the
  // filter.
  ListBox_Spielschein->viewport()->installEventFilter(this);
  BitBtn_OK = Knopf("BitBtn_OK", QStringLiteral("OK"), QStringLiteral("Beenden des Dialoges"),
                    QStyle::SP_DialogOkButton, {160, 154, 150, 28});
  connect(BitBtn_OK, &QPushButton::clicked, this, &QDialog::accept);
}

void Ausgabe_Dialog::showEvent(QShowEvent* event) {
  if (QWidget* haupt = parentWidget()) {
    const QScreen* bildschirm = haupt->screen() ? haupt->screen() : QGuiApplication::primaryScreen();
    // Without any screen the size is empty and Dialogposition falls back to the small-screen
    // offset.
    const QSize groesse = bildschirm ? bildschirm->size() : QSize();
    // An unset FSpielansicht counts as the game view not being visible.
    move(Dialogposition(haupt->pos(), groesse, FSpielansicht && FSpielansicht()));
  }
  // The first ticket is selected before the range is computed.
  ListBox_Spielschein->setCurrentRow(0);
  // A failure only shows a message; the dialog still opens.
  Geschuetzt([this] { Reihenbereich_setzen(); });
  QDialog::showEvent(event);
}

bool Ausgabe_Dialog::eventFilter(QObject* objekt, QEvent* event) {
  // Release rather than press: by then the list has already moved its current row in response to
  // the press.
  const bool losgelassen =
      event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease;
  // The base result is returned unchanged, so the filter only watches and never swallows events.
  const bool ergebnis = QDialog::eventFilter(objekt, event);
  if (losgelassen && (objekt == ListBox_Spielschein || objekt == ListBox_Spielschein->viewport())) {
    Geschuetzt([this] { Reihenbereich_setzen(); });
  }
  return ergebnis;
}

int Ausgabe_Dialog::Gewaehlter_Spielschein() const {
  // currentRow is -1 when nothing is selected; that counts as the first ticket.
  return std::max(0, ListBox_Spielschein->currentRow());
}

QLabel* Ausgabe_Dialog::Beschriftung(const char* name, const QString& text, const QString& hinweis,
                                     QRect lage) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QString::fromLatin1(name));
  label->setToolTip(hinweis);
  label->setGeometry(lage);
  return label;
}

QLineEdit* Ausgabe_Dialog::Eingabefeld(const char* name, const QString& hinweis, QRect lage) {
  auto* feld = new QLineEdit(this);
  feld->setObjectName(QString::fromLatin1(name));
  feld->setToolTip(hinweis);
  feld->setGeometry(lage);
  return feld;
}

QPushButton* Ausgabe_Dialog::Knopf(const char* name, const QString& text, const QString& hinweis,
                                   QStyle::StandardPixmap bild, QRect lage) {
  auto* knopf = new QPushButton(style()->standardIcon(bild), text, this);
  knopf->setObjectName(QString::fromLatin1(name));
  knopf->setToolTip(hinweis);
  // No layout is used, so the given geometry is the absolute place inside the fixed 321×190
  // dialog.
  knopf->setGeometry(lage);
  return knopf;
}

void Ausgabe_Dialog::Geschuetzt(const std::function<void()>& arbeit) {
  // Only std::exception is caught; anything else propagates to the caller.
  try {
    arbeit();
  } catch (const std::exception& fehler) {
    FUmgebung.Information(this, QString::fromUtf8(fehler.what()));  // messages are UTF-8
  }
}

}  // namespace toto::output
