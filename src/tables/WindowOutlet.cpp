#include "tables/WindowOutlet.h"

#include <string>

#include "shell/Context.h"
#include "shell/Progress.h"

namespace kestrel {

void WindowOutlet::Log(const std::function<void(RunLog& log, bool& scriptOK)>& write) {
  write(ctx_.FLog, ctx_.FScriptOK);
}

void WindowOutlet::TableRows(int count) {
  ctx_.sb.pbDet.Reset(0, count);
}

void WindowOutlet::RowProgress(int rows) {
  ctx_.sb.PanelCount = std::to_string(rows);
  ctx_.sb.pbDet.Position = rows;
  ctx_.ui.Repaint(UiPart::StatusBar);
  ctx_.ui.PumpMessages();
}

void WindowOutlet::Pump() {
  PumpWhenDue(ctx_);
}

}  // namespace kestrel
