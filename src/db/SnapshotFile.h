#pragma once
// Snapshot files (".vtd"): one table (column definitions and rows in order) as versioned JSON.
//
//   {"format":"kestrel-snapshot","version":1,
//    "columns":[{"name":"TableName","type":"String","size":30,"precision":0,"scale":0},...],
//    "rows":[
//     ["tRX_User",12,null,{"t":"dec","v":"1.50"}],
//     ...]}
//
// A value is written by its own kind: null; an integer as a JSON integer; a text that is valid
// UTF-8 as a JSON string, any other text as {"t":"text","b64":...}; {"t":"dec","v":"<text>"};
// {"t":"float","v":"<shortest exact text>"}; {"t":"date","v":[y,m,d,h,n,s,ns]};
// {"t":"bool","v":true}; {"t":"bytes","b64":...}. So every value reads back byte-exact.

#include <string>
#include <vector>

#include "db/Driver.h"

namespace kestrel {

inline constexpr int kSnapshotVersion = 1;

struct SnapshotTable {
  std::vector<ColumnInfo> columns;
  std::vector<Row> rows;
};

// The file text of a table.
std::string SnapshotToText(const std::vector<ColumnInfo>& columns, const std::vector<Row>& rows);
// Writes the file whole or not at all; throws std::runtime_error naming the file.
void WriteSnapshotFile(const std::string& path, const std::vector<ColumnInfo>& columns,
                       const std::vector<Row>& rows);
// Reads a file. Throws std::runtime_error: "Cannot open file \"<path>\". <reason>" when it cannot
// be read; "Snapshot file \"<path>\" <what is wrong>" when it is empty, not a snapshot file,
// truncated, of another version or malformed (never quoting the file's bytes).
SnapshotTable ReadSnapshotFile(const std::string& path);
// Parses a file text; `name` goes into the messages.
SnapshotTable SnapshotFromText(const std::string& text, const std::string& name);

}  // namespace kestrel
