#pragma once
// The look shared by the program's windows: the teal background, the dialog font and
// the bold grid font. Where the windows name "MS Sans Serif" a metric-compatible free
// font stands in (Liberation Sans, else any sans-serif the system has).
#include <QColor>
#include <QFont>

class QWidget;

namespace toto::app {

inline const QColor kTeal{0, 128, 128};
inline const QColor kNavy{0, 0, 128};

// "MS Sans Serif" at a pixel size, optionally bold.
QFont SansSerifFont(int pixelSize, bool bold = false);
// Gives a widget the teal background (its children that fill themselves keep theirs).
void PaintTeal(QWidget* widget);
// The hint of a control: shown as its tool tip and, through the status tip, in the
// first panel of the main window's status bar.
void SetHint(QWidget* widget, const QString& hint);

}  // namespace toto::app
