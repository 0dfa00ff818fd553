#pragma once
// The Ui the steps talk to: passes every call on to the window's Ui, and after each repaint and
// pump tells an observer (the console progress) and honours a requested stop. Repaints and pumps
// are the steps' progress points, so they are row and object boundaries. It also keeps the window
// painting where a step loops without a progress point of its own (PumpWhenDue).

#include <chrono>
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
    lastPump_ = clock();
    started_ = true;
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

  // At most this much wall time passes between two pumps where the steps call PumpWhenDue.
  static constexpr std::chrono::milliseconds kPumpInterval{100};
  // PumpMessages when kPumpInterval has passed since the last pump; the first call only starts
  // the count.
  void PumpWhenDue() {
    const auto now = clock();
    if (!started_) {
      started_ = true;
      lastPump_ = now;
    } else if (now - lastPump_ >= kPumpInterval) {
      PumpMessages();
    }
  }
  // The clock PumpWhenDue reads; tests hold it still or move it on.
  std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;

 private:
  void Drawn(bool pumped) {
    if (OnDrawn) OnDrawn(pumped);
    stop_.Check();
  }
  Ui& window_;
  const StopRequest& stop_;
  std::chrono::steady_clock::time_point lastPump_{};
  bool started_ = false;
};

}  // namespace kestrel
