#pragma once
// The order of values used by in-memory table indexes.

#include "db/Value.h"

namespace kestrel {

// <0, 0, >0. NULL first; numbers (integers, decimals, floats) numerically, decimals exactly;
// texts byte by byte (unsigned); dates, booleans and bytes by their values; values of different
// kinds that are not both numbers by kind.
int CompareValues(const Variant& a, const Variant& b);

}  // namespace kestrel
