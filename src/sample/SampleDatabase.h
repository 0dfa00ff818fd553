#pragma once
// Writes the sample TESSARON database: a SQLite file, its rows made by a fixed pseudo-random
// sequence, so the same size gives the same bytes every time.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sample/SampleSchema.h"

namespace kestrel::sample {

// What the sample plants for the pre-flight check to find, one entry per kind (the value too long
// in three rows), named as the check report names them.
inline constexpr const char* kPlantedProblems[] = {
    "tHE_SetSubj.acName2: a value too long",    "tHE_MoveItem.anQty: too many digits",
    "tHE_Move.adDateValid: an invalid date",    "tHE_SetColour: a duplicate key under BINARY_CI",
    "tHE_MoveItem: orphan rows of no tHE_Move", "tHE_SetSize: a blank key",
    "tHE_MoveItem.anRebate: a rounded number",  "tRX_User: a user name Oracle refuses",
};

// Writes the database with about `rows` rows to `path` (replacing it whole); throws
// std::runtime_error naming the file and SQLite's reason.
void WriteSampleDatabase(const std::string& path, int64_t rows);

// A value as the sample database stores it: NULL, a whole number, a floating-point number, a text
// (dates as "yyyy-mm-dd hh:mm:ss[.fraction]", decimals as their digits) or bytes.
struct SampleBytes {
  std::string bytes;
};
using SampleValue = std::variant<std::monostate, int64_t, double, std::string, SampleBytes>;

// A table beside the sample's own with its rows as they stand: in each row a value for each
// column the source has, in order.
struct AddedTable {
  SampleTable table;
  std::vector<std::vector<SampleValue>> rows;
};

// Creates the tables in the sample database at `path` and writes their rows; throws
// std::runtime_error naming the file and SQLite's reason (a table the database has already, a row
// of the wrong width).
void AddToSampleDatabase(const std::string& path, const std::vector<AddedTable>& tables);

}  // namespace kestrel::sample
