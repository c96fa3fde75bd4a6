#pragma once
// The product picture of the main window and the about window: a betting slip with
// crosses beside the product's name, drawn at any size.
#include <QPixmap>
#include <QSize>

namespace toto::app {

QPixmap ProductPicture(QSize size);

}  // namespace toto::app
