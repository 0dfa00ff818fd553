/*
 * A label that emits clicked when the left button is released inside its own rectangle.
 */
#pragma once
// A label that reports clicks.

#include <QLabel>
#include <QMouseEvent>

namespace kestrel {

class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press dragged off the label before release emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
  }
};

}  // namespace kestrel
