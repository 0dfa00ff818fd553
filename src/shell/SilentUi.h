#pragma once
// The Ui of a run without a window: nothing to paint, nobody to ask.

#include "shell/Ui.h"

namespace kestrel {

class SilentUi : public Ui {
 public:
  void Repaint(UiPart) override {}
  void PumpMessages() override {}
  void SetBusyCursor(bool) override {}
  void ShowErrorBox(const std::string&) override {}
  void ShellOpen(const std::string&, const std::string&) override {}
  void CloseWindow() override {}
  bool Headless() const override { return true; }
};

}  // namespace kestrel
