#pragma once
// FakeUi: the window's Ui for tests. Records every call in order; a Repaint or PumpMessages
// records a copy of the status-bar model as it was at that moment (Watch() tells it which).
//
//   ui.onPump = [&] { ctx.form.cbMigrateTablesCopyRows.SetChecked(false); };  // a click mid-step
//   EXPECT_EQ(ui.Repaints(UiPart::StatusBar).back().PanelCount, "655");
//   EXPECT_EQ(ui.errorBoxes, std::vector<std::string>{"Napaka: ..."});

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/StatusBar.h"
#include "shell/Ui.h"

namespace kestrel {

struct UiEvent {
  enum class Kind { Repaint, Pump, Busy, ErrorBox, ShellOpen, CloseWindow };
  explicit UiEvent(Kind k) : kind(k) {}
  Kind kind;
  UiPart part = UiPart::StatusBar;  // Repaint
  StatusBar sb;                     // Repaint, Pump: the model at that moment
  bool busy = false;                // Busy
  std::string text;                 // ErrorBox: the text; ShellOpen: the file
  std::string parameters;           // ShellOpen
};

class FakeUi : public Ui {
 public:
  // The status bar whose state each Repaint and PumpMessages records.
  void Watch(const StatusBar* sb) { sb_ = sb; }

  void Repaint(UiPart part) override;
  void PumpMessages() override;
  void SetBusyCursor(bool busy) override;
  void ShowErrorBox(const std::string& text) override;
  void ShellOpen(const std::string& file, const std::string& parameters) override;
  void CloseWindow() override;
  bool Headless() const override { return headless; }

  // Nobody sees this window (as on the offscreen platform).
  bool headless = false;
  // Runs inside every PumpMessages, after it was recorded: the place for a test's "user click".
  std::function<void()> onPump;

  std::vector<UiEvent> events;
  std::vector<std::string> errorBoxes;
  std::vector<std::pair<std::string, std::string>> shellOpens;
  bool busy = false;  // the cursor now
  bool closed = false;

  // The status bar at each Repaint of `part`, in order.
  std::vector<StatusBar> Repaints(UiPart part) const;
  // The status bar at each PumpMessages, in order.
  std::vector<StatusBar> Pumps() const;
  // The busy-cursor calls in order (true, false, ...).
  std::vector<bool> BusyCalls() const;

 private:
  const StatusBar* sb_ = nullptr;
};

}  // namespace kestrel
