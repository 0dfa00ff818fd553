#pragma once
// Oracle NUMBER values in their documented variable-length form (external type SQLT_VNU: a
// length byte, the exponent byte, up to 20 base-100 mantissa bytes), converted to and from exact
// decimal text without the session's NLS settings and without a double.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "db/oci/OciDeclarations.h"

namespace kestrel::oci {

inline constexpr size_t kVarnumSize = 22;
using Varnum = std::array<ub1, kVarnumSize>;

// Plain decimal text of a SQLT_VNU value: optional "-", digits, optional "." and digits, no
// exponent, no superfluous zeros ("0", "-0.5", "123.45"). Throws std::runtime_error for a
// malformed value or Oracle's infinities.
std::string VarnumToText(const ub1* varnum);

// SQLT_VNU form of decimal text (optional sign, digits, optional "." and digits, optional
// exponent "e" or "E"). Empty when the text is no number or needs more than 20 base-100 digits
// or lies outside NUMBER's range.
// A magnitude below NUMBER's range becomes zero, as Oracle stores it.
std::optional<Varnum> TextToVarnum(std::string_view text);

// Whether the text is a number of 1e126 or more in magnitude (Oracle's "ORA-01426: numeric overflow").
bool NumberOverflows(std::string_view text);

}  // namespace kestrel::oci
