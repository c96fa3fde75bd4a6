/*
 * Builds the about window, then places it and fills in its links each time it is shown. The
 * constructor sets a fixed layout of picture, product text, two link labels and an OK button that
 * accepts. showEvent runs FormShow first, which moves the window relative to the main window and
 * asks the Links callback for the two addresses. done calls OnClose before the dialog closes.
 */
#include "app/form_copyright.h"

#include <QScreen>

#include "app/form_toto.h"
#include "app/product_picture.h"
#include "app/shell_open.h"
#include "app/ui_style.h"

namespace toto::app {
namespace {

// The linkActivated signal only fires because the label shows rich text and allows mouse access to
// links.
QLabel* LinkLabel(QWidget* parent, int top) {
  auto* label = new QLabel(parent);
  label->setGeometry(20, top, 260, 20);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(SansSerifFont(13, true));
  label->setCursor(Qt::PointingHandCursor);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  SetHint(label, "Aufruf der Homepage");
  // The shell opens the address, as the homepage panel of the main window does.
  QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { ShellOpenAddress(link); });
  return label;
}

QString Link(const QString& address) {
  // The address is HTML-escaped before it goes into both the href and the visible text, so
  // characters like & or quotes cannot break the markup.
  QString text = address.toHtmlEscaped();
  return QString("<a href=\"%1\" style=\"color:#ffffff\">%1</a>").arg(text);
}

}  // namespace

TForm_Copyright::TForm_Copyright(TForm_Toto* main) : QDialog(main), FMain(main) {
  setObjectName("Form_Copyright");
  setWindowTitle("Copyright");
  setFixedSize(300, 232);
  setFont(SansSerifFont(13));
  PaintTeal(this);

  Image_Produkt = new QLabel(this);
  Image_Produkt->setGeometry(22, 14, 256, 92);
  Image_Produkt->setPixmap(ProductPicture(QSize(256, 92)));

  Label_Produkt = new QLabel("Varnek's Quotix 7.3\n© Varnek's Software", this);
  Label_Produkt->setGeometry(20, 110, 260, 36);
  Label_Produkt->setAlignment(Qt::AlignCenter);
  Label_Produkt->setFont(SansSerifFont(13, true));
  QPalette palette = Label_Produkt->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  Label_Produkt->setPalette(palette);

  Label_Web_Portal = LinkLabel(this, 150);
  Label_Web_Partner = LinkLabel(this, 172);

  BitBtn_OK = new QPushButton("OK", this);
  BitBtn_OK->setGeometry(110, 198, 80, 26);
  BitBtn_OK->setDefault(true);
  connect(BitBtn_OK, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm_Copyright::FormShow() {
  // Beside the work area: right of the match grid while it shows, lower otherwise; on
  // a screen smaller than the main window close to its top left corner.
  QPoint origin = FMain->geometry().topLeft();
  // Without a screen, 1024×768 is assumed, which chooses the large-screen placement.
  QSize screen = FMain->screen() ? FMain->screen()->size() : QSize(1024, 768);
  if (screen.width() >= 1024 && screen.height() >= 768) {
    if (!FMain->Panel_Spielpaarungen->isHidden())
      move(origin + QPoint(710, 235));
    else
      move(origin + QPoint(605, 300));
  } else {
    move(origin + QPoint(535, 88));
  }
  QString portal, partner;
  // Without a Links callback both strings stay empty, and the two labels are cleared.
  if (Links) std::tie(portal, partner) = Links();
  // An empty address clears the label instead of showing an empty link.
  Label_Web_Portal->setText(portal.isEmpty() ? QString() : Link(portal));
  Label_Web_Partner->setText(partner.isEmpty() ? QString() : Link(partner));
}

void TForm_Copyright::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TForm_Copyright::done(int result) {
  // OnClose runs before the base class finishes closing, on both accept and reject.
  if (OnClose) OnClose();
  QDialog::done(result);
}

}  // namespace toto::app
