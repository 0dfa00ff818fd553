#pragma once
// A text field with one ellipsis button at its right end.

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

namespace kestrel {

class ButtonEdit : public QWidget {
  Q_OBJECT
 public:
  explicit ButtonEdit(QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  QToolButton* button() const { return button_; }

 signals:
  void buttonClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLineEdit* edit_;
  QToolButton* button_;
};

}  // namespace kestrel
