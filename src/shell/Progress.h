#pragma once
// The one helper through which steps set up the status bar at their start.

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

}  // namespace kestrel
