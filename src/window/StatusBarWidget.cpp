#include "window/StatusBarWidget.h"

#include <QHBoxLayout>
#include <algorithm>

namespace kestrel {

namespace {

QLabel* TextPanel(QWidget* parent, int width) {
  auto* l = new QLabel(parent);
  l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  l->setFixedWidth(width);
  return l;
}

void Show(QProgressBar* bar, const ProgressBar& m) {
  int max = std::max(m.Min, m.Max);
  bar->setRange(m.Min, max);
  bar->setValue(std::clamp(m.Position, m.Min, max));
}

}  // namespace

StatusBarWidget::StatusBarWidget(QWidget* parent) : QFrame(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 1, 0, 1);
  layout->setSpacing(2);
  PanelStep = TextPanel(this, 80);
  PanelObject = TextPanel(this, 100);
  PanelCount = TextPanel(this, 80);
  PanelOverall = new QWidget(this);
  PanelOverall->setFixedWidth(160);
  pb = new QProgressBar(PanelOverall);
  pb->setGeometry(0, 0, 160, 18);
  pb->setTextVisible(false);
  auto* detail = new QFrame(this);
  detail->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  PanelDetail = detail;
  pbDet = new QProgressBar(PanelDetail);
  pbDet->setGeometry(1, 1, 136, 16);
  pbDet->setTextVisible(false);
  for (QWidget* w : {static_cast<QWidget*>(PanelStep), static_cast<QWidget*>(PanelObject),
                     static_cast<QWidget*>(PanelCount), PanelOverall, PanelDetail})
    layout->addWidget(w);
  RepaintFrom(StatusBar{}, UiPart::StatusBar);
}

void StatusBarWidget::RepaintFrom(const StatusBar& m, UiPart part) {
  switch (part) {
    case UiPart::StatusBar:
      setVisible(m.Visible);
      PanelStep->setText(QString::fromStdString(m.PanelStep));
      PanelObject->setText(QString::fromStdString(m.PanelObject));
      PanelCount->setText(QString::fromStdString(m.PanelCount));
      PanelObject->setVisible(m.ObjectVisible);
      PanelCount->setVisible(m.CountVisible);
      PanelDetail->setVisible(m.DetailVisible);
      Show(pb, m.pb);
      Show(pbDet, m.pbDet);
      if (isVisible()) repaint();
      break;
    case UiPart::Pb:
      Show(pb, m.pb);
      if (pb->isVisible()) pb->repaint();
      break;
    case UiPart::PbDet:
      Show(pbDet, m.pbDet);
      if (pbDet->isVisible()) pbDet->repaint();
      break;
  }
}

}  // namespace kestrel
