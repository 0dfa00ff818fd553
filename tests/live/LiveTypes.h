#pragma once
// Every SQL Server type the migration meets, with a value at an edge of its range, its Oracle
// column as the catalogue describes it, and the value expected on both sides (Plain form).

#include <string>
#include <vector>

#include "db/Driver.h"

namespace kestrel::live {

struct LiveType {
  const char* column;
  const char* sqlServerType;
  const char* literal;  // T-SQL expression of the value in row 1
  const char* oraType;  // the catalogue's ORADataType, ORASize, ORADec
  const char* oraSize;
  const char* oraDec;
  std::string expected;      // Plain() of the value, read from either server
  bool approximate = false;  // a float: compared as a double
};

// The columns; the first, anId, numbers the rows. Row 1 holds the values, row 2 NULL everywhere
// but anId and acMemo, which holds the 10 MB memo there.
const std::vector<LiveType>& LiveTypes();

inline constexpr const char* kLiveTable = "tKestrelLive";

// Creates kLiveTable on SQL Server (dropping an older one) and fills its two rows.
void MakeSqlServerTable(Connection& sqlServer);

// True when `actual` (Plain form) is what `type` expects.
bool Matches(const LiveType& type, const std::string& actual);

}  // namespace kestrel::live
