/*
 * Pairs a line edit with a square button at its right end and forwards the button's clicks as
 * buttonClicked.
 */
#include "window/ButtonEdit.h"

namespace kestrel {

ButtonEdit::ButtonEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
  button_->setText(QStringLiteral("\u2026"));
  button_->setFocusPolicy(Qt::NoFocus);
  setFocusProxy(edit_);
  connect(button_, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
}

void ButtonEdit::resizeEvent(QResizeEvent*) {
  const int h = height();
  // The button is as wide as the widget is high, so a 313 by 21 widget gives the edit 292 pixels
  // and the button 21.
  edit_->setGeometry(0, 0, width() - h, h);
  button_->setGeometry(width() - h, 0, h, h);
}

}  // namespace kestrel
