#pragma once
// A check box that shows an outcome (Done, Open): the program sets it, the user cannot.

#include <QCheckBox>

namespace kestrel {

class ReadOnlyCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  ReadOnlyCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  bool hitButton(const QPoint&) const override { return false; }
};

}  // namespace kestrel
