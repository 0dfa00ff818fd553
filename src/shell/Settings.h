#pragma once
// The window's 29 settings keys: which control each one stores, in which section, in which order.

#include "shell/Form.h"
#include "shell/IniFile.h"

namespace kestrel {

// Reads every key in order, each with the control's current value as its default, and puts the
// result into the control. A missing or unreadable file leaves every control as it is.
void LoadSettings(const IniFile& ini, Form& form);
// Writes every key in order from the controls' current values. Throws (from IniFile) at the first
// key that cannot be written; the keys before it are stored.
void SaveSettings(IniFile& ini, const Form& form);

}  // namespace kestrel
