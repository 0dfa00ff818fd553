#pragma once
// The window's 29 settings keys: which control each one stores, in which section, in which order.

#include <string>
#include <vector>

#include "shell/Form.h"
#include "shell/IniFile.h"

namespace kestrel {

// Reads every key in order, each with the control's current value as its default, and puts the
// result into the control. A missing or unreadable file leaves every control as it is.
void LoadSettings(const IniFile& ini, Form& form);
// Writes every key in order from the controls' current values. Throws (from IniFile) at the first
// key that cannot be written; the keys before it are stored.
void SaveSettings(IniFile& ini, const Form& form);

// One key as SaveSettings writes it.
struct SettingValue {
  std::string section;
  std::string key;
  std::string value;  // a boolean as "1" or "0"
};
// Every key in write order with the controls' current values: a copy that another thread may
// write when the window's thread cannot.
std::vector<SettingValue> SettingValues(const Form& form);
// Writes the values in order; throws (from IniFile) at the first key that cannot be written.
void SaveSettings(IniFile& ini, const std::vector<SettingValue>& values);

}  // namespace kestrel
