// The declared Oracle types of the stand-in's tables, held as Oracle holds them: a CREATE TABLE is
// rewritten for SQLite (NUMBER columns keep their values exactly, as integers or decimal text,
// never as doubles) and given triggers that pass every written value through ORA_STORE, which
// checks it against its column and stores Oracle's form of it or fails the statement with
// Oracle's error.

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>

#include "StandinCalendar.h"
#include "StandinColumnType.h"
#include "StandinNumber.h"
#include "StandinObjects.h"

namespace standin {

namespace {

// Every rule made since the library loaded; ORA_STORE finds its rule by index.
std::vector<ColumnRule>& Rules() {
  static std::vector<ColumnRule> rules;
  return rules;
}

// The names of the CHAR and NCHAR columns of the rules, found again when the rules change.
struct FixedTextNames {
  std::set<std::string> names;
  size_t rules = SIZE_MAX;  // of Rules() when found; SIZE_MAX: to be found
};
FixedTextNames& FixedTextCache() {
  static FixedTextNames cache;
  return cache;
}
const std::set<std::string>& FixedTextColumns() {
  FixedTextNames& cache = FixedTextCache();
  if (cache.rules != Rules().size()) {
    cache.names.clear();
    for (const ColumnRule& r : Rules())
      if (r.kind == ColumnRule::Kind::FixedText) cache.names.insert(Upper(r.column));
    cache.rules = Rules().size();
  }
  return cache.names;
}

std::string Qualified(const ColumnRule& r) {
  return fmt::format("\"{}\".\"{}\".\"{}\"", TableOwner(r.table), PlainTableName(r.table), r.column);
}

struct Failure {
  std::string message;  // "ORA-nnnnn: ..."
};

// ---- Numbers: exact rationals, never a double. ----

// The value as its NUMBER or FLOAT column holds it (Oracle Database SQL Language Reference, "Data
// Types", NUMBER Data Type and FLOAT Data Type).
void StoreNumber(sqlite3_context* ctx, sqlite3_value* v, const ColumnRule& r) {
  // The common case without arithmetic: a whole number needs no rounding to a scale of 0 or more,
  // and every int64 fits 19 digits.
  if (sqlite3_value_type(v) == SQLITE_INTEGER && (r.hasScale ? r.scale >= 0 : r.precision == 0)) {
    const int64_t whole = sqlite3_value_int64(v);
    if (r.precision > 0 && r.precision - r.scale <= 18) {
      int64_t limit = 1;
      for (int i = 0; i < r.precision - r.scale; ++i) limit *= 10;
      if (whole >= limit || whole <= -limit)
        throw Failure{"ORA-01438: value larger than specified precision allowed for this column"};
    }
    return sqlite3_result_int64(ctx, whole);
  }
  std::optional<Rational> n = SqliteNumber(v);
  if (!n)
    throw Failure{sqlite3_value_type(v) == SQLITE_FLOAT ? "ORA-01426: numeric overflow" : "ORA-01722: invalid number"};
  if (HoldAsNumber(*n) == NumberRange::Overflow) throw Failure{"ORA-01426: numeric overflow"};
  if (r.hasScale) {
    *n = RoundToScale(*n, r.scale);
    if (r.precision > 0 && abs(*n) >= PowerOfTen(r.precision - r.scale))
      throw Failure{"ORA-01438: value larger than specified precision allowed for this column"};
  } else if (r.precision > 0) {
    // FLOAT(b): the decimal digits of its binary precision.
    *n = RoundToDigits(*n, r.precision);
    if (HoldAsNumber(*n) == NumberRange::Overflow) throw Failure{"ORA-01426: numeric overflow"};
  }
  if (const auto whole = WholeInt64(*n)) return sqlite3_result_int64(ctx, *whole);
  const std::string text = NumberText(*n);
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// ---- Text: length in the column's semantics, Oracle's byte limits, CHAR padding. ----
// SQL Language Reference, "Data Types", CHAR and VARCHAR2 Data Types: a value longer than its
// column is refused (ORA-12899), a CHAR value is blank-padded to its length; 2000 and 4000 bytes at
// most.

void StoreText(sqlite3_context* ctx, sqlite3_value* v, const ColumnRule& r) {
  std::string text(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
  const size_t bytes = text.size();
  const size_t length = r.charSemantics ? Utf8Length(text) : bytes;
  const auto tooLarge = [&](size_t actual, int maximum) {
    return Failure{fmt::format("ORA-12899: value too large for column {} (actual: {}, maximum: {})",
                               Qualified(r), actual, maximum)};
  };
  if (length > static_cast<size_t>(r.length)) throw tooLarge(length, r.length);
  const int byteLimit = r.kind == ColumnRule::Kind::FixedText ? 2000 : 4000;
  if (r.kind == ColumnRule::Kind::FixedText) text.append(r.length - length, ' ');
  if (text.size() > static_cast<size_t>(byteLimit)) throw tooLarge(text.size(), byteLimit);
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// ---- Dates: a real calendar, DATE to the second, TIMESTAMP rounded to its fraction. ----
// SQL Language Reference, "Data Types", DATE and TIMESTAMP Data Types (fractional_seconds_precision);
// Error Messages, ORA-01839, ORA-01841, ORA-01843, ORA-01847, ORA-01850 to ORA-01852, ORA-01861.

void StoreDate(sqlite3_context* ctx, sqlite3_value* v, const ColumnRule& r) {
  static const std::regex pattern(
      R"((\d{1,4})[-/](\d{1,2})[-/](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,9}))?)?)?)");
  const std::string text = Trim(reinterpret_cast<const char*>(sqlite3_value_text(v)));
  std::smatch m;
  if (!std::regex_match(text, m, pattern)) throw Failure{"ORA-01861: literal does not match format string"};
  const auto part = [&](int i) { return m[i].matched ? std::stoi(m[i]) : 0; };
  int year = part(1), month = part(2), day = part(3), hour = part(4), minute = part(5), second = part(6);
  int64_t nanos = 0;
  if (m[7].matched) {
    std::string f = m[7].str();
    f.resize(9, '0');
    nanos = std::stoll(f);
  }
  if (year == 0) throw Failure{"ORA-01841: (full) year must be between -4713 and +9999, and not be 0"};
  if (month < 1 || month > 12) throw Failure{"ORA-01843: not a valid month"};
  if (day < 1 || day > 31) throw Failure{"ORA-01847: day of month must be between 1 and last day of month"};
  if (!ValidDay(year, month, day)) throw Failure{"ORA-01839: date not valid for month specified"};
  if (hour > 23) throw Failure{"ORA-01850: hour must be between 0 and 23"};
  if (minute > 59) throw Failure{"ORA-01851: minutes must be between 0 and 59"};
  if (second > 59) throw Failure{"ORA-01852: seconds must be between 0 and 59"};
  if (r.kind == ColumnRule::Kind::Date) {
    nanos = 0;  // a DATE holds whole seconds; the fraction is cut
  } else {
    int64_t unit = 1;
    for (int i = r.fraction; i < 9; ++i) unit *= 10;
    nanos = (nanos + unit / 2) / unit * unit;
    if (nanos == 1000000000) {
      nanos = 0;
      CalendarTime t{year, month, day, hour, minute, second};
      if (!AddSeconds(t, 1)) throw Failure{"ORA-01841: (full) year must be between -4713 and +9999, and not be 0"};
      year = t.year, month = t.month, day = t.day, hour = t.hour, minute = t.minute, second = t.second;
    }
  }
  std::string stored =
      fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day, hour, minute, second);
  if (nanos) stored += fmt::format(".{:09}", nanos);
  sqlite3_result_text(ctx, stored.data(), static_cast<int>(stored.size()), SQLITE_TRANSIENT);
}

// ORA_STORE(value, rule): the value as its column holds it, or the statement fails.
void OraStore(sqlite3_context* ctx, int, sqlite3_value** args) {
  const size_t index = static_cast<size_t>(sqlite3_value_int64(args[1]));
  if (sqlite3_value_type(args[0]) == SQLITE_NULL || index >= Rules().size()) {
    sqlite3_result_value(ctx, args[0]);
    return;
  }
  const ColumnRule& r = Rules()[index];
  try {
    switch (r.kind) {
      case ColumnRule::Kind::Number:
        return StoreNumber(ctx, args[0], r);
      case ColumnRule::Kind::Text:
      case ColumnRule::Kind::FixedText:
        return StoreText(ctx, args[0], r);
      case ColumnRule::Kind::Date:
      case ColumnRule::Kind::Stamp:
        return StoreDate(ctx, args[0], r);
    }
  } catch (const Failure& f) {
    sqlite3_result_error(ctx, f.message.c_str(), -1);
  }
}

// Top-level pieces of a parenthesised list, split at commas outside parentheses and quotes.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  std::string current;
  int depth = 0;
  char quote = 0;
  for (char c : list) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      items.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  items.push_back(current);
  return items;
}

// Oracle's clock in a DEFAULT clause, as SQLite's: the value then passes the column's own check.
std::string SqliteDefaults(const std::string& rest) {
  static const std::regex sysdate(R"(\bDEFAULT\s+SYSDATE\b)", std::regex::icase);
  static const std::regex systimestamp(R"(\bDEFAULT\s+SYSTIMESTAMP\b)", std::regex::icase);
  std::string out =
      std::regex_replace(rest, sysdate, "DEFAULT (strftime('%Y-%m-%d %H:%M:%S','now','localtime'))");
  return std::regex_replace(out, systimestamp, "DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime'))");
}

// The length semantics of a size without BYTE or CHAR: the session's NLS_LENGTH_SEMANTICS.
// Oracle Database Reference, NLS_LENGTH_SEMANTICS: "Sessions logged in as SYS do not use the
// NLS_LENGTH_SEMANTICS parameter. They use BYTE length semantics for all created objects unless
// overridden by the explicit BYTE and CHAR qualifiers". Any other session follows its own setting.
LengthSemantics DefaultSemantics() {
  const SvcCtx* session = Global().running;
  return !IsSysSession(session) && Upper(SessionSetting(session, "NLS_LENGTH_SEMANTICS")) == "CHAR"
             ? LengthSemantics::Char
             : LengthSemantics::Byte;
}

// Rewrites one column definition for SQLite and makes its rule; other items stay as they are.
std::string RewriteColumn(const std::string& item, const std::string& table, std::vector<ColumnRule>& rules) {
  static const std::regex name(R"(^\s*("[^"]+"|[A-Za-z_][A-Za-z0-9_$#]*)\s+)", std::regex::icase);
  std::smatch m;
  if (!std::regex_search(item, m, name)) return BinaryKeyColumns(item);
  const std::string first = Upper(m[1]);
  if (first == "CONSTRAINT" || first == "PRIMARY" || first == "UNIQUE" || first == "CHECK" ||
      first == "FOREIGN")
    return BinaryKeyColumns(item);
  const size_t start = static_cast<size_t>(m.length(0));
  const auto read = ReadColumnType(std::string_view(item).substr(start), DefaultSemantics());
  const ColumnType* type = std::get_if<ColumnType>(&read);
  if (!type) return item;
  ColumnRule r;
  r.table = table;
  r.column = m[1].str().front() == '"' ? m[1].str().substr(1, m[1].length() - 2) : first;
  std::string sqliteType;
  using K = ColumnType::Kind;
  switch (type->kind) {
    case K::Number: {
      r.kind = ColumnRule::Kind::Number;
      r.precision = type->precision;
      r.hasScale = type->hasScale;
      r.scale = type->scale;
      const bool integerType = type->word == "INTEGER" || type->word == "INT" || type->word == "SMALLINT";
      // BLOB affinity: SQLite keeps integers and decimal text as they are stored.
      sqliteType = type->word + kExactNumberSuffix +
                   (type->hasScale && !integerType ? fmt::format("({},{})", type->precision, type->scale) : "");
      break;
    }
    case K::Float:
      if (type->word != "FLOAT") return item;
      // Oracle Database SQL Language Reference, FLOAT Data Type: binary precision times 0.30103.
      r.kind = ColumnRule::Kind::Number;
      r.precision = (type->precision * 30103 + 99999) / 100000;
      sqliteType = fmt::format("FLOAT{}({})", kExactNumberSuffix, type->precision);
      break;
    case K::VarChar2:
    case K::NVarChar2:
    case K::Char:
    case K::NChar: {
      const bool fixed = type->kind == K::Char || type->kind == K::NChar;
      r.kind = fixed ? ColumnRule::Kind::FixedText : ColumnRule::Kind::Text;
      r.length = type->length;
      r.charSemantics = type->charSemantics;
      sqliteType = fmt::format("{}({})", type->word, type->length);
      if (!DeclaresKey(item)) sqliteType += TextCollation(fixed);
      break;
    }
    case K::Date:
      r.kind = ColumnRule::Kind::Date;
      sqliteType = "DATE";
      break;
    case K::Timestamp:
      r.kind = ColumnRule::Kind::Stamp;
      r.fraction = type->fraction;
      sqliteType = fmt::format("TIMESTAMP({})", type->fraction);
      break;
    default:
      return item;
  }
  rules.push_back(r);
  return item.substr(0, start) + sqliteType + SqliteDefaults(item.substr(start + type->end));
}

}  // namespace

std::string RewriteCreateTable(const std::string& sql, std::string& table, std::vector<ColumnRule>& rules,
                               std::vector<TableKey>& keys) {
  static const std::regex head(R"(^\s*CREATE\s+TABLE\s+("[^"]+"|[A-Za-z_][A-Za-z0-9_$#]*)\s*\()",
                               std::regex::icase);
  std::smatch m;
  if (!std::regex_search(sql, m, head)) return sql;
  table = m[1].str().front() == '"' ? m[1].str().substr(1, m[1].length() - 2) : Upper(m[1]);
  const size_t open = m.position(0) + m.length(0);
  // The closing parenthesis of the column list.
  int depth = 1;
  char quote = 0;
  size_t close = open;
  for (; close < sql.size() && depth > 0; ++close) {
    const char c = sql[close];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    }
  }
  if (depth != 0) return sql;
  --close;
  // A unique key of several columns: SQLite's UNIQUE counts every NULL as a value of its own, so
  // it is made on the table afterwards as a key added then is (StandinConstraints.cpp).
  static const std::regex uniqueKey(
      R"(^\s*(?:CONSTRAINT\s+("[^"]+"|[A-Za-z_][A-Za-z0-9_$#]*)\s+)?UNIQUE\s*\(([^)]*,[^)]*)\)\s*$)",
      std::regex::icase);
  std::string columns;
  for (const std::string& item : SplitList(sql.substr(open, close - open))) {
    std::smatch key;
    if (std::regex_match(item, key, uniqueKey)) {
      const std::string name = key[1];
      keys.push_back(
          {name.empty() || name.front() != '"' ? Upper(name) : name.substr(1, name.size() - 2), key[2]});
      continue;
    }
    if (!columns.empty()) columns += ",";
    columns += RewriteColumn(item, table, rules);
  }
  return sql.substr(0, open) + columns + sql.substr(close);
}

namespace {

// STANDIN_COLUMN(table, column, declared type, what): Oracle Database Reference, ALL_TAB_COLUMNS:
// CHAR_USED ('B' for BYTE, 'C' for CHAR semantics, null for a type not of text), CHAR_LENGTH (the
// declared length in characters, 0 for other types) and DATA_LENGTH (in bytes: a length in
// characters takes up to 4 bytes each in AL32UTF8, 2 in AL16UTF16 for NCHAR and NVARCHAR2).
void ColumnFacts(sqlite3_context* ctx, int, sqlite3_value** args) {
  const auto text = [&](int i) {
    const unsigned char* t = sqlite3_value_text(args[i]);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  const std::string table = text(0), column = text(1), type = Upper(text(2)), what = Upper(text(3));
  const ColumnRule* rule = nullptr;
  for (auto it = Rules().rbegin(); it != Rules().rend() && !rule; ++it)
    if (Upper(it->table) == Upper(table) && Upper(it->column) == Upper(column)) rule = &*it;
  const bool isText = rule && (rule->kind == ColumnRule::Kind::Text || rule->kind == ColumnRule::Kind::FixedText);
  if (what == "CHAR_USED") {
    if (!isText) return sqlite3_result_null(ctx);
    return sqlite3_result_text(ctx, rule->charSemantics ? "C" : "B", 1, SQLITE_STATIC);
  }
  if (what == "CHAR_LENGTH") return sqlite3_result_int(ctx, isText ? rule->length : 0);
  // DATA_PRECISION: decimal digits of a NUMBER(p), binary digits of a FLOAT(b) (126 when none
  // given); DATA_SCALE: the scale of a NUMBER(p[,s]) and 0 for INTEGER; null otherwise.
  if (what == "DATA_PRECISION" || what == "DATA_SCALE") {
    int first = -1, second = 0;
    std::sscanf(type.c_str(), "%*[^(](%d,%d", &first, &second);
    const bool isFloat = type.starts_with("FLOAT"), isNumber = type.starts_with("NUMBER");
    if (what == "DATA_PRECISION") {
      if (isFloat) return sqlite3_result_int(ctx, first >= 0 ? first : 126);
      if (isNumber && first >= 0) return sqlite3_result_int(ctx, first);
      return sqlite3_result_null(ctx);
    }
    if (isNumber && first >= 0) return sqlite3_result_int(ctx, second);
    if (type.starts_with("INTEGER") || type.starts_with("INT") || type.starts_with("SMALLINT"))
      return sqlite3_result_int(ctx, 0);
    return sqlite3_result_null(ctx);
  }
  if (isText) {
    const int limit = rule->kind == ColumnRule::Kind::FixedText ? 2000 : 4000;
    const int width = !rule->charSemantics ? 1 : type.front() == 'N' ? 2 : 4;
    return sqlite3_result_int(ctx, std::min(rule->length * width, limit));
  }
  int size = -1;
  std::sscanf(type.c_str(), "%*[^(](%d", &size);
  if (type.starts_with("NUMBER") || type.starts_with("FLOAT") || type.starts_with("INTEGER")) size = 22;
  else if (type == "DATE") size = 7;
  else if (type.starts_with("TIMESTAMP")) size = 11;
  else if (type.ends_with("LOB")) size = 4000;
  else if (type == "BINARY_DOUBLE") size = 8;
  else if (type == "BINARY_FLOAT") size = 4;
  if (size < 0) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, size);
}

}  // namespace

bool AnyFixedTextColumn() {
  return !FixedTextColumns().empty();
}

bool FixedTextColumnNamed(const std::string& column) {
  return FixedTextColumns().contains(column);
}

void OpenColumnRules(sqlite3* db) {
  sqlite3_create_function(db, "ORA_STORE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, OraStore, nullptr,
                          nullptr);
  sqlite3_create_function(db, "STANDIN_COLUMN", 4, SQLITE_UTF8, nullptr, ColumnFacts, nullptr, nullptr);
  // The triggers of a database that outlives the program name their rules by number: the rules
  // are kept beside them and found again under the same numbers.
  sqlite3_exec(db,
               "CREATE TABLE IF NOT EXISTS STANDIN_COLUMN_RULES (ID INTEGER PRIMARY KEY, TABLE_NAME TEXT, "
               "COLUMN_NAME TEXT, KIND INTEGER, LENGTH INTEGER, CHAR_SEMANTICS INTEGER, PRECISION INTEGER, "
               "SCALE INTEGER, HAS_SCALE INTEGER, FRACTION INTEGER)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM STANDIN_COLUMN_RULES ORDER BY ID", -1, &q, nullptr);
  while (sqlite3_step(q) == SQLITE_ROW) {
    const size_t id = static_cast<size_t>(sqlite3_column_int64(q, 0));
    if (Rules().size() <= id) Rules().resize(id + 1);
    ColumnRule& r = Rules()[id];
    r.table = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
    r.column = reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
    r.kind = static_cast<ColumnRule::Kind>(sqlite3_column_int(q, 3));
    r.length = sqlite3_column_int(q, 4);
    r.charSemantics = sqlite3_column_int(q, 5) != 0;
    r.precision = sqlite3_column_int(q, 6);
    r.scale = sqlite3_column_int(q, 7);
    r.hasScale = sqlite3_column_int(q, 8) != 0;
    r.fraction = sqlite3_column_int(q, 9);
  }
  sqlite3_finalize(q);
  FixedTextCache().rules = SIZE_MAX;
}

sword InstallColumnRules(const std::string& table, const std::vector<ColumnRule>& rules, Error* error) {
  if (rules.empty()) return OCI_SUCCESS;
  std::string assignments;
  for (const ColumnRule& r : rules) {
    if (!assignments.empty()) assignments += ", ";
    assignments += fmt::format("\"{0}\" = ORA_STORE(NEW.\"{0}\", {1})", r.column, Rules().size());
    const std::string keep = fmt::format(
        "INSERT OR REPLACE INTO STANDIN_COLUMN_RULES VALUES ({}, '{}', '{}', {}, {}, {}, {}, {}, {}, {})",
        Rules().size(), r.table, r.column, static_cast<int>(r.kind), r.length, r.charSemantics ? 1 : 0,
        r.precision, r.scale, r.hasScale ? 1 : 0, r.fraction);
    sqlite3_exec(Db(), keep.c_str(), nullptr, nullptr, nullptr);
    Rules().push_back(r);
  }
  // SQLite fires no trigger from within itself, so each runs once per written row.
  for (const char* event : {"INSERT", "UPDATE"}) {
    const std::string sql = fmt::format(
        "CREATE TRIGGER \"ORA_TYPES_{1}_{0}\" AFTER {1} ON \"{0}\" BEGIN UPDATE \"{0}\" SET {2} WHERE rowid "
        "= "
        "NEW.rowid; END",
        table, event, assignments);
    char* message = nullptr;
    if (sqlite3_exec(Db(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message ? message : "unknown";
      sqlite3_free(message);
      return Report(error, OCI_ERROR, 600, "internal error code, arguments: [" + text + "]");
    }
  }
  return OCI_SUCCESS;
}

}  // namespace standin
