#pragma once
// Writes the sample TESSARON database: a SQLite file, its rows made by a fixed pseudo-random
// sequence, so the same size gives the same bytes every time.

#include <cstdint>
#include <string>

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

}  // namespace kestrel::sample
