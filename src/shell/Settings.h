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
// Writes every key in order from the controls' current values, in one rewrite of the file.
// Throws (from IniFile) when the file cannot be written; it is then unchanged.
void SaveSettings(IniFile& ini, const Form& form);

// One key as SaveSettings writes it; a boolean as "1" or "0".
using SettingValue = IniEntry;
// Every key in write order with the controls' current values: a copy that another thread may
// write when the window's thread cannot.
std::vector<SettingValue> SettingValues(const Form& form);
// Writes the values in order, in one rewrite of the file; throws (from IniFile) when it cannot.
void SaveSettings(IniFile& ini, const std::vector<SettingValue>& values);

// The sections the program reads: the window's four, then the extra ones ([SQLServer], [Oracle],
// [Catalogue], [Derivation]).
const std::vector<std::string>& KnownSections();

// Every check-box key present in the file whose value is not an integer (after the reader's
// trimming), as "section, key, value" in key order: the window would read it as unchecked, which
// an unattended run must not guess at. Any integer reads as the window reads it, non-zero checked.
std::vector<SettingValue> UnclearStepBoxes(const IniFile& ini);

}  // namespace kestrel
