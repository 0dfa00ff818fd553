#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <regex>

#include "StandinNumber.h"
#include "StandinObjects.h"

namespace standin {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string TextLiteral(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

namespace {

std::vector<std::string> Words(const std::string& upper, size_t count) {
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < count && i < upper.size()) {
    while (i < upper.size() && !std::isalnum(static_cast<unsigned char>(upper[i])) && upper[i] != '_') ++i;
    size_t b = i;
    while (i < upper.size() && (std::isalnum(static_cast<unsigned char>(upper[i])) || upper[i] == '_')) ++i;
    if (i > b) words.push_back(upper.substr(b, i - b));
  }
  return words;
}

// ":N" markers become SQLite's "?N" (with the collation of their type, see BindMarker); quoted
// text is left alone.
std::string Translate(const std::string& sql, const Stmt& stmt) {
  std::string out;
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ':' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
      size_t end = i + 1;
      while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
      out += BindMarker(stmt, static_cast<ub4>(std::stoul(sql.substr(i + 1, end - i - 1))));
      i = end - 1;
      continue;
    }
    out += c;
  }
  return out;
}

sword Exec(const char* sql, Error* error) {
  char* message = nullptr;
  if (sqlite3_exec(Db(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown";
    sqlite3_free(message);
    return Report(error, OCI_ERROR, 600, "internal error code, arguments: [" + text + "]");
  }
  return OCI_SUCCESS;
}

// Oracle's answer to a SQLite failure (Error Messages: ORA-00001 unique constraint violated,
// ORA-01400 cannot insert NULL, ORA-02290 check constraint violated, ORA-02291 parent key not
// found, ORA-00942, ORA-00904, ORA-00955, ORA-00900).
sword SqliteError(Error* error) {
  const int code = sqlite3_extended_errcode(Db());
  const std::string message = sqlite3_errmsg(Db());
  // Oracle's own error, raised by a column's type check.
  if (message.starts_with("ORA-") && message.size() > 11 && message[9] == ':')
    return Report(error, OCI_ERROR, std::stoi(message.substr(4, 5)), message.substr(11));
  switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      return Report(error, OCI_ERROR, 1, "unique constraint (" + message + ") violated");
    case SQLITE_CONSTRAINT_NOTNULL:
      return Report(error, OCI_ERROR, 1400, "cannot insert NULL into (" + message + ")");
    case SQLITE_CONSTRAINT_CHECK:
      return Report(error, OCI_ERROR, 2290, "check constraint (" + message + ") violated");
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return Report(error, OCI_ERROR, 2291, "integrity constraint violated - parent key not found");
    default:
      break;
  }
  if (message.find("no such table") != std::string::npos || message.find("unknown database") != std::string::npos)
    return Report(error, OCI_ERROR, 942, "table or view does not exist");
  if (message.find("no such column") != std::string::npos)
    return Report(error, OCI_ERROR, 904, "invalid identifier (" + message + ")");
  if (message.find("already exists") != std::string::npos)
    return Report(error, OCI_ERROR, 955, "name is already used by an existing object");
  if (message.find("syntax error") != std::string::npos ||
      message.find("incomplete input") != std::string::npos)
    return Report(error, OCI_ERROR, 900, "invalid SQL statement (" + message + ")");
  return Report(error, OCI_ERROR, 20999, message);
}

std::string StampText(const Stamp& s) {
  std::string text =
      fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", s.year, s.month, s.day, s.hour, s.minute, s.second);
  if (s.fraction) text += fmt::format(".{:09}", s.fraction);
  return text;
}

// "y-m-d[ h:n[:s[.f]]]" ("/" or "-" between the date's parts, " " or "T" before the time), read
// without a regular expression: every fetched date passes here.
bool ParseStamp(const std::string& text, Stamp& s) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  auto number = [&p, end](int maxDigits, int& out) {
    const char* start = p;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    int value = 0, digits = 0;
    for (; p < end && digits < maxDigits && std::isdigit(static_cast<unsigned char>(*p)); ++p, ++digits)
      value = value * 10 + (*p - '0');
    if (digits == 0) {
      p = start;
      return false;
    }
    out = negative ? -value : value;
    return true;
  };
  auto separator = [&p, end](const char* allowed) {
    if (p >= end || std::strchr(allowed, *p) == nullptr) return false;
    ++p;
    return true;
  };
  s.hour = s.minute = s.second = 0;
  s.fraction = 0;
  if (!number(4, s.year) || !separator("-/") || !number(2, s.month) || !separator("-/") || !number(2, s.day))
    return false;
  if (p == end) return true;
  if (!separator(" T") || !number(2, s.hour) || !separator(":") || !number(2, s.minute)) return false;
  if (p == end) return true;
  if (!separator(":") || !number(2, s.second)) return false;
  if (p == end) return true;
  if (!separator(".")) return false;
  std::string f;
  for (; p < end && f.size() < 9 && std::isdigit(static_cast<unsigned char>(*p)); ++p) f += *p;
  if (f.empty() || p != end) return false;
  f.resize(9, '0');
  s.fraction = static_cast<ub4>(std::stoul(f));
  return true;
}

std::string RealText(double d) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer, end) : fmt::format("{}", d);
}

std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) out += fmt::format("{:02X}", c);
  return out;
}

// The text Oracle would give for a value converted to character.
std::string AsText(const Value& v) {
  switch (v.kind) {
    case SQLITE_INTEGER:
      return std::to_string(v.integer);
    case SQLITE_FLOAT:
      return RealText(v.real);
    case SQLITE_BLOB:
      return Hex(v.text);
    default:
      return v.text;
  }
}

// The descriptor whose pointer a bind or define buffer holds, or null when it is no T.
template <class T>
T* Pointed(const char* buffer) {
  void* pointer;
  std::memcpy(&pointer, buffer, sizeof pointer);
  auto* object = static_cast<Object*>(pointer);
  return object && object->type == T::kType ? static_cast<T*>(object) : nullptr;
}

