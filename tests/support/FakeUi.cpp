#include "support/FakeUi.h"

namespace kestrel {

void FakeUi::Repaint(UiPart part) {
  UiEvent e(UiEvent::Kind::Repaint);
  e.part = part;
  if (sb_) e.sb = *sb_;
  events.push_back(e);
}

void FakeUi::PumpMessages() {
  UiEvent e(UiEvent::Kind::Pump);
  if (sb_) e.sb = *sb_;
  events.push_back(e);
  if (onPump) onPump();
}

void FakeUi::SetBusyCursor(bool on) {
  UiEvent e(UiEvent::Kind::Busy);
  e.busy = on;
  events.push_back(e);
  busy = on;
}

void FakeUi::ShowErrorBox(const std::string& text) {
  UiEvent e(UiEvent::Kind::ErrorBox);
  e.text = text;
  events.push_back(e);
  errorBoxes.push_back(text);
}

void FakeUi::ShellOpen(const std::string& file, const std::string& parameters) {
  UiEvent e(UiEvent::Kind::ShellOpen);
  e.text = file;
  e.parameters = parameters;
  events.push_back(e);
  shellOpens.emplace_back(file, parameters);
}

void FakeUi::CloseWindow() {
  events.push_back(UiEvent(UiEvent::Kind::CloseWindow));
  closed = true;
}

std::vector<StatusBar> FakeUi::Repaints(UiPart part) const {
  std::vector<StatusBar> out;
  for (const UiEvent& e : events)
    if (e.kind == UiEvent::Kind::Repaint && e.part == part) out.push_back(e.sb);
  return out;
}

std::vector<StatusBar> FakeUi::Pumps() const {
  std::vector<StatusBar> out;
  for (const UiEvent& e : events)
    if (e.kind == UiEvent::Kind::Pump) out.push_back(e.sb);
  return out;
}

std::vector<bool> FakeUi::BusyCalls() const {
  std::vector<bool> out;
  for (const UiEvent& e : events)
    if (e.kind == UiEvent::Kind::Busy) out.push_back(e.busy);
  return out;
}

}  // namespace kestrel
