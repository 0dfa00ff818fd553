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
  int size = 0;       // VarChar2, Char: characters or bytes (see `characters`); Raw: bytes
  int precision = 0;  // Number: decimal digits; Float: binary digits
  int scale = 0;      // Number
  bool characters = true;  // VarChar2, Char: declared with the CHAR qualifier, else bytes
};

// How long a name Oracle takes, from the database's COMPATIBLE setting: 128 bytes from 12.2, 30
// before (tables, columns, keys and indexes alike).
struct NameLimit {
  static constexpr int kBefore122 = 30;
  static constexpr int kFrom122 = 128;
  int bytes = kFrom122;  // a longer name is refused with ORA-00972
  // False when COMPATIBLE could not be read: names over 30 bytes are then warned about, not refused.
  bool known = false;
  bool Warns(const std::string& name) const { return !known && name.size() > kBefore122; }
};
// The limit for a COMPATIBLE value ("19.0.0", "11.2.0.4"); unknown for none or an unreadable one.
NameLimit NameLimitFor(const std::optional<std::string>& compatible);
// The warning given for a name a server before 12.2 would refuse, while COMPATIBLE is not known.
inline constexpr const char* kLongNameWarning = "ORA-00972: identifier is too long (on a server before 12.2)";

struct TableShape {
  std::string name;  // as the snapshot writes it
  std::vector<OracleColumn> columns;
  // Oracle's error for the whole CREATE TABLE ("ORA-00902: invalid datatype"), and the column
  // that causes it ("" for the table's name).
  std::optional<std::string> refusal;
  std::string refusedColumn;
  // The table's and its columns' names a server before 12.2 would refuse (NameLimit::Warns).
  std::vector<std::string> longNames;
  // The column named `name` (ASCII case ignored), or null.
  const OracleColumn* Find(const std::string& name) const;
};

// One row of MigrateTableStructures.vtd, as Create Tables reads it.
struct StructureRow {
  std::string fieldName, dataType, size, dec, defaultValue;
};

// The table Create Tables builds from its rows (in ZapSt order): every clause made with
// ColumnClause and judged as Oracle judges it. A size without a qualifier counts bytes, as any
// SYS session makes it.
TableShape ShapeOfTable(const std::string& table, const std::vector<StructureRow>& rows, const NameLimit& names);

// Why Oracle refuses `name` unquoted as a table (`table`) or column name, as its error text; nothing
// when it takes it.
std::optional<std::string> IdentifierRefusal(const std::string& name, bool table, const NameLimit& names);

}  // namespace kestrel
