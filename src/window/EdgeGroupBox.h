#pragma once
// A group box whose frame is only its top edge, carrying the caption, and optionally its bottom
// edge: the wizard's pages stack such boxes from the top.

#include <QGroupBox>

namespace kestrel {

class EdgeGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  EdgeGroupBox(const QString& title, bool bottomEdge, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool bottomEdge_;
};

}  // namespace kestrel
