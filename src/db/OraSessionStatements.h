#pragma once
// The statements every Oracle session of the program runs right after its log-on, in order:
// case-insensitive comparison and sorting, character lengths, one date format, deferred
// constraints. Each runs as its own script, so a failing one leaves the others to run.

#include <string>
#include <vector>

namespace kestrel {

const std::vector<std::string>& OraSessionStatements();

}  // namespace kestrel
