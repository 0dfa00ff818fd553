#pragma once
// What the core asks of the window. The Qt window implements it; tests use a recording fake.

#include <string>

namespace kestrel {

enum class UiPart { StatusBar, Pb, PbDet };

class Ui {
 public:
  virtual ~Ui() = default;
  // Redraws the part from the status-bar model at once.
  virtual void Repaint(UiPart part) = 0;
  // Lets the window process all pending messages (paints, clicks, key presses) and returns.
  virtual void PumpMessages() = 0;
  // Hourglass over the whole screen while busy.
  virtual void SetBusyCursor(bool busy) = 0;
  // Modal error message box with an OK button. The window also records the text in the run log
  // as an error ("Error: " + text, counted), so a caller does not count it itself.
  virtual void ShowErrorBox(const std::string& text) = 0;
  // Asks the shell to open `file` with `parameters` (one argument, passed unquoted), not waiting
  // for it and not examining the result.
  virtual void ShellOpen(const std::string& file, const std::string& parameters) = 0;
  // Closes the window (the unattended run's final Exit).
  virtual void CloseWindow() = 0;
  // True when nobody can see the window (a platform without a screen, such as offscreen).
  virtual bool Headless() const { return false; }
};

// Hourglass for the lifetime of the guard, restored however the scope is left.
class BusyCursor {
 public:
  explicit BusyCursor(Ui& ui) : ui_(ui) { ui_.SetBusyCursor(true); }
  ~BusyCursor() { ui_.SetBusyCursor(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  Ui& ui_;
};

}  // namespace kestrel
