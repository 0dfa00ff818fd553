#pragma once
// The Oracle table that Create Tables would create from the table-structure snapshot, read the
// way Oracle's parser reads the statement: each column's kind, size, precision and scale, or the
// reason Oracle refuses the whole CREATE TABLE.

#include <optional>
#include <string>
#include <vector>

namespace kestrel {

struct OracleColumn {
  enum class Kind { VarChar2, Char, Raw, Number, Float, Date, Timestamp, Clob, Blob };
  std::string name;  // as Oracle names it: upper case
  Kind kind = Kind::VarChar2;
  int size = 0;       // VarChar2, Char: characters (the session's length semantics); Raw: bytes
  int precision = 0;  // Number
  int scale = 0;      // Number
};

struct TableShape {
  std::string name;  // as the snapshot writes it
  std::vector<OracleColumn> columns;
  // Oracle's error for the whole CREATE TABLE ("ORA-00902: invalid datatype"), and the column
  // that causes it ("" for the table's name).
  std::optional<std::string> refusal;
  std::string refusedColumn;
  // The column named `name` (ASCII case ignored), or null.
  const OracleColumn* Find(const std::string& name) const;
};

// One row of MigrateTableStructures.vtd, as Create Tables reads it.
struct StructureRow {
  std::string fieldName, dataType, size, dec, defaultValue;
};

// The table Create Tables builds from its rows (in ZapSt order): every clause made with
// ColumnClause and judged as Oracle judges it. The session creates texts with character length
// semantics.
TableShape ShapeOfTable(const std::string& table, const std::vector<StructureRow>& rows);

// Why Oracle refuses `name` unquoted as a table (`table`) or column name, as its error text; nothing
// when it takes it.
std::optional<std::string> IdentifierRefusal(const std::string& name, bool table);

}  // namespace kestrel
