#pragma once
// How steps drive the status bar: set up at their start, periodic count updates, and the window
// kept painting wherever they loop.

#include <string>

#include "shell/Context.h"

namespace kestrel {

enum class PanelVis { Unchanged, Shown, Hidden };

// Shows `sb`, puts the step check box's caption into PanelStep and sets the visibility of
// PanelObject, PanelCount and PanelDetail.
inline void ShowStepStatus(Context& ctx, const CheckBox& step, PanelVis object, PanelVis count,
                           PanelVis detail) {
  auto apply = [](bool& visible, PanelVis v) {
    if (v != PanelVis::Unchanged) visible = (v == PanelVis::Shown);
  };
  ctx.sb.Visible = true;
  ctx.sb.PanelStep = step.Caption();
  apply(ctx.sb.ObjectVisible, object);
  apply(ctx.sb.CountVisible, count);
  apply(ctx.sb.DetailVisible, detail);
}

// The periodic update of a step that counts objects: PanelCount and `pb` show the count, then the
// status bar is repainted and the window processes pending messages.
inline void ShowCountProgress(Context& ctx, int count) {
  ctx.sb.PanelCount = std::to_string(count);
  ctx.sb.pb.Position = count;
  ctx.ui.Repaint(UiPart::StatusBar);
  ctx.ui.PumpMessages();
}

// Where a step loops (between rows, tables, statements): lets the window process pending
// messages when 100 ms of wall time have passed since it last did, so it keeps painting between
// the step's own progress points. Statements of orasScript and rows of msqQuery call it already.
inline void PumpWhenDue(Context& ctx) {
  ctx.relay.PumpWhenDue();
}

}  // namespace kestrel
