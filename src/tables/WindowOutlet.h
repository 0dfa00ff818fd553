#pragma once
// The outlet of a copy on the step's own session: it reports straight to the window.

#include <functional>

#include "tables/CopyTable.h"

namespace kestrel {

class Context;

// The run log and FScriptOK of the window, its status bar for the table's rows; pumps messages
// when due. For the window's thread only.
class WindowOutlet : public CopyOutlet {
 public:
  explicit WindowOutlet(Context& ctx) : ctx_(ctx) {}
  void Log(const std::function<void(RunLog& log, bool& scriptOK)>& write) override;
  void TableRows(int count) override;
  void RowProgress(int rows) override;
  void Pump() override;

 private:
  Context& ctx_;
};

}  // namespace kestrel
