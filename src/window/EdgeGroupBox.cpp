/*
 * Paints a group box as etched lines only, replacing the whole QGroupBox frame. The top line is
 * broken around the caption, and a bottom line is drawn when bottomEdge_ is set. Each line is a
 * dark stroke with a light one just below it.
 */
#include "window/EdgeGroupBox.h"

#include <QPainter>

namespace kestrel {

EdgeGroupBox::EdgeGroupBox(const QString& title, bool bottomEdge, QWidget* parent)
    : QGroupBox(title, parent), bottomEdge_(bottomEdge) {}

void EdgeGroupBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFontMetrics fm = fontMetrics();
  const int textLeft = 8;
  const int textWidth = fm.horizontalAdvance(title());
  const int y = fm.height() / 2;
  auto etched = [&](int x1, int x2, int yy) {
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(x1, yy, x2, yy);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(x1, yy + 1, x2, yy + 1);
  };
  // The top line runs at half the text height, stopping 3 pixels before the caption at x 8 and
  // resuming 3 pixels after it.
  etched(0, textLeft - 3, y);
  etched(textLeft + textWidth + 3, width() - 1, y);
  // The bottom line sits 2 pixels above the lower edge so its light stroke still lies inside the
  // widget.
  if (bottomEdge_) etched(0, width() - 1, height() - 2);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(textLeft, 0, textWidth, fm.height(), Qt::AlignLeft | Qt::AlignTop, title());
}

}  // namespace kestrel