// Text as the database stores it; copied only when its character set changes it.
void BindStoredText(sqlite3_stmt* q, int i, const char* text, size_t bytes) {
  if (!Global().storeLatin1) {
    sqlite3_bind_text(q, i, text, static_cast<int>(bytes), SQLITE_TRANSIENT);
    return;
  }
  const std::string stored = StoredText(text, bytes);
  sqlite3_bind_text(q, i, stored.data(), static_cast<int>(stored.size()), SQLITE_TRANSIENT);
}

// Binds row `row` of the statement's binds to the SQLite statement.
sword BindRow(Stmt* stmt, sqlite3_stmt* q, ub4 row, Error* error) {
  const int count = sqlite3_bind_parameter_count(q);
  for (int i = 1; i <= count; ++i) {
    auto found = stmt->binds.find(static_cast<ub4>(i));
    // Oracle Call Interface Programmer's Guide, "OCIStmtExecute()": every placeholder is bound
    // first (Error Messages, ORA-01008); a zero-length value binds as NULL (SQL Language Reference,
    // "Nulls").
    if (found == stmt->binds.end()) return Report(error, OCI_ERROR, 1008, "not all variables bound");
    const Bind& b = *found->second;
    const char* p = b.value + static_cast<size_t>(row) * b.size;
    if (b.indicators && b.indicators[row] == -1) {
      sqlite3_bind_null(q, i);
      continue;
    }
    const size_t length = b.lengths ? b.lengths[row] : static_cast<size_t>(b.size);
    switch (b.dty) {
      case SQLT_CHR:
      case SQLT_AFC:
      case SQLT_LNG:
        if (length == 0) {
          sqlite3_bind_null(q, i);
        } else {
          BindStoredText(q, i, p, length);
        }
        break;
      case SQLT_STR: {
        const size_t n = strnlen(p, b.size);
        if (n == 0) {
          sqlite3_bind_null(q, i);
        } else {
          BindStoredText(q, i, p, n);
        }
        break;
      }
      case SQLT_INT: {
        int64_t n = 0;
        if (b.size == 8) {
          std::memcpy(&n, p, 8);
        } else if (b.size == 4) {
          int32_t m;
          std::memcpy(&m, p, 4);
          n = m;
        } else if (b.size == 2) {
          int16_t m;
          std::memcpy(&m, p, 2);
          n = m;
        } else {
          n = static_cast<int8_t>(*p);
        }
        sqlite3_bind_int64(q, i, n);
        break;
      }
      case SQLT_FLT:
      case SQLT_BDOUBLE: {
        double d;
        if (b.size == 4) {
          float f;
          std::memcpy(&f, p, 4);
          d = f;
        } else {
          std::memcpy(&d, p, 8);
        }
        sqlite3_bind_double(q, i, d);
        break;
      }
      case SQLT_VNU: {
        const std::optional<Rational> number = DecodeVarnum(reinterpret_cast<const unsigned char*>(p));
        if (!number) return Report(error, OCI_ERROR, 1722, "invalid number");
        if (const auto whole = WholeInt64(*number)) {
          sqlite3_bind_int64(q, i, *whole);
        } else {
          const std::string text = NumberText(*number);
          sqlite3_bind_text(q, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        break;
      }
      case SQLT_BIN:
      case SQLT_LBI:
        sqlite3_bind_blob(q, i, p, static_cast<int>(length), SQLITE_TRANSIENT);
        break;
      case SQLT_CLOB:
      case SQLT_BLOB: {
        Lob* lob = Pointed<Lob>(p);
        if (!lob) return Report(error, OCI_INVALID_HANDLE, 22275, "invalid LOB locator specified");
        if (b.dty == SQLT_CLOB) {
          BindStoredText(q, i, lob->data.data(), lob->data.size());
        } else
          sqlite3_bind_blob(q, i, lob->data.data(), static_cast<int>(lob->data.size()), SQLITE_TRANSIENT);
        break;
      }
      case SQLT_TIMESTAMP: {
        Stamp* stamp = Pointed<Stamp>(p);
        if (!stamp) return OCI_INVALID_HANDLE;
        const std::string text = StampText(*stamp);
        sqlite3_bind_text(q, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
      default:
        return Report(error, OCI_ERROR, 3115,
                      fmt::format("unsupported network datatype or representation ({})", b.dty));
    }
  }
  return OCI_SUCCESS;
}

Column Describe(const std::string& name, const char* declared, const Value* first) {
  Column c;
  c.name = Upper(name);
  if (c.name == "ROWID") {
    c.type = SQLT_RDD;
    c.dataSize = 10;
    return c;
  }
  if (!declared) {
    if (first && (first->kind == SQLITE_INTEGER || first->kind == SQLITE_FLOAT)) {
      c.type = SQLT_NUM;
      c.dataSize = 22;
      c.scale = -127;
    } else if (first && first->kind == SQLITE_BLOB) {
      c.type = SQLT_BIN;
      c.dataSize = 2000;
    } else {
      c.type = SQLT_CHR;
      c.dataSize = c.charSize = 4000;
    }
    return c;
  }
  const std::string decl = Upper(declared);
  const size_t open = decl.find('(');
  std::string base = Trim(decl.substr(0, open));
  if (base.ends_with(kExactNumberSuffix)) base.resize(base.size() - std::strlen(kExactNumberSuffix));
  int first_arg = -1, second_arg = 0;
  if (open != std::string::npos) std::sscanf(decl.c_str() + open, "(%d , %d", &first_arg, &second_arg);
  if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL") {
    c.type = SQLT_NUM;
    c.dataSize = 22;
    c.precision = static_cast<sb2>(first_arg < 0 ? 0 : first_arg);
    c.scale = static_cast<sb1>(first_arg < 0 ? -127 : second_arg);
  } else if (base == "INTEGER" || base == "INT" || base == "SMALLINT") {
    c.type = SQLT_NUM;
    c.dataSize = 22;
    c.precision = 38;
  } else if (base == "FLOAT") {
    // Described with its binary precision and scale -127 (OCI Programmer's Guide, "Describing
    // Select-List Items").
    c.type = SQLT_NUM;
    c.dataSize = 22;
    c.precision = static_cast<sb2>(first_arg < 0 ? 126 : first_arg);
    c.scale = -127;
  } else if (base == "BINARY_DOUBLE" || base == "BINARY_FLOAT") {
    c.type = base == "BINARY_DOUBLE" ? SQLT_IBDOUBLE : SQLT_IBFLOAT;
    c.dataSize = base == "BINARY_DOUBLE" ? 8 : 4;
  } else if (base == "VARCHAR2" || base == "VARCHAR" || base == "NVARCHAR2") {
    c.type = SQLT_CHR;
    c.dataSize = c.charSize = static_cast<ub2>(first_arg < 0 ? 4000 : first_arg);
  } else if (base == "CHAR" || base == "NCHAR") {
    c.type = SQLT_AFC;
    c.dataSize = c.charSize = static_cast<ub2>(first_arg < 0 ? 1 : first_arg);
  } else if (base == "DATE") {
    c.type = SQLT_DAT;
    c.dataSize = 7;
  } else if (base.rfind("TIMESTAMP", 0) == 0) {
    c.type = SQLT_TIMESTAMP;
    c.dataSize = 11;
    c.scale = static_cast<sb1>(first_arg < 0 ? 6 : std::min(first_arg, 9));
  } else if (base == "CLOB" || base == "NCLOB") {
    c.type = SQLT_CLOB;
    c.dataSize = 4000;
  } else if (base == "BLOB") {
    c.type = SQLT_BLOB;
    c.dataSize = 4000;
  } else if (base == "RAW") {
    c.type = SQLT_BIN;
    c.dataSize = static_cast<ub2>(first_arg < 0 ? 2000 : first_arg);
  } else if (base == "LONG RAW") {
    c.type = SQLT_LBI;
  } else if (base == "LONG") {
    c.type = SQLT_LNG;
  } else {
    c.type = SQLT_CHR;
    c.dataSize = c.charSize = 4000;
  }
  return c;
}

// The rules of OciStandin_RewriteOnInsert for the row just inserted into `table`.
sword Rewrite(const std::string& table, Error* error) {
  for (const State::Rewrite& r : Global().rewrites) {
    if (r.table != table) continue;
    const std::string sql = fmt::format("UPDATE \"{0}\" SET \"{1}\" = {2} WHERE rowid = {3} AND ({4})",
                                        r.table, r.column, r.value, sqlite3_last_insert_rowid(Db()), r.when);
    if (sword s = Exec(sql.c_str(), error); s != OCI_SUCCESS) return s;
  }
  return OCI_SUCCESS;
}

bool TableExists(const std::string& name) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                     -1, &q, nullptr);
  sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  return found;
}

// Indexes and constraints by name, of their table's owner: Oracle's refusals of a missing table and
// of a name in use in its namespace (Namespace in StandinObjects.h; Oracle Database Error Messages,
// ORA-00955 and ORA-02264).
sword AddToDictionary(const std::string& kind, const std::string& name, const std::string& table,
                      const std::string& definition, Error* error) {
  if (!TableExists(table)) return Report(error, OCI_ERROR, 942, "table or view does not exist");
  const std::string owner = TableOwner(table);
  if (kind == "INDEX" && NameUsed(Namespace::Index, owner, name))
    return Report(error, OCI_ERROR, 955, "name is already used by an existing object");
  if (kind == "CONSTRAINT" && NameUsed(Namespace::Constraint, owner, name))
    return Report(error, OCI_ERROR, 2264, "name already used by an existing constraint");
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(),
                     "INSERT INTO STANDIN_DICTIONARY (NAME, TABLE_NAME, KIND, DEFINITION, OWNER) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)",
                     -1, &q, nullptr);
  for (int i = 0; const std::string* v : {&name, &table, &kind, &definition, &owner})
    sqlite3_bind_text(q, ++i, v->c_str(), -1, SQLITE_TRANSIENT);
  const int rc = sqlite3_step(q);
  sqlite3_finalize(q);
  return rc == SQLITE_DONE ? OCI_SUCCESS : SqliteError(error);
}

