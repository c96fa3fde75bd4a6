/*
 * Draws the product picture into a transparent pixmap of the requested size. On the left is a
 * white slip with a red head stripe and a three-by-four grid of red boxes, some of them crossed in
 * navy. On the right are two lines of text in white and yellow. Every measure scales with the
 * height, apart from the text area's margins, so the picture keeps its shape at any size.
 */
#include "app/product_picture.h"

#include <QPainter>
#include <QPainterPath>

#include "app/ui_style.h"

namespace toto::app {

QPixmap ProductPicture(QSize size) {
  QPixmap picture(size);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = size.width(), h = size.height();

  // The slip: a white card with a red head stripe and a grid of tip boxes.
  QRectF slip(w * 0.02, h * 0.06, h * 0.70, h * 0.88);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(slip, 2, 2);
  p.fillRect(QRectF(slip.left(), slip.top(), slip.width(), slip.height() * 0.18), QColor(200, 30, 40));
  const int columns = 3, lines = 4;
  // The slip's width is cut into columns + 1 cells so that the boxes start half a cell in and
  // leave a margin. For example, with h = 40 the slip is 28 wide, each cell is 7, and the boxes
  // start at 3.5, 10.5 and 17.5 and are 4.9 wide.
  qreal cellW = slip.width() / (columns + 1), cellH = slip.height() * 0.72 / lines;
  for (int line = 0; line < lines; ++line) {
    for (int column = 0; column < columns; ++column) {
      QRectF box(slip.left() + cellW * (column + 0.5), slip.top() + slip.height() * 0.24 + cellH * line,
                 cellW * 0.7, cellH * 0.7);
      p.setPen(QPen(QColor(200, 30, 40), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(box);
      if ((line * 2 + column) % 3 == 0) {  // a cross in some boxes
        p.setPen(QPen(kNavy, 1.5));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
      }
    }
  }

  // The name beside it, white on the teal of the windows.
  QRectF text(slip.right() + w * 0.04, 0, w - slip.right() - w * 0.05, h);
  // The name's font size comes from the picture height, so the text grows and shrinks with the
  // slip.
  QFont font = SansSerifFont(static_cast<int>(h * 0.42), true);
  font.setItalic(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(text.left(), 0, text.width(), h * 0.62), Qt::AlignLeft | Qt::AlignBottom, "Quotix");
  p.setFont(SansSerifFont(static_cast<int>(h * 0.22), true));
  p.setPen(QColor(255, 220, 80));
  p.drawText(QRectF(text.left(), h * 0.62, text.width(), h * 0.36), Qt::AlignLeft | Qt::AlignTop, "Toto 7");
  return picture;
}

}  // namespace toto::app
