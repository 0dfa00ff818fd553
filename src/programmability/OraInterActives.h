#pragma once

#include <string>

namespace kestrel {

class Context;

inline constexpr const char* kSqlInterActivesSnapshot = "MigrateSQLInterActives.vtd";

// The lookup of one interactive SQL step by key and position. Both values go in as they stand
// (catalogue data, not user input); there is no blank before "and".
std::string InterActiveLookupQuery(const std::string& kljuc, const std::string& poz);

// ORA InterActives: writes the Oracle texts of MigrateSQLInterActives.vtd into tRX_SQLiStep in one
// transaction: the row of the same key and position is updated when exactly one exists, a new row
// is inserted otherwise. A row Oracle rejects is logged and cancelled. Any other error throws and
// leaves the transaction open (the Done box and the status bar stay as they are).
void OraInterActivesStep(Context& ctx);

}  // namespace kestrel