// The unique keys of several columns a CREATE TABLE declared, made on the table now there as ALTER
// TABLE ... ADD CONSTRAINT makes them; one Oracle names itself gets a name of the form it gives,
// SYS_Cnnnnnn. A key that cannot be made takes the table back with it.
sword MakeTableKeys(const std::string& table, const std::vector<TableKey>& keys, Error* error) {
  for (const TableKey& key : keys) {
    std::string name = key.name;
    if (name.empty()) {
      sqlite3_stmt* q = nullptr;
      sqlite3_prepare_v2(
          Db(),
          "SELECT coalesce(max(CAST(substr(NAME, 6) AS INTEGER)), 0) + 1 FROM STANDIN_DICTIONARY "
          "WHERE NAME GLOB 'SYS_C[0-9]*'",
          -1, &q, nullptr);
      sqlite3_step(q);
      name = fmt::format("SYS_C{:06}", sqlite3_column_int64(q, 0));
      sqlite3_finalize(q);
    }
    const std::string add =
        fmt::format("ALTER TABLE \"{}\" ADD CONSTRAINT \"{}\" UNIQUE ({})", table, name, key.columns);
    bool handled = false;
    sword s = ExecuteKeyStatement(add, error, handled);
    if (s == OCI_SUCCESS)
      s = AddToDictionary(
          "CONSTRAINT", name, table,
          fmt::format("ALTER TABLE {} ADD CONSTRAINT {} UNIQUE ({})", table, name, Upper(key.columns)),
          error);
    if (s != OCI_SUCCESS) {
      DropTable(table, true, nullptr);
      return s;
    }
  }
  return OCI_SUCCESS;
}

}  // namespace

sword DropTable(const std::string& table, bool cascadeConstraints, Error* error) {
  if (!TableExists(table)) return Report(error, OCI_ERROR, 942, "table or view does not exist");
  if (sword s = BeforeDropTable(table, cascadeConstraints, error); s != OCI_SUCCESS) return s;
  if (sword s = Exec(("DROP TABLE \"" + table + "\"").c_str(), error); s != OCI_SUCCESS) return s;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "DELETE FROM STANDIN_DICTIONARY WHERE TABLE_NAME = ?1", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(q);
  sqlite3_finalize(q);
  ForgetOwner(table);
  InvalidateUnits();
  return OCI_SUCCESS;
}

