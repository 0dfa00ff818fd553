// The declared Oracle types of the stand-in's tables, held as Oracle holds them: a CREATE TABLE is
// rewritten for SQLite (NUMBER columns keep their values exactly, as integers or decimal text,
// never as doubles) and given triggers that pass every written value through ORA_STORE, which
// checks it against its column and stores Oracle's form of it or fails the statement with
// Oracle's error.

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "StandinObjects.h"
#include "db/CivilDays.h"
#include "db/DecimalDigits.h"

namespace standin {

namespace {

// Every rule made since the library loaded; ORA_STORE finds its rule by index.
std::vector<ColumnRule>& Rules() {
  static std::vector<ColumnRule> rules;
  return rules;
}

std::string Qualified(const ColumnRule& r) {
  const State& g = Global();
  const std::string schema = g.currentSchema.empty() ? Upper(g.username) : g.currentSchema;
  return fmt::format("\"{}\".\"{}\".\"{}\"", schema, r.table, r.column);
}

struct Failure {
  std::string message;  // "ORA-nnnnn: ..."
};

// ---- Numbers: exact decimal digits, never a double. ----

// Oracle's number literal: optional sign, digits with an optional point, optional exponent.
std::optional<kestrel::DecimalDigits> ParseDecimal(const std::string& raw) {
  return kestrel::ParseDigits(Trim(raw));
}

void StoreNumber(sqlite3_context* ctx, sqlite3_value* v, const ColumnRule& r) {
  std::optional<kestrel::DecimalDigits> d;
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      d = ParseDecimal(std::to_string(sqlite3_value_int64(v)));
      break;
    case SQLITE_FLOAT: {
      char buffer[64];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_value_double(v));
      if (ec == std::errc()) d = ParseDecimal(std::string(buffer, end));
      if (!d) throw Failure{"ORA-01426: numeric overflow"};
      break;
    }
    default:
      d = ParseDecimal(reinterpret_cast<const char*>(sqlite3_value_text(v)));
      if (!d) throw Failure{"ORA-01722: invalid number"};
  }
  if (!kestrel::HoldToNumberRange(*d)) throw Failure{"ORA-01426: numeric overflow"};
  // A NUMBER without precision holds up to 40 digits.
  kestrel::RoundDigits(*d, r.hasScale ? d->point + r.scale : 40);
  if (r.precision > 0 && !d->digits.empty() && d->point > r.precision - r.scale)
    throw Failure{"ORA-01438: value larger than specified precision allowed for this column"};
  const std::string text = kestrel::DigitsText(*d);
  int64_t whole = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
  if (ec == std::errc() && end == text.data() + text.size())
    sqlite3_result_int64(ctx, whole);
  else
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// ---- Text: length in the column's semantics, Oracle's byte limits, CHAR padding. ----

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

// Oracle's calendar is Julian before 15 October 1582 and Gregorian from then on: 1500-02-29
// exists, and 5 to 14 October 1582 do not.
bool ValidDay(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool julian = y < 1582 || (y == 1582 && m < 10) || (y == 1582 && m == 10 && d < 5);
  const bool leap = julian ? y % 4 == 0 : (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y == 1582 && m == 10 && d >= 5 && d <= 14) return false;
  return d <= (m == 2 && leap ? 29 : days[m - 1]);
}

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
      kestrel::AddOneSecond(year, month, day, hour, minute, second);
      if (year > 9999) throw Failure{"ORA-01841: (full) year must be between -4713 and +9999, and not be 0"};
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

// Rewrites one column definition for SQLite and makes its rule; other items stay as they are.
std::string RewriteColumn(const std::string& item, const std::string& table, std::vector<ColumnRule>& rules) {
  static const std::regex definition(
      R"(^\s*("[^"]+"|[A-Za-z_][A-Za-z0-9_$#]*)\s+([A-Za-z_][A-Za-z0-9_]*)(?:\s*\(\s*(\d+)\s*(?:,\s*(-?\d+)\s*)?(CHAR|BYTE)?\s*\))?)",
      std::regex::icase);
  std::smatch m;
  if (!std::regex_search(item, m, definition)) return BinaryKeyColumns(item);
  const std::string first = Upper(m[1]);
  if (first == "CONSTRAINT" || first == "PRIMARY" || first == "UNIQUE" || first == "CHECK" ||
      first == "FOREIGN")
    return BinaryKeyColumns(item);
  ColumnRule r;
  r.table = table;
  r.column = m[1].str().front() == '"' ? m[1].str().substr(1, m[1].length() - 2) : first;
  const std::string type = Upper(m[2]);
  const bool hasFirst = m[3].matched;
  const int firstArg = hasFirst ? std::stoi(m[3]) : 0;
  std::string sqliteType =
      m[2].str() + (hasFirst ? "(" + m[3].str() + (m[4].matched ? "," + m[4].str() : "") + ")" : "");
  if (type == "NUMBER" || type == "NUMERIC" || type == "DECIMAL") {
    r.kind = ColumnRule::Kind::Number;
    r.precision = hasFirst ? firstArg : 0;
    r.hasScale = hasFirst;
    r.scale = m[4].matched ? std::stoi(m[4]) : 0;
    // BLOB affinity: SQLite keeps integers and decimal text as they are stored.
    sqliteType = type + kExactNumberSuffix + sqliteType.substr(m[2].length());
  } else if (type == "VARCHAR2" || type == "VARCHAR" || type == "NVARCHAR2" || type == "CHAR" ||
             type == "NCHAR") {
    const bool fixed = type == "CHAR" || type == "NCHAR";
    r.kind = fixed ? ColumnRule::Kind::FixedText : ColumnRule::Kind::Text;
    if (!DeclaresKey(item)) sqliteType += TextCollation(fixed);
    r.length = hasFirst ? firstArg : fixed ? 1 : 4000;
    const std::string unit = m[5].matched ? Upper(m[5]) : "";
    const auto semantics = Global().sessionSettings.find("NLS_LENGTH_SEMANTICS");
    r.charSemantics = unit == "CHAR" ||
                      (unit.empty() && (type.front() == 'N' || (semantics != Global().sessionSettings.end() &&
                                                                Upper(semantics->second) == "CHAR")));
  } else if (type == "DATE") {
    r.kind = ColumnRule::Kind::Date;
  } else if (type == "TIMESTAMP") {
    r.kind = ColumnRule::Kind::Stamp;
    r.fraction = hasFirst ? std::min(firstArg, 9) : 6;
  } else {
    return item;
  }
  rules.push_back(r);
  return item.substr(0, m.position(2)) + sqliteType +
         SqliteDefaults(item.substr(m.position(0) + m.length(0)));
}

}  // namespace

std::string RewriteCreateTable(const std::string& sql, std::string& table, std::vector<ColumnRule>& rules) {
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
  std::string columns;
  for (const std::string& item : SplitList(sql.substr(open, close - open))) {
    if (!columns.empty()) columns += ",";
    columns += RewriteColumn(item, table, rules);
  }
  return sql.substr(0, open) + columns + sql.substr(close);
}

void OpenColumnRules(sqlite3* db) {
  sqlite3_create_function(db, "ORA_STORE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, OraStore, nullptr,
                          nullptr);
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
