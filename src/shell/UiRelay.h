#pragma once
// The Ui the steps talk to: passes every call on to the window's Ui, and after each repaint and
// pump tells an observer (the console progress) and honours a requested stop. Repaints and pumps
// are the steps' progress points, so they are row and object boundaries.

#include <functional>

#include "shell/RunStop.h"
#include "shell/Ui.h"

namespace kestrel {

class UiRelay : public Ui {
 public:
  UiRelay(Ui& window, const StopRequest& stop) : window_(window), stop_(stop) {}

  void Repaint(UiPart part) override {
    window_.Repaint(part);
    Drawn(false);
  }
  void PumpMessages() override {
    window_.PumpMessages();
    Drawn(true);
  }
  void SetBusyCursor(bool busy) override { window_.SetBusyCursor(busy); }
  void ShowErrorBox(const std::string& text) override { window_.ShowErrorBox(text); }
  void ShellOpen(const std::string& file, const std::string& parameters) override {
    window_.ShellOpen(file, parameters);
  }
  void CloseWindow() override { window_.CloseWindow(); }
  bool Headless() const override { return window_.Headless(); }

  // After every Repaint (pumped == false) and PumpMessages (pumped == true).
  std::function<void(bool pumped)> OnDrawn;

 private:
  void Drawn(bool pumped) {
    if (OnDrawn) OnDrawn(pumped);
    stop_.Check();
  }
  Ui& window_;
  const StopRequest& stop_;
};

}  // namespace kestrel
