#pragma once
// The status bar `sb` of the Migrate page, drawn from the core's StatusBar model. Its panels stand
// packed from the left, whatever is hidden; a panel's text that does not fit is cut with "…" and
// shown whole as the panel's tooltip.

#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include "shell/StatusBar.h"
#include "shell/Ui.h"

namespace kestrel {

class StatusBarWidget : public QFrame {
  Q_OBJECT
 public:
  explicit StatusBarWidget(QWidget* parent = nullptr);

  // Takes the part's state from the model and redraws it at once.
  void RepaintFrom(const StatusBar& model, UiPart part);

  QLabel* PanelStep;
  QLabel* PanelObject;
  QLabel* PanelCount;
  QWidget* PanelOverall;
  QWidget* PanelDetail;
  QProgressBar* pb;
  QProgressBar* pbDet;
};

}  // namespace kestrel
