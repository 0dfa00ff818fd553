/*
 * Builds the status bar as one row of fixed-width panels: three sunken text labels, the overall
 * progress bar and a framed detail progress bar. A trailing stretch keeps them packed to the left.
 * RepaintFrom copies one part of the StatusBar model into the widgets: either the whole bar with
 * its visibility and texts, or just one of the two progress bars. It repaints at once rather than
 * waiting for the event loop to paint.
 */
#include "window/StatusBarWidget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <algorithm>
#include <string>

namespace kestrel {

namespace {

QLabel* TextPanel(QWidget* parent, int width) {
  auto* l = new QLabel(parent);
  l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  l->setFixedWidth(width);
  return l;
}

// The text as far as it fits the panel, cut with "…"; the whole text as tooltip when cut.
void SetPanelText(QLabel* panel, const std::string& text) {
  const QString full = QString::fromStdString(text);
  const QFontMetrics metrics = panel->fontMetrics();
  // The label indents its text by half an "x" on each side within its frame.
  const int room = panel->contentsRect().width() - metrics.horizontalAdvance(QLatin1Char('x'));
  const QString shown = metrics.elidedText(full, Qt::ElideRight, room);
  panel->setText(shown);
  // elidedText returns the text unchanged when it fits, and the tooltip is then cleared.
  panel->setToolTip(shown == full ? QString() : full);
}

void Show(QProgressBar* bar, const ProgressBar& m) {
  // A model whose Max is below Min yields an empty range at Min rather than a reversed one, and
  // Position is held inside the range; for example, Min 0, Max -5 and Position 3 show the range
  // 0..0 at value 0.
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
  // The overall bar fills its plain 160-pixel holder, while the detail bar sits 1 pixel inside the
  // sunken frame of its 140-pixel holder.
  pb->setGeometry(0, 0, 160, 18);
  pb->setTextVisible(false);
  auto* detail = new QFrame(this);
  detail->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  detail->setFixedWidth(140);
  PanelDetail = detail;
  pbDet = new QProgressBar(PanelDetail);
  pbDet->setGeometry(1, 1, 136, 16);
  pbDet->setTextVisible(false);
  for (QWidget* w : {static_cast<QWidget*>(PanelStep), static_cast<QWidget*>(PanelObject),
                     static_cast<QWidget*>(PanelCount), PanelOverall, PanelDetail})
    layout->addWidget(w);
  // The room the hidden panels leave goes to the right end, not between the shown ones.
  layout->addStretch(1);
  // Starts from a default model so that every panel has a defined state before the core first
  // repaints.
  RepaintFrom(StatusBar{}, UiPart::StatusBar);
}

void StatusBarWidget::RepaintFrom(const StatusBar& m, UiPart part) {
  switch (part) {
    case UiPart::StatusBar:
      setVisible(m.Visible);
      SetPanelText(PanelStep, m.PanelStep);
      SetPanelText(PanelObject, m.PanelObject);
      SetPanelText(PanelCount, m.PanelCount);
      PanelObject->setVisible(m.ObjectVisible);
      PanelCount->setVisible(m.CountVisible);
      PanelDetail->setVisible(m.DetailVisible);
      Show(pb, m.pb);
      Show(pbDet, m.pbDet);
      // repaint draws at once, which matters when the caller holds the thread and no paint event
      // would be handled.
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
