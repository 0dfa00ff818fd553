#pragma once
// The sample TESSARON database's tables: each column as the source declares it and as the
// catalogue maps it to Oracle, the keys and foreign keys, the rows at a given size.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::sample {

// A column the source has but the catalogue has not (or the other way round) has no oraType (no
// sourceType).
struct SampleColumn {
  std::string name;
  std::string sourceType;  // as SQLite (the sample's SQL Server) declares it
  std::string oraType;     // the catalogue's ORADataType, ORASize, ORADec
  std::string oraSize;
  std::string oraDec;
  bool required = false;
};

struct SampleIndex {
  std::string name;
  std::string fields;  // comma-separated
  bool primary = false;
  bool unique = false;
};

struct SampleForeignKey {
  std::string field, refTable, refField;
  bool cascadeDelete = false;
};

struct SampleTable {
  std::string name;
  std::vector<SampleColumn> columns;
  std::vector<SampleIndex> indexes;
  std::vector<SampleForeignKey> foreignKeys;
  int64_t rows = 0;  // at the size asked for, planted rows included
};

// The rows of the sample at its default size.
inline constexpr int64_t kDefaultSampleRows = 200000;

// The tables, their row counts scaled so that all hold about `rows` rows (at least a few each).
std::vector<SampleTable> SampleTables(int64_t rows);

}  // namespace kestrel::sample