SvcCtx::SvcCtx() : Object(kType, false) {}
SvcCtx::~SvcCtx() {
  if (Global().running == this) Global().running = nullptr;
}

namespace {

Value ValueOf(sqlite3_value* v) {
  Value out;
  out.kind = sqlite3_value_type(v);
  if (out.kind == SQLITE_INTEGER) out.integer = sqlite3_value_int64(v);
  if (out.kind == SQLITE_FLOAT) out.real = sqlite3_value_double(v);
  if (out.kind == SQLITE_TEXT || out.kind == SQLITE_BLOB) {
    const void* data =
        out.kind == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
    out.text.assign(static_cast<const char*>(data), static_cast<size_t>(sqlite3_value_bytes(v)));
  }
  return out;
}

void BindValue(sqlite3_stmt* q, int index, const Value& v) {
  switch (v.kind) {
    case SQLITE_INTEGER:
      sqlite3_bind_int64(q, index, v.integer);
      break;
    case SQLITE_FLOAT:
      sqlite3_bind_double(q, index, v.real);
      break;
    case SQLITE_TEXT:
      sqlite3_bind_text(q, index, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
      break;
    case SQLITE_BLOB:
      sqlite3_bind_blob(q, index, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
      break;
    default:
      sqlite3_bind_null(q, index);
  }
}

void PreUpdate(void*, sqlite3* db, int op, const char* schema, const char* table, sqlite3_int64 before,
               sqlite3_int64 after) {
  SvcCtx* svc = Global().writer;
  if (!svc || std::strcmp(schema, "main") != 0) return;
  std::vector<Undo>& log = svc->undo;
  // A column rule's own update of the row just inserted: undoing the insert removes it anyway.
  if (op == SQLITE_UPDATE && !log.empty() && log.back().op == SQLITE_INSERT &&
      log.back().newRowid == before && log.back().table == table)
    return;
  Undo u;
  u.op = op;
  u.table = table;
  u.rowid = before;
  u.newRowid = after;
  if (op != SQLITE_INSERT) {
    const int n = sqlite3_preupdate_count(db);
    for (int i = 0; i < n; ++i) {
      sqlite3_value* v = nullptr;
      sqlite3_preupdate_old(db, i, &v);
      u.old.push_back(ValueOf(v));
    }
  }
  log.push_back(std::move(u));
}

std::vector<std::string> ColumnNames(const std::string& table) {
  std::vector<std::string> names;
  sqlite3_stmt* q = nullptr;
  const std::string sql = "PRAGMA table_info(\"" + table + "\")";
  if (sqlite3_prepare_v2(Db(), sql.c_str(), -1, &q, nullptr) == SQLITE_OK)
    while (sqlite3_step(q) == SQLITE_ROW)
      names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
  sqlite3_finalize(q);
  return names;
}

// Takes one change back; a table dropped since is passed over.
void UndoChange(const Undo& u) {
  std::string sql;
  const std::vector<std::string> names =
      u.op == SQLITE_INSERT ? std::vector<std::string>{} : ColumnNames(u.table);
  if (u.op == SQLITE_INSERT) {
    sql = "DELETE FROM \"" + u.table + "\" WHERE rowid = ?1";
  } else if (u.op == SQLITE_DELETE) {
    std::string columns = "rowid", markers = "?1";
    for (size_t i = 0; i < names.size(); ++i) {
      columns += ",\"" + names[i] + "\"";
      markers += ",?" + std::to_string(i + 2);
    }
    sql = "INSERT INTO \"" + u.table + "\" (" + columns + ") VALUES (" + markers + ")";
  } else {
    sql = "UPDATE \"" + u.table + "\" SET rowid = ?1";
    for (size_t i = 0; i < names.size(); ++i) sql += ",\"" + names[i] + "\" = ?" + std::to_string(i + 2);
    sql += " WHERE rowid = ?" + std::to_string(names.size() + 2);
  }
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(Db(), sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
    sqlite3_finalize(q);
    return;
  }
  sqlite3_bind_int64(q, 1, u.op == SQLITE_INSERT ? u.newRowid : u.rowid);
  for (size_t i = 0; i < names.size() && i < u.old.size(); ++i)
    BindValue(q, static_cast<int>(i) + 2, u.old[i]);
  if (u.op == SQLITE_UPDATE) sqlite3_bind_int64(q, static_cast<int>(names.size()) + 2, u.newRowid);
  sqlite3_step(q);
  sqlite3_finalize(q);
}

// A database file keeps each session's undo log in STANDIN_UNDO, written in the same SQLite
// transaction as the changes it undoes, so that a kill leaves both or neither.
std::string Encoded(const std::vector<Value>& values) {
  std::string out;
  for (const Value& v : values) {
    out += static_cast<char>(v.kind);
    if (v.kind == SQLITE_INTEGER) out.append(reinterpret_cast<const char*>(&v.integer), sizeof v.integer);
    if (v.kind == SQLITE_FLOAT) out.append(reinterpret_cast<const char*>(&v.real), sizeof v.real);
    if (v.kind == SQLITE_TEXT || v.kind == SQLITE_BLOB) {
      const uint32_t n = static_cast<uint32_t>(v.text.size());
      out.append(reinterpret_cast<const char*>(&n), sizeof n);
      out += v.text;
    }
  }
  return out;
}

std::vector<Value> Decoded(const char* p, size_t size) {
  std::vector<Value> values;
  const char* end = p + size;
  while (p < end) {
    Value v;
    v.kind = static_cast<unsigned char>(*p++);
    if (v.kind == SQLITE_INTEGER) {
      std::memcpy(&v.integer, p, sizeof v.integer);
      p += sizeof v.integer;
    }
    if (v.kind == SQLITE_FLOAT) {
      std::memcpy(&v.real, p, sizeof v.real);
      p += sizeof v.real;
    }
    if (v.kind == SQLITE_TEXT || v.kind == SQLITE_BLOB) {
      uint32_t n = 0;
      std::memcpy(&n, p, sizeof n);
      p += sizeof n;
      v.text.assign(p, n);
      p += n;
    }
    values.push_back(std::move(v));
  }
  return values;
}

long long SessionId(const SvcCtx* svc) {
  return static_cast<long long>(reinterpret_cast<intptr_t>(svc));
}

// The changes of the session's log not yet in STANDIN_UNDO go there.
void KeepUndo(SvcCtx* svc) {
  if (!Global().keepUndo || svc->undoKept == svc->undo.size()) return;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(),
                     "INSERT INTO STANDIN_UNDO (SESSION, OP, TABLE_NAME, ROW_ID, NEW_ROW_ID, OLD) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                     -1, &q, nullptr);
  for (; svc->undoKept < svc->undo.size(); ++svc->undoKept) {
    const Undo& u = svc->undo[svc->undoKept];
    const std::string old = Encoded(u.old);
    sqlite3_reset(q);
    sqlite3_bind_int64(q, 1, SessionId(svc));
    sqlite3_bind_int(q, 2, u.op);
    sqlite3_bind_text(q, 3, u.table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(q, 4, u.rowid);
    sqlite3_bind_int64(q, 5, u.newRowid);
    sqlite3_bind_blob(q, 6, old.data(), static_cast<int>(old.size()), SQLITE_TRANSIENT);
    sqlite3_step(q);
  }
  sqlite3_finalize(q);
}

void ForgetKeptUndo(SvcCtx* svc) {
  if (!Global().keepUndo || svc->undoKept == 0) return;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "DELETE FROM STANDIN_UNDO WHERE SESSION = ?1", -1, &q, nullptr);
  sqlite3_bind_int64(q, 1, SessionId(svc));
  sqlite3_step(q);
  sqlite3_finalize(q);
  svc->undoKept = 0;
}

}  // namespace

void WatchChanges(sqlite3* db) {
  sqlite3_preupdate_hook(db, PreUpdate, nullptr);
}

void UndoLeftOver(sqlite3* db) {
  Global().keepUndo = true;
  sqlite3_exec(
      db,
      "CREATE TABLE IF NOT EXISTS STANDIN_UNDO (SEQ INTEGER PRIMARY KEY, SESSION INTEGER, OP INTEGER, "
      "TABLE_NAME TEXT, ROW_ID INTEGER, NEW_ROW_ID INTEGER, OLD BLOB)",
      nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT OP, TABLE_NAME, ROW_ID, NEW_ROW_ID, OLD FROM STANDIN_UNDO ORDER BY SEQ DESC",
                     -1, &q, nullptr);
  std::vector<Undo> left;
  while (sqlite3_step(q) == SQLITE_ROW) {
    Undo u;
    u.op = sqlite3_column_int(q, 0);
    u.table = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
    u.rowid = sqlite3_column_int64(q, 2);
    u.newRowid = sqlite3_column_int64(q, 3);
    u.old = Decoded(static_cast<const char*>(sqlite3_column_blob(q, 4)),
                    static_cast<size_t>(sqlite3_column_bytes(q, 4)));
    left.push_back(std::move(u));
  }
  sqlite3_finalize(q);
  for (const Undo& u : left) UndoChange(u);
  sqlite3_exec(db, "DELETE FROM STANDIN_UNDO", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

sword Commit(SvcCtx* svc, Error*) {
  ForgetKeptUndo(svc);
  svc->inTransaction = false;
  svc->undo.clear();
  svc->undo.shrink_to_fit();
  ClearTemporaryRows(svc, false);
  return OCI_SUCCESS;
}

void RollbackTo(SvcCtx* svc, size_t mark) {
  State& g = Global();
  SvcCtx* const writer = g.writer;
  g.writer = nullptr;
  // The rows and the kept log change together, as everywhere else.
  sqlite3_exec(Db(), "SAVEPOINT ROLLBACK_TO", nullptr, nullptr, nullptr);
  for (size_t i = svc->undo.size(); i > mark; --i) UndoChange(svc->undo[i - 1]);
  if (svc->undoKept > mark) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(Db(),
                       "DELETE FROM STANDIN_UNDO WHERE SEQ IN (SELECT SEQ FROM STANDIN_UNDO WHERE SESSION = ?1 "
                       "ORDER BY SEQ DESC LIMIT ?2)",
                       -1, &q, nullptr);
    sqlite3_bind_int64(q, 1, SessionId(svc));
    sqlite3_bind_int64(q, 2, static_cast<sqlite3_int64>(svc->undoKept - mark));
    sqlite3_step(q);
    sqlite3_finalize(q);
    svc->undoKept = mark;
  }
  sqlite3_exec(Db(), "RELEASE ROLLBACK_TO", nullptr, nullptr, nullptr);
  svc->undo.resize(mark);
  g.writer = writer;
}

sword Rollback(SvcCtx* svc, Error*) {
  State& g = Global();
  SvcCtx* const writer = g.writer;
  g.writer = nullptr;
  sqlite3_exec(Db(), "BEGIN", nullptr, nullptr, nullptr);
  for (auto it = svc->undo.rbegin(); it != svc->undo.rend(); ++it) UndoChange(*it);
  ForgetKeptUndo(svc);
  sqlite3_exec(Db(), "COMMIT", nullptr, nullptr, nullptr);
  g.writer = writer;
  return Commit(svc, nullptr);
}

ub2 StatementType(const std::string& sql) {
  const std::vector<std::string> w = Words(Upper(sql), 1);
  if (w.empty()) return 0;
  static const std::map<std::string, ub2> kinds = {
      {"SELECT", OCI_STMT_SELECT},   {"WITH", OCI_STMT_SELECT},   {"UPDATE", OCI_STMT_UPDATE},
      {"DELETE", OCI_STMT_DELETE},   {"INSERT", OCI_STMT_INSERT}, {"CREATE", OCI_STMT_CREATE},
      {"DROP", OCI_STMT_DROP},       {"ALTER", OCI_STMT_ALTER},   {"BEGIN", OCI_STMT_BEGIN},
      {"DECLARE", OCI_STMT_DECLARE}, {"CALL", OCI_STMT_CALL},     {"MERGE", OCI_STMT_MERGE}};
  auto found = kinds.find(w[0]);
  return found == kinds.end() ? 0 : found->second;
}

sword Execute(SvcCtx* svc, Stmt* stmt, Error* error, ub4 iters, ub4 mode) {
  State& g = Global();
  g.record.executeMode = mode;
  g.record.executeIters = iters;
  ++g.record.executes;
  error->batch.clear();
  // Error Messages, ORA-03114 for a session the server ended, ORA-03113 at the call that ends it;
  // SQL Language Reference, "COMMIT": the work of a session that ends abnormally is rolled back.
  if (svc->cut || !svc->session || !svc->session->begun)
    return Report(error, OCI_ERROR, 3114, "not connected to ORACLE");
  g.running = svc;
  BeginComparisons();
  std::string sql = Trim(stmt->sql);
  std::string upper = Upper(sql);
  if (!g.cutFragment.empty() && upper.find(Upper(g.cutFragment)) != std::string::npos &&
      --g.cutCountdown == 0) {
    // As Oracle's own clean-up does for a session that is gone: its transaction is rolled back.
    g.cutFragment.clear();
    Rollback(svc, error);
    svc->cut = true;
    return Report(error, OCI_ERROR, 3113, "end-of-file on communication channel");
  }
  std::vector<std::string> w = Words(upper, 4);
  stmt->rows.Clear();
  stmt->columns.clear();
  stmt->next = 0;
  stmt->rowCount = 0;
  stmt->executed = true;
  const bool commitOnSuccess = (mode & OCI_COMMIT_ON_SUCCESS) != 0;
  if (w.empty()) return Report(error, OCI_ERROR, 900, "invalid SQL statement");

  const std::string verb = w[0];
  if (verb == "CREATE" || verb == "DROP" || verb == "ALTER" || verb == "BEGIN" || verb == "DECLARE") {
    bool handled = false;
    if (const sword s = ExecuteSequenceOrTemporary(svc, sql, error, handled); handled) return s;
    if (const sword s = ExecuteUnitOrBlock(svc, sql, commitOnSuccess, error, handled); handled) return s;
    if (verb == "DROP" && w.size() > 1 && w[1] == "INDEX") {
      if (sword s = Commit(svc, error); s != OCI_SUCCESS) return s;
      if (const sword s = DropIndex(upper, error, handled); handled) return s;
    }
  }
  // A table is made in the schema its name gives, or the current one, where no object of its
  // namespace may have its name.
  static const std::regex createTable(
      R"(^CREATE\s+TABLE\s+((?:"[^"]+"|[A-Z0-9_$#]+)(?:\s*\.\s*(?:"[^"]+"|[A-Z0-9_$#]+))?))");
  std::smatch creates;
  std::optional<SchemaName> created;
  if (verb == "CREATE" && std::regex_search(upper, creates, createTable)) created = InSchema(creates[1]);
  // From here on tables go by the names SQLite holds them under.
  if (verb != "BEGIN" && verb != "DECLARE") {
    sql = WithoutOwners(sql);
    upper = Upper(sql);
    w = Words(upper, 4);
  }
  static const std::regex dropBlock(R"(EXECUTE\s+IMMEDIATE\s+'DROP\s+TABLE\s+([A-Z0-9_$#]+)(\s+CASCADE\s+CONSTRAINTS)?'\s*;)");
  std::smatch dropped;
  if ((verb == "BEGIN" || verb == "DECLARE") && std::regex_search(upper, dropped, dropBlock)) {
    if (sword s = Commit(svc, error); s != OCI_SUCCESS) return s;
    // The block asks ALL_TABLES for the table in the current schema: another schema's table of the
    // same name is left alone.
    const std::optional<std::string> stored = StoredTable(CurrentSchema(svc), dropped[1]);
    if (!stored) return OCI_SUCCESS;
    return DropTable(*stored, dropped[2].matched, error);
  }
  if (verb == "BEGIN" || verb == "DECLARE" || (verb == "SET" && w.size() > 1 && w[1] == "CONSTRAINTS")) {
    return commitOnSuccess ? Commit(svc, error) : OCI_SUCCESS;
  }
  if (verb == "ALTER" && w.size() > 1 && w[1] == "SESSION") return AlterSession(svc, sql, error);
  if (verb == "COMMIT") return Commit(svc, error);
  if (verb == "ROLLBACK") return Rollback(svc, error);
  // SQL Language Reference, "COMMIT": an implicit COMMIT before any syntactically valid DDL
  // statement, and after one that succeeds.
  const bool ddl = verb == "CREATE" || verb == "DROP" || verb == "ALTER" || verb == "TRUNCATE" ||
                   verb == "GRANT" || verb == "REVOKE" || verb == "COMMENT";
  if (ddl) {
    if (sword s = Commit(svc, error); s != OCI_SUCCESS) return s;
    if (sword s = CheckAccountStatement(sql, error); s != OCI_SUCCESS) return s;
    if (w.size() > 1 && w[1] == "USER" && verb != "ALTER") {
      bool handled = false;
      const sword s = ExecuteUserStatement(sql, error, handled);
      if (handled) return s;
    }
    if (verb == "GRANT" || verb == "REVOKE" || verb == "COMMENT" || (w.size() > 1 && w[1] == "USER"))
      return OCI_SUCCESS;
    static const std::regex index(R"(^CREATE\s+(?:UNIQUE\s+)?INDEX\s+([A-Z0-9_$#]+)\s+ON\s+([A-Z0-9_$#]+))");
    static const std::regex constraint(
        R"(^ALTER\s+TABLE\s+([A-Z0-9_$#]+)\s+ADD\s+CONSTRAINT\s+([A-Z0-9_$#]+))");
    std::smatch m;
    bool handled = false;
    if (const sword s = AlterConstraintState(upper, error, handled); handled) return s;
    if (const sword s = DropConstraint(upper, error, handled); handled) return s;
    const sword s = ExecuteKeyStatement(sql, error, handled);
    // Keys the stand-in enforces are named in the dictionary as well, once they hold.
    if (handled) {
      if (s == OCI_SUCCESS && std::regex_search(upper, m, index))
        AddToDictionary("INDEX", m[1], m[2], upper, nullptr);
      if (s == OCI_SUCCESS && std::regex_search(upper, m, constraint))
        AddToDictionary("CONSTRAINT", m[2], m[1], upper, nullptr);
      return s;
    }
    if (std::regex_search(upper, m, index)) return AddToDictionary("INDEX", m[1], m[2], upper, error);
    if (std::regex_search(upper, m, constraint))
      return AddToDictionary("CONSTRAINT", m[2], m[1], upper, error);
    static const std::regex dropTable(R"re(^DROP\s+TABLE\s+(?:"?([A-Z0-9_$#]+)"?\s*\.\s*)?"?([A-Z0-9_$#]+))re");
    if (verb == "DROP" && std::regex_search(upper, m, dropTable)) {
      // Names are resolved already: one still qualified is another schema's table.
      if (m[1].matched) return Report(error, OCI_ERROR, 942, "table or view does not exist");
      return DropTable(m[2], upper.find("CASCADE CONSTRAINTS") != std::string::npos, error);
    }
  }
  if (ddl && created) {
    if (const sword refused = CheckCreateTable(sql, error); refused != OCI_SUCCESS) return refused;
    if (NameUsed(Namespace::Object, created->owner, created->name))
      return Report(error, OCI_ERROR, 955, "name is already used by an existing object");
  }
  std::string translated = RewriteExpressions(Translate(NullForEmptyText(sql), *stmt));
  if (verb == "TRUNCATE" && w.size() > 2) translated = "DELETE FROM " + w[2];
  std::string typedTable;
  std::vector<ColumnRule> columnRules;
  std::vector<TableKey> keys;
  if (verb == "CREATE" && w.size() > 1 && w[1] == "TABLE")
    translated = RewriteCreateTable(translated, typedTable, columnRules, keys);
  for (const TableKey& key : keys)
    if (created && !key.name.empty() && NameUsed(Namespace::Constraint, created->owner, key.name))
      return Report(error, OCI_ERROR, 2264, "name already used by an existing constraint");
  if (!translated.empty() && translated.back() == ';') translated.pop_back();
  if (!ddl) translated = TypedComparisons(translated);

  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(Db(), translated.c_str(), -1, &q, nullptr) != SQLITE_OK) {
    sword s = SqliteError(error);
    sqlite3_finalize(q);
    return s;
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(q, sqlite3_finalize);

  if (stmt->stmtType == OCI_STMT_SELECT) {
    if (sword s = BindRow(stmt, q, 0, error); s != OCI_SUCCESS) return s;
    const int columns = sqlite3_column_count(q);
    BeginStatementRows();
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) stmt->rows.Add(q, columns);
    if (rc != SQLITE_DONE) return SqliteError(error);
    std::vector<Value> first;
    if (!stmt->rows.empty()) stmt->rows.Read(0, first);
    for (int c = 0; c < columns; ++c) {
      stmt->columns.push_back(Describe(sqlite3_column_name(q, c), sqlite3_column_decltype(q, c),
                                       first.empty() ? nullptr : &first[c]));
    }
    return OCI_SUCCESS;
  }

  // Oracle Call Interface Programmer's Guide, "OCIStmtExecute()": iters of a non-query is at least
  // 1 (Error Messages, ORA-24333); "Batch Error Mode": with OCI_BATCH_ERRORS the rows refused are
  // kept on the error handle and the execute answers ORA-24381.
  if (iters == 0) return Report(error, OCI_ERROR, 24333, "zero iteration count");
  if (!ddl) svc->inTransaction = true;
  // The rows of one execute go in under one SQLite transaction, so the database is held once, briefly.
  struct Writing {
    explicit Writing(SvcCtx* svc) {
      Global().writer = svc;
      sqlite3_exec(Db(), "SAVEPOINT EXECUTE_ROWS", nullptr, nullptr, nullptr);
    }
    ~Writing() {
      SvcCtx* svc = Global().writer;
      Global().writer = nullptr;
      KeepUndo(svc);
      sqlite3_exec(Db(), "RELEASE EXECUTE_ROWS", nullptr, nullptr, nullptr);
    }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
  } writing(svc);
  const bool batchErrors = (mode & OCI_BATCH_ERRORS) != 0;
  for (ub4 row = 0; row < iters; ++row) {
    sqlite3_reset(q);
    sqlite3_clear_bindings(q);
    Error rowError;
    sword s = BindRow(stmt, q, row, &rowError);
    BeginStatementRows();
    if (s == OCI_SUCCESS && sqlite3_step(q) != SQLITE_DONE) s = SqliteError(&rowError);
    if (s == OCI_SUCCESS) {
      stmt->rowCount += static_cast<ub4>(sqlite3_changes(Db()));
      if (verb == "INSERT" && w.size() > 2) s = Rewrite(w[2], &rowError);
    }
    if (s == OCI_SUCCESS) continue;
    if (!batchErrors || iters == 1) {
      error->records = rowError.records;
      return s;
    }
    error->batch.push_back({row, rowError.records.front()});
  }
  if (sword s = InstallColumnRules(typedTable, columnRules, error); s != OCI_SUCCESS) return s;
  if (!typedTable.empty()) RecordOwner(typedTable, created ? created->owner : CurrentSchema(svc));
  if (sword s = MakeTableKeys(typedTable, keys, error); s != OCI_SUCCESS) return s;
  if (commitOnSuccess || ddl) {
    if (sword s = Commit(svc, error); s != OCI_SUCCESS) return s;
  }
  if (!error->batch.empty()) return Report(error, OCI_SUCCESS_WITH_INFO, 24381, "error(s) in array DML");
  return OCI_SUCCESS;
}

// Oracle Call Interface Programmer's Guide, "OCIStmtFetch2()", "Indicator Variables" and "Return
// and Error Codes for Data Conversion": a NULL fetched without an indicator is ORA-01405; a value
// cut to its buffer sets the indicator to its length and the return code to 1406, and the fetch
// answers OCI_SUCCESS_WITH_INFO with ORA-01406 (Error Messages, ORA-24338, ORA-01007).
sword Fetch(Stmt* stmt, Error* error) {
  if (!stmt->executed) return Report(error, OCI_ERROR, 24338, "statement handle not executed");
  if (stmt->next >= stmt->rows.size()) return OCI_NO_DATA;
  stmt->rows.Read(stmt->next++, stmt->current);
  std::vector<Value>& row = stmt->current;
  ++stmt->rowCount;
  bool truncated = false;
  for (auto& [position, define] : stmt->defines) {
    if (position == 0 || position > row.size())
      return Report(error, OCI_ERROR, 1007, "variable not in select list");
    Value& v = row[position - 1];
    Define& d = *define;
    if (d.returnCode) *d.returnCode = 0;
    if (v.kind == SQLITE_NULL) {
      if (!d.indicator) return Report(error, OCI_ERROR, 1405, "fetched column value is NULL");
      *d.indicator = -1;
      continue;
    }
    if (d.indicator) *d.indicator = 0;
    switch (d.dty) {
      case SQLT_INT: {
        int64_t n = v.kind == SQLITE_INTEGER ? v.integer
                    : v.kind == SQLITE_FLOAT ? static_cast<int64_t>(v.real)
                                             : std::atoll(v.text.c_str());
        if (d.size == 4) {
          const int32_t m = static_cast<int32_t>(n);
          std::memcpy(d.value, &m, 4);
        } else {
          std::memcpy(d.value, &n, 8);
        }
        if (d.length) *d.length = static_cast<ub2>(d.size);
        break;
      }
      case SQLT_VNU: {
        std::optional<Rational> number = ParseNumber(Trim(AsText(v)));
        if (!number) return Report(error, OCI_ERROR, 1722, "invalid number");
        if (HoldAsNumber(*number) == NumberRange::Overflow) return Report(error, OCI_ERROR, 1426, "numeric overflow");
        const VarnumBytes bytes = EncodeVarnum(*number);
        std::memcpy(d.value, bytes.data(), std::min<size_t>(bytes.size(), d.size));
        if (d.length) *d.length = static_cast<ub2>(kVarnumBytes);
        break;
      }
      case SQLT_FLT:
      case SQLT_BDOUBLE: {
        const double x = v.kind == SQLITE_INTEGER ? static_cast<double>(v.integer)
                         : v.kind == SQLITE_FLOAT ? v.real
                                                  : std::atof(v.text.c_str());
        std::memcpy(d.value, &x, 8);
        break;
      }
      case SQLT_CHR:
      case SQLT_STR:
      case SQLT_BIN: {
        // Stored text goes out as it is: only other kinds are converted first.
        std::string converted;
        if (d.dty != SQLT_BIN && v.kind != SQLITE_TEXT) converted = AsText(v);
        const std::string& bytes = d.dty == SQLT_BIN || v.kind == SQLITE_TEXT ? v.text : converted;
        const size_t room = d.dty == SQLT_STR ? d.size - 1 : d.size;
        const size_t n = std::min(bytes.size(), room);
        std::memcpy(d.value, bytes.data(), n);
        if (d.dty == SQLT_STR) d.value[n] = 0;
        if (d.length) *d.length = static_cast<ub2>(n);
        if (n < bytes.size()) {
          truncated = true;
          if (d.indicator) *d.indicator = static_cast<sb2>(std::min<size_t>(bytes.size(), 32767));
          if (d.returnCode) *d.returnCode = ORA_FETCH_TRUNCATED;
        }
        break;
      }
      case SQLT_TIMESTAMP: {
        Stamp* stamp = Pointed<Stamp>(d.value);
        if (!stamp) return OCI_INVALID_HANDLE;
        if (!ParseStamp(AsText(v), *stamp))
          return Report(error, OCI_ERROR, 1861, "literal does not match format string");
        break;
      }
      case SQLT_CLOB:
      case SQLT_BLOB: {
        Lob* lob = Pointed<Lob>(d.value);
        if (!lob) return OCI_INVALID_HANDLE;
        lob->clob = d.dty == SQLT_CLOB;
        // The row is not fetched again: its text moves into the locator.
        lob->data = v.kind == SQLITE_BLOB || v.kind == SQLITE_TEXT ? std::move(v.text) : AsText(v);
        const ub4 prefetch = Global().lobPrefetch;
        // A text's characters are at most its bytes: only a long one needs counting.
        lob->prefetched = prefetch > 0 &&
                          (lob->data.size() <= prefetch || (lob->clob && Utf8Length(lob->data) <= prefetch));
        break;
      }
      default:
        return Report(error, OCI_ERROR, 3115,
                      fmt::format("unsupported network datatype or representation ({})", d.dty));
    }
  }
  if (truncated) return Report(error, OCI_SUCCESS_WITH_INFO, 1406, "fetched column value was truncated");
  return OCI_SUCCESS;
}

std::string StoredText(const char* text, size_t bytes) {
  if (!Global().storeLatin1) return std::string(text, bytes);
  std::string out;
  for (size_t i = 0; i < bytes;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t n = 1;
    while (i + n < bytes && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    // One byte (ASCII) or two bytes led by 0xC2 or 0xC3 (U+0080 to U+00FF) are Latin-1.
    if (lead < 0x80 || (n == 2 && (lead == 0xC2 || lead == 0xC3)))
      out.append(text + i, n);
    else
      out += '?';
    i += n;
  }
  return out;
}

// Eight bytes at a time: long CLOBs are measured on every read.
size_t Utf8Length(std::string_view text) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  size_t n = 0, i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // A continuation byte has its top bit set and the next one clear; the multiplication adds up
    // the eight marks in the top byte.
    const uint64_t marks = (word & ~(word << 1) & kHigh) >> 7;
    n += 8 - static_cast<size_t>((marks * 0x0101010101010101ull) >> 56);
  }
  for (; i < text.size(); ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return n;
}

}  // namespace standin
