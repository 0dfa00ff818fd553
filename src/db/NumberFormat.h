#pragma once
// Display formats of numeric fields.

#include <string>

#include "db/Value.h"

namespace kestrel {

// Formats a number by a display format made of "#", "0", "," and ".": the count of "0"/"#" after
// "." gives the decimals ("0" kept, "#" dropped when zero), a "," before the "." separates
// thousands with ",". Rounds half away from zero on the decimal text, so decimals stay exact.
// Values that are no number come back as AsString().
std::string FormatNumber(const Variant& value, const std::string& format);

}  // namespace kestrel
