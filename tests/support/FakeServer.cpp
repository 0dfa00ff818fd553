#include "support/FakeServer.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdio>
#include <regex>
#include <stdexcept>

#include "base/TextUtil.h"

namespace kestrel {

namespace {

bool ContainsText(const std::string& text, const std::string& part) {
  return UpperAscii(text).find(UpperAscii(part)) != std::string::npos;
}

bool IsWordChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || c == '#' || u >= 0x80;
}

// The first `count` words of a statement, upper-cased, after blanks and comments.
std::vector<std::string> FirstWords(const std::string& sql, size_t count) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < sql.size() && words.size() < count) {
    if (static_cast<unsigned char>(sql[i]) <= ' ') {
      ++i;
    } else if (sql.compare(i, 2, "--") == 0) {
      size_t e = sql.find_first_of("\r\n", i);
      i = e == std::string::npos ? sql.size() : e;
    } else if (sql.compare(i, 2, "/*") == 0) {
      size_t e = sql.find("*/", i + 2);
      i = e == std::string::npos ? sql.size() : e + 2;
    } else if (IsWordChar(sql[i])) {
      size_t b = i;
      while (i < sql.size() && IsWordChar(sql[i])) ++i;
      words.push_back(UpperAscii(sql.substr(b, i - b)));
    } else {
      break;
    }
  }
  return words;
}

// Type of a declared SQLite column type, with size, precision and scale.
ColumnInfo InfoFromDeclType(const std::string& name, const char* declType) {
  ColumnInfo info;
  info.name = name;
  if (!declType) return info;
  std::string decl = UpperAscii(declType);
  std::vector<int> args;
  if (size_t open = decl.find('('); open != std::string::npos) {
    std::string inside = decl.substr(open + 1);
    int a = 0, b = 0;
    int n = std::sscanf(inside.c_str(), "%d , %d", &a, &b);
    if (n >= 1) args.push_back(a);
    if (n >= 2) args.push_back(b);
    decl = Trim(decl.substr(0, open));
  }
  auto has = [&](const char* w) { return decl.find(w) != std::string::npos; };
  if (has("VARCHAR") || has("VARCHAR2") || has("NVARCHAR")) {
    info.type = decl.find("(MAX") != std::string::npos ? FieldType::Memo : FieldType::String;
    info.size = args.empty() ? 0 : args[0];
  } else if (has("CHAR")) {
    info.type = FieldType::FixedChar;
    info.size = args.empty() ? 1 : args[0];
  } else if (has("CLOB") || has("TEXT") || has("LONG") || has("MEMO")) {
    info.type = FieldType::Memo;
  } else if (has("BLOB") || has("IMAGE") || has("BINARY") || has("RAW")) {
    info.type = FieldType::Blob;
  } else if (has("BIGINT")) {
    info.type = FieldType::LargeInt;
  } else if (has("SMALLINT") || has("TINYINT")) {
    info.type = FieldType::SmallInt;
  } else if (has("INT")) {
    info.type = FieldType::Integer;
  } else if (has("NUMBER") || has("NUMERIC") || has("DECIMAL") || has("MONEY")) {
    info.precision = args.empty() ? 0 : args[0];
    info.scale = args.size() > 1 ? args[1] : 0;
    if (args.empty() || info.scale > 0 || info.precision > 18)
      info.type = FieldType::Decimal;
    else
      info.type = info.precision <= 9 ? FieldType::Integer : FieldType::LargeInt;
  } else if (has("FLOAT") || has("REAL") || has("DOUBLE")) {
    info.type = FieldType::Float;
  } else if (has("DATE") || has("TIME")) {
    info.type = FieldType::DateTime;
  } else if (has("BIT") || has("BOOL")) {
    info.type = FieldType::Boolean;
  }
  return info;
}

std::string DeclTypeOf(const ColumnInfo& c) {
  switch (c.type) {
    case FieldType::SmallInt:
      return "SMALLINT";
    case FieldType::Integer:
      return "INTEGER";
    case FieldType::LargeInt:
      return "BIGINT";
    case FieldType::Decimal:
      return c.precision > 0 ? fmt::format("DECIMAL({},{})", c.precision, c.scale) : std::string("DECIMAL");
    case FieldType::Float:
      return "FLOAT";
    case FieldType::String:
      return c.size > 0 ? fmt::format("VARCHAR({})", c.size) : std::string("VARCHAR");
    case FieldType::FixedChar:
      return fmt::format("CHAR({})", c.size > 0 ? c.size : 1);
    case FieldType::Memo:
      return "TEXT";
    case FieldType::DateTime:
      return "DATETIME";
    case FieldType::Boolean:
      return "BIT";
    case FieldType::Blob:
      return "BLOB";
    case FieldType::Unknown:
      return "";
  }
  return "";
}

bool ParseDateTime(const std::string& s, DateTime& out) {
  DateTime d;
  char frac[16] = {0};
  int n = std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%9[0-9]", &d.year, &d.month, &d.day, &d.hour,
                      &d.minute, &d.second, frac);
  if (n < 3 || (n > 3 && n < 6)) return false;
  if (n == 7) {
    std::string f = frac;
    f.resize(9, '0');
    d.nanosecond = std::stoi(f);
  }
  out = d;
  return true;
}

bool IsPlainNumber(const std::string& s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  bool digits = false, dot = false;
  for (; i < s.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(s[i])))
      digits = true;
    else if (s[i] == '.' && !dot)
      dot = true;
    else
      return false;
  }
  return digits;
}

// A column value as the driver would type it.
Variant ReadValue(sqlite3_stmt* st, int col, FieldType type) {
  int storage = sqlite3_column_type(st, col);
  if (storage == SQLITE_NULL) return Variant();
  auto text = [&] {
    const unsigned char* p = sqlite3_column_text(st, col);
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, col)));
  };
  switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
      if (storage == SQLITE_INTEGER) return Variant(static_cast<int64_t>(sqlite3_column_int64(st, col)));
      if (storage == SQLITE_FLOAT) return Variant(sqlite3_column_double(st, col));
      return Variant(text());
    case FieldType::Decimal:
      if (storage == SQLITE_INTEGER) return Variant(Decimal{std::to_string(sqlite3_column_int64(st, col))});
      if (storage == SQLITE_FLOAT) return Variant(Decimal{fmt::format("{}", sqlite3_column_double(st, col))});
      if (std::string t = text(); IsPlainNumber(t)) return Variant(Decimal{t});
      return Variant(text());
    case FieldType::Float:
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
        return Variant(sqlite3_column_double(st, col));
      return Variant(text());
    case FieldType::DateTime: {
      DateTime d;
      if (storage == SQLITE_TEXT && ParseDateTime(text(), d)) return Variant(d);
      return Variant(text());
    }
    case FieldType::Boolean:
      if (storage == SQLITE_INTEGER) return Variant(sqlite3_column_int64(st, col) != 0);
      return Variant(text());
    case FieldType::Blob: {
      const void* p = sqlite3_column_blob(st, col);
      int n = sqlite3_column_bytes(st, col);
      return Variant(Bytes{std::string(static_cast<const char*>(p), static_cast<size_t>(n))});
    }
    default:
      if (storage == SQLITE_BLOB) {
        const void* p = sqlite3_column_blob(st, col);
        return Variant(Bytes{
            std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, col)))});
      }
      if (type == FieldType::Unknown && storage == SQLITE_INTEGER)
        return Variant(static_cast<int64_t>(sqlite3_column_int64(st, col)));
      if (type == FieldType::Unknown && storage == SQLITE_FLOAT)
        return Variant(sqlite3_column_double(st, col));
      return Variant(text());
  }
}

FieldType TypeOfStorage(int storage) {
  switch (storage) {
    case SQLITE_INTEGER:
      return FieldType::LargeInt;
    case SQLITE_FLOAT:
      return FieldType::Float;
    case SQLITE_BLOB:
      return FieldType::Blob;
    default:
      return FieldType::String;
  }
}

FieldType TypeOfValue(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Integer:
      return FieldType::Integer;
    case Variant::Kind::Decimal:
      return FieldType::Decimal;
    case Variant::Kind::Float:
      return FieldType::Float;
    case Variant::Kind::DateTime:
      return FieldType::DateTime;
    case Variant::Kind::Boolean:
      return FieldType::Boolean;
    case Variant::Kind::Bytes:
      return FieldType::Blob;
    default:
      return FieldType::String;
  }
}

class VectorResultSet : public ResultSet {
 public:
  VectorResultSet(std::vector<ColumnInfo> columns, std::vector<Row> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}
  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool Next(Row& row) override {
    if (next_ >= rows_.size()) return false;
    row = rows_[next_++];
    return true;
  }

 private:
  std::vector<ColumnInfo> columns_;
  std::vector<Row> rows_;
  size_t next_ = 0;
};

// A result that breaks off: after `rows` rows the next fetch fails.
class BreakingResultSet : public ResultSet {
 public:
  BreakingResultSet(std::unique_ptr<ResultSet> inner, int rows, DatabaseError error,
                    std::function<void()> first)
      : inner_(std::move(inner)), left_(rows), error_(std::move(error)), first_(std::move(first)) {}
  const std::vector<ColumnInfo>& Columns() const override { return inner_->Columns(); }
  bool Next(Row& row) override {
    if (left_-- <= 0) {
      if (first_) first_();
      throw error_;
    }
    return inner_->Next(row);
  }

 private:
  std::unique_ptr<ResultSet> inner_;
  int left_;
  DatabaseError error_;
  std::function<void()> first_;
};

void NvlFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

// SYS_CONTEXT('USERENV','CURRENT_SCHEMA'): the fake's one schema.
void SysContextFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_text(ctx, kFakeSchema, -1, SQLITE_STATIC);
}

}  // namespace

std::vector<ColumnInfo> FakeTable::Infos() const {
  std::vector<ColumnInfo> infos;
  for (size_t i = 0; i < columns.size(); ++i) {
    ColumnInfo info;
    info.name = columns[i].name;
    info.type = columns[i].type;
    info.size = columns[i].size;
    if (info.type == FieldType::Unknown) {
      info.type = FieldType::String;
      for (const Row& r : rows)
        if (i < r.size() && !r[i].IsNull()) {
          info.type = TypeOfValue(r[i]);
          break;
        }
    }
    infos.push_back(info);
  }
  return infos;
}

struct FakeServer::Impl {
  FakeServer& server;
  sqlite3* db = nullptr;
  struct AnswerRule {
    std::string part;
    std::function<FakeTable(const std::string&)> answer;
  };
  struct Hook {
    std::string part;
    std::function<void(const std::string&)> hook;
  };
  std::vector<AnswerRule> answers;
  std::vector<Hook> hooks;
  struct FetchFault {
    std::string part;
    int rows;
    std::string message;
    int code;
    std::function<void()> first;
  };
  std::vector<FetchFault> fetchFaults;
  struct BatchFault {
    std::string part;
    size_t rows;
    std::string message;
    int code;
    bool used = false;
  };
  std::vector<BatchFault> batchFaults;

  explicit Impl(FakeServer& s) : server(s) {
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) throw std::runtime_error("cannot open SQLite");
  }
  ~Impl() { sqlite3_close_v2(db); }

  bool Oracle() const { return server.flavor_ == FakeFlavor::Oracle; }

  // The server's own words for a SQLite failure.
  DatabaseError Translate(const std::string& msg) const {
    std::smatch m;
    if (std::regex_search(msg, m, std::regex("no such table: (?:main\\.)?(\\S+)")))
      return Oracle() ? DatabaseError("ORA-00942: table or view does not exist", 942)
                      : DatabaseError("Invalid object name '" + m[1].str() + "'.", 208);
    if (std::regex_search(msg, m, std::regex("table (\\S+) already exists")))
      return Oracle() ? DatabaseError("ORA-00955: name is already used by an existing object", 955)
                      : DatabaseError(
                            "There is already an object named '" + m[1].str() + "' in the database.", 2714);
    if (std::regex_search(msg, m, std::regex("(UNIQUE|PRIMARY KEY) constraint failed: (\\S+)")))
      return Oracle() ? DatabaseError("ORA-00001: unique constraint (" + m[2].str() + ") violated", 1)
                      : DatabaseError("Violation of UNIQUE KEY constraint '" + m[2].str() +
                                          "'. Cannot insert duplicate key.",
                                      2627);
    if (std::regex_search(msg, m, std::regex("NOT NULL constraint failed: (\\w+)\\.(\\w+)")))
      return Oracle()
                 ? DatabaseError("ORA-01400: cannot insert NULL into (\"" + UpperAscii(m[1].str()) + "\".\"" +
                                     UpperAscii(m[2].str()) + "\")",
                                 1400)
                 : DatabaseError("Cannot insert the value NULL into column '" + m[2].str() + "', table '" +
                                     m[1].str() + "'; column does not allow nulls. INSERT fails.",
                                 515);
    if (std::regex_search(msg, m, std::regex("no such column: (\\S+)")))
      return Oracle()
                 ? DatabaseError("ORA-00904: \"" + UpperAscii(m[1].str()) + "\": invalid identifier", 904)
                 : DatabaseError("Invalid column name '" + m[1].str() + "'.", 207);
    return Oracle() ? DatabaseError("ORA-00900: invalid SQL statement (" + msg + ")", 900)
                    : DatabaseError(msg, 102);
  }

  sqlite3_stmt* PrepareRaw(const std::string& sql, const char** tail = nullptr) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, tail) != SQLITE_OK)
      throw Translate(sqlite3_errmsg(db));
    return st;
  }

  void Bind(sqlite3_stmt* st, const std::vector<Variant>& params) {
    int expected = sqlite3_bind_parameter_count(st);
    if (static_cast<int>(params.size()) != expected) {
      sqlite3_finalize(st);
      throw Oracle()
          ? DatabaseError("ORA-01008: not all variables bound", 1008)
          : DatabaseError(fmt::format("COUNT field incorrect or syntax error ({} parameters for {} markers)",
                                      params.size(), expected),
                          0, "07002");
    }
    for (size_t i = 0; i < params.size(); ++i) {
      int idx = static_cast<int>(i) + 1;
      if (Oracle()) {
        int named = sqlite3_bind_parameter_index(st, (":" + std::to_string(i + 1)).c_str());
        if (named > 0) idx = named;
      }
      const Variant& v = params[i];
      switch (v.kind()) {
        case Variant::Kind::Null:
          sqlite3_bind_null(st, idx);
          break;
        case Variant::Kind::Integer:
          sqlite3_bind_int64(st, idx, v.integer());
          break;
        case Variant::Kind::Float:
          sqlite3_bind_double(st, idx, v.floating());
          break;
        case Variant::Kind::Boolean:
          sqlite3_bind_int(st, idx, v.boolean() ? 1 : 0);
          break;
        case Variant::Kind::Bytes:
          sqlite3_bind_blob64(st, idx, v.bytes().data.data(), v.bytes().data.size(), SQLITE_TRANSIENT);
          break;
        default: {
          std::string s = v.AsString();
          sqlite3_bind_text64(st, idx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
      }
    }
  }

  // Oracle-only tails that SQLite does not take.
  std::string Adapt(const std::string& sql) const {
    if (!Oracle()) return sql;
    static const std::regex tail("\\s+(CASCADE\\s+CONSTRAINTS(\\s+PURGE)?|PURGE)\\s*$", std::regex::icase);
    // SQLite's type names take numbers only: "VARCHAR2(30 CHAR)" is "VARCHAR2(30)" here.
    static const std::regex unit("(\\(\\s*\\d+)\\s+(CHAR|BYTE)\\s*\\)", std::regex::icase);
    return std::regex_replace(std::regex_replace(sql, tail, ""), unit, "$1)");
  }

  static bool RunsOnSqlite(const std::string& sql) {
    std::vector<std::string> w = FirstWords(sql, 2);
    if (w.empty()) return false;
    if (w[0] == "SELECT" || w[0] == "WITH" || w[0] == "INSERT" || w[0] == "UPDATE" || w[0] == "DELETE")
      return true;
    return w.size() == 2 && (w[0] == "CREATE" || w[0] == "DROP") && w[1] == "TABLE";
  }

  void Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "SQLite error";
      sqlite3_free(err);
      throw Translate(msg);
    }
  }

  bool UserExists(const std::string& name) {
    sqlite3_stmt* st = PrepareRaw("select count(*) from all_users where USERNAME = ?");
    sqlite3_bind_text(st, 1, UpperAscii(name).c_str(), -1, SQLITE_TRANSIENT);
    bool exists = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) > 0;
    sqlite3_finalize(st);
    return exists;
  }

  // Statements that are only recorded, with the few emulations FakeOracle has.
  void Emulate(const std::string& sql) {
    if (!Oracle()) return;
    std::vector<std::string> w = FirstWords(sql, 3);
    if (w.size() == 3 && w[0] == "CREATE" && w[1] == "USER") {
      std::string name = UpperAscii(w[2]);
      if (UserExists(name))
        throw DatabaseError("ORA-01920: user name '" + name + "' conflicts with another user or role name",
                            1920);
      Exec("insert into all_users (USERNAME) values ('" + name + "')");
    } else if (w.size() == 3 && w[0] == "DROP" && w[1] == "USER") {
      std::string name = UpperAscii(w[2]);
      if (!UserExists(name)) throw DatabaseError("ORA-01918: user '" + name + "' does not exist", 1918);
      Exec("delete from all_users where USERNAME = '" + name + "'");
    }
    static const std::regex dropInBlock(
        "EXECUTE\\s+IMMEDIATE\\s+'DROP\\s+TABLE\\s+([A-Za-z0-9_$#]+)(\\s+CASCADE\\s+CONSTRAINTS)?'",
        std::regex::icase);
    std::smatch m;
    if (std::regex_search(sql, m, dropInBlock)) Exec("drop table if exists " + m[1].str());
  }
};

// The result of a SQLite query, read whole when the query runs: errors surface then, and no
// statement stays pending (SQLite would refuse to drop a table while one is).
class SqliteResultSet : public ResultSet {
 public:
  SqliteResultSet(FakeServer::Impl& server, sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    int n = sqlite3_column_count(st);
    for (int i = 0; i < n && (rc == SQLITE_ROW || rc == SQLITE_DONE); ++i) {
      ColumnInfo info = InfoFromDeclType(sqlite3_column_name(st, i), sqlite3_column_decltype(st, i));
      if (info.type == FieldType::Unknown)
        info.type = rc == SQLITE_ROW ? TypeOfStorage(sqlite3_column_type(st, i)) : FieldType::String;
      columns_.push_back(info);
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
      Row row(columns_.size());
      for (size_t i = 0; i < columns_.size(); ++i)
        row[i] = ReadValue(st, static_cast<int>(i), columns_[i].type);
      rows_.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
      std::string msg = sqlite3_errmsg(server.db);
      sqlite3_finalize(st);
      throw server.Translate(msg);
    }
    sqlite3_finalize(st);
  }
  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool Next(Row& row) override {
    if (next_ >= rows_.size()) return false;
    row = std::move(rows_[next_++]);
    return true;
  }

 private:
  std::vector<ColumnInfo> columns_;
  std::vector<Row> rows_;
  size_t next_ = 0;
};

class FakeConnection;

class FakeStatement : public Statement {
 public:
  FakeStatement(FakeConnection& conn, std::string sql) : conn_(conn), sql_(std::move(sql)) {}
  std::unique_ptr<ResultSet> Query(const std::vector<Variant>& params) override;
  int64_t Execute(const std::vector<Variant>& params) override;
  std::vector<std::optional<DatabaseError>> ExecuteBatch(const std::vector<Row>& rows) override;

 private:
  FakeConnection& conn_;
  std::string sql_;
};

class FakeConnection : public Connection {
 public:
  explicit FakeConnection(FakeServer& server) : server_(server), alive_(server.alive_) {
    std::lock_guard lock(server_.mutex_);
    ++server_.openConnections_;
  }
  ~FakeConnection() override {
    if (!*alive_) return;
    std::lock_guard lock(server_.mutex_);
    if (server_.OnDisconnect) server_.OnDisconnect();
    if (!autoCommit_ && server_.inTransaction_) {
      End(FakeCall::Kind::Rollback);
    }
    FakeCall c;
    c.kind = FakeCall::Kind::Disconnect;
    server_.calls_.push_back(c);
    --server_.openConnections_;
  }
  std::unique_ptr<Statement> Prepare(const std::string& sql) override {
    return std::make_unique<FakeStatement>(*this, sql);
  }
  void SetAutoCommit(bool on) override {
    std::lock_guard lock(server_.mutex_);
    FakeCall c;
    c.kind = FakeCall::Kind::AutoCommit;
    c.on = on;
    server_.calls_.push_back(c);
    if (on && server_.inTransaction_) server_.impl().Exec("COMMIT"), server_.inTransaction_ = false;
    autoCommit_ = on;
  }
  void Commit() override {
    // A commit the server refuses: the transaction is rolled back, as Oracle does.
    for (FakeFault& f : server_.faults_) {
      if (f.remaining == 0 || !f.matches("COMMIT", {})) continue;
      if (f.remaining > 0) --f.remaining;
      End(FakeCall::Kind::Rollback);
      server_.calls_.back().error = f.message;
      throw DatabaseError(f.message, f.code);
    }
    End(FakeCall::Kind::Commit);
  }
  void Rollback() override { End(FakeCall::Kind::Rollback); }
  FakeServer& Server() { return server_; }
  std::string ParamMarker(int index) const override {
    return server_.flavor_ == FakeFlavor::Oracle ? ":" + std::to_string(index + 1) : "?";
  }

  // Runs one statement; returns its result for a query.
  std::unique_ptr<ResultSet> Run(const std::string& sql, const std::vector<Variant>& params, bool query,
                                 int64_t* affected) {
    std::lock_guard lock(server_.mutex_);
    FakeServer::Impl& d = server_.impl();
    FakeCall call;
    call.kind = query ? FakeCall::Kind::Query : FakeCall::Kind::Execute;
    call.sql = sql;
    call.params = params;
    server_.calls_.push_back(call);
    size_t index = server_.calls_.size() - 1;
    try {
      for (FakeFault& f : server_.faults_) {
        if (f.remaining == 0 || !f.matches(sql, params)) continue;
        if (f.remaining > 0) --f.remaining;
        throw DatabaseError(f.message, f.code);
      }
      for (auto& h : d.hooks)
        if (ContainsText(sql, h.part)) h.hook(sql);
      for (auto& a : d.answers)
        if (ContainsText(sql, a.part)) {
          FakeTable t = a.answer(sql);
          if (affected) *affected = static_cast<int64_t>(t.rows.size());
          return std::make_unique<VectorResultSet>(t.Infos(), t.rows);
        }
      if (!FakeServer::Impl::RunsOnSqlite(sql)) {
        d.Emulate(sql);
        if (affected) *affected = -1;
        return query ? std::make_unique<VectorResultSet>(std::vector<ColumnInfo>{}, std::vector<Row>{})
                     : nullptr;
      }
      if (!autoCommit_ && !server_.inTransaction_) {
        d.Exec("BEGIN");
        server_.inTransaction_ = true;
      }
      sqlite3_stmt* st = d.PrepareRaw(d.Adapt(sql));
      d.Bind(st, params);
      if (query) return std::make_unique<SqliteResultSet>(d, st);
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) {
        std::string msg = sqlite3_errmsg(d.db);
        sqlite3_finalize(st);
        throw d.Translate(msg);
      }
      sqlite3_finalize(st);
      if (affected) *affected = sqlite3_changes64(d.db);
      return nullptr;
    } catch (const DatabaseError& e) {
      server_.calls_[index].error = e.what();
      throw;
    }
  }

 private:
  void End(FakeCall::Kind kind) {
    std::lock_guard lock(server_.mutex_);
    FakeCall c;
    c.kind = kind;
    server_.calls_.push_back(c);
    if (server_.inTransaction_) {
      server_.impl().Exec(kind == FakeCall::Kind::Commit ? "COMMIT" : "ROLLBACK");
      server_.inTransaction_ = false;
    }
  }

  FakeServer& server_;
  std::shared_ptr<bool> alive_;
  bool autoCommit_ = true;
};

std::unique_ptr<ResultSet> FakeStatement::Query(const std::vector<Variant>& params) {
  std::lock_guard lock(conn_.Server().mutex_);
  std::unique_ptr<ResultSet> rs = conn_.Run(sql_, params, true, nullptr);
  for (const auto& f : conn_.Server().impl().fetchFaults)
    if (ContainsText(sql_, f.part))
      return std::make_unique<BreakingResultSet>(std::move(rs), f.rows, DatabaseError(f.message, f.code),
                                                 f.first);
  return rs;
}

int64_t FakeStatement::Execute(const std::vector<Variant>& params) {
  int64_t affected = -1;
  conn_.Run(sql_, params, false, &affected);
  return affected;
}

std::vector<std::optional<DatabaseError>> FakeStatement::ExecuteBatch(const std::vector<Row>& rows) {
  // An array that fails as a whole after some of its rows went in (see FailBatchAfter).
  for (auto& f : conn_.Server().impl().batchFaults) {
    if (f.used || !ContainsText(sql_, f.part)) continue;
    f.used = true;
    for (size_t i = 0; i < f.rows && i < rows.size(); ++i) {
      try {
        Execute(rows[i]);
      } catch (const DatabaseError&) {
      }
    }
    throw DatabaseError(f.message, f.code);
  }
  std::vector<std::optional<DatabaseError>> out;
  for (const Row& r : rows) {
    try {
      Execute(r);
      out.emplace_back();
    } catch (const DatabaseError& e) {
      out.emplace_back(e);
    }
  }
  return out;
}

FakeServer::FakeServer(FakeFlavor flavor) : flavor_(flavor), impl_(std::make_unique<Impl>(*this)) {
  if (flavor_ == FakeFlavor::Oracle) {
    impl_->Exec(
        "create table dual (DUMMY varchar2(1)); insert into dual values ('X');"
        "create table all_users (USERNAME varchar2(128), USER_ID integer, CREATED date);"
        "create table all_constraints (OWNER varchar2(128), CONSTRAINT_NAME varchar2(128), CONSTRAINT_TYPE "
        "varchar2(1), TABLE_NAME varchar2(128), R_OWNER varchar2(128), R_CONSTRAINT_NAME varchar2(128))");
    sqlite3_create_function(impl_->db, "NVL", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, NvlFunction,
                            nullptr, nullptr);
    sqlite3_create_function(impl_->db, "SYS_CONTEXT", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            SysContextFunction, nullptr, nullptr);
  }
}

FakeServer::~FakeServer() {
  *alive_ = false;
}

std::unique_ptr<Connection> FakeServer::Connect(const ConnectParams& params) {
  std::lock_guard lock(mutex_);
  FakeCall call;
  call.kind = FakeCall::Kind::Connect;
  call.connect = params;
  calls_.push_back(call);
  auto refuse = [&](const Refusal& r, const std::string& usual, int usualCode) {
    std::string msg = r.message.empty() ? usual : r.message;
    calls_.back().error = msg;
    throw DatabaseError(msg, r.message.empty() ? usualCode : r.code);
  };
  bool oracle = flavor_ == FakeFlavor::Oracle;
  if (unreachable_)
    refuse(*unreachable_,
           oracle
               ? "ORA-12541: TNS:no listener"
               : "TCP Provider: No connection could be made because the target machine actively refused it. "
                 "Server '" +
                     params.server + "' cannot be reached.",
           oracle ? 12541 : 10061);
  for (const Refusal& r : refusals_)
    if (r.password == params.password)
      refuse(r,
             oracle ? "ORA-01017: invalid username/password; logon denied"
                    : "Login failed for user '" + params.username + "'.",
             oracle ? 1017 : 18456);
  return std::make_unique<FakeConnection>(*this);
}

std::vector<std::string> FakeServer::Statements() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const FakeCall& c : calls_)
    if (c.kind == FakeCall::Kind::Execute || c.kind == FakeCall::Kind::Query) out.push_back(c.sql);
  return out;
}

std::vector<std::string> FakeServer::StatementsContaining(const std::string& part) const {
  std::vector<std::string> out;
  for (const std::string& s : Statements())
    if (ContainsText(s, part)) out.push_back(s);
  return out;
}

std::vector<FakeCall> FakeServer::Executions() const {
  std::lock_guard lock(mutex_);
  std::vector<FakeCall> out;
  for (const FakeCall& c : calls_)
    if (c.kind == FakeCall::Kind::Execute || c.kind == FakeCall::Kind::Query) out.push_back(c);
  return out;
}

std::vector<ConnectParams> FakeServer::ConnectAttempts() const {
  std::vector<ConnectParams> out;
  for (const FakeCall& c : calls_)
    if (c.kind == FakeCall::Kind::Connect) out.push_back(c.connect);
  return out;
}

int FakeServer::Commits() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const FakeCall& c : calls_) n += c.kind == FakeCall::Kind::Commit;
  return n;
}

int FakeServer::Rollbacks() const {
  int n = 0;
  for (const FakeCall& c : calls_) n += c.kind == FakeCall::Kind::Rollback;
  return n;
}

FakeFault& FakeServer::FailWhen(const std::string& part, const std::string& message, int code) {
  return FailIf(
      [part](const std::string& sql, const std::vector<Variant>&) { return ContainsText(sql, part); },
      message, code);
}

FakeFault& FakeServer::FailWhenParam(const Variant& value, const std::string& message, int code) {
  return FailIf(
      [value](const std::string&, const std::vector<Variant>& params) {
        for (const Variant& p : params)
          if (p == value) return true;
        return false;
      },
      message, code);
}

FakeFault& FakeServer::FailIf(std::function<bool(const std::string&, const std::vector<Variant>&)> matches,
                              const std::string& message, int code) {
  FakeFault f;
  f.matches = std::move(matches);
  f.message = message;
  f.code = code;
  faults_.push_back(std::move(f));
  return faults_.back();
}

void FakeServer::FailFetchAfter(const std::string& part, int rows, const std::string& message, int code,
                                std::function<void()> first) {
  impl_->fetchFaults.push_back({part, rows, message, code, std::move(first)});
}

void FakeServer::FailBatchAfter(const std::string& part, size_t rows, const std::string& message, int code) {
  impl_->batchFaults.push_back({part, rows, message, code});
}

void FakeServer::RefuseLogin(const std::string& password, const std::string& message, int code) {
  refusals_.push_back({password, message, code});
}

void FakeServer::Unreachable(const std::string& message, int code) {
  unreachable_ = Refusal{"", message, code};
}

void FakeServer::Answer(const std::string& part, FakeTable table) {
  impl_->answers.push_back({part, [table](const std::string&) { return table; }});
}

void FakeServer::Answer(const std::string& part, std::function<FakeTable(const std::string&)> answer) {
  impl_->answers.push_back({part, std::move(answer)});
}

void FakeServer::OnStatement(const std::string& part, std::function<void(const std::string&)> hook) {
  impl_->hooks.push_back({part, std::move(hook)});
}

void FakeServer::Sql(const std::string& sql) {
  std::lock_guard lock(mutex_);
  try {
    impl_->Exec(sql);
  } catch (const DatabaseError& e) {
    throw std::runtime_error(std::string("FakeServer::Sql: ") + e.what() + " in: " + sql);
  }
}

void FakeServer::CreateTable(const std::string& name, const FakeTable& table) {
  std::lock_guard lock(mutex_);
  std::string cols;
  for (const ColumnInfo& c : table.Infos()) cols += (cols.empty() ? "" : ", ") + c.name + " " + DeclTypeOf(c);
  Sql("create table " + name + " (" + cols + ")");
  if (!table.rows.empty()) Insert(name, table);
}

void FakeServer::Insert(const std::string& name, const FakeTable& table) {
  std::lock_guard lock(mutex_);
  std::string cols, marks;
  for (const FakeColumn& c : table.columns) {
    cols += (cols.empty() ? "" : ",") + c.name;
    marks += marks.empty() ? "?" : ",?";
  }
  std::string sql = "insert into " + name + " (" + cols + ") values (" + marks + ")";
  try {
    for (const Row& r : table.rows) {
      sqlite3_stmt* st = impl_->PrepareRaw(sql);
      impl_->Bind(st, r);
      int rc = sqlite3_step(st);
      std::string msg = sqlite3_errmsg(impl_->db);
      sqlite3_finalize(st);
      if (rc != SQLITE_DONE) throw std::runtime_error("FakeServer::Insert: " + msg);
    }
  } catch (const DatabaseError& e) {
    throw std::runtime_error(std::string("FakeServer::Insert: ") + e.what());
  }
}

FakeTable FakeServer::Select(const std::string& query) {
  std::lock_guard lock(mutex_);
  try {
    SqliteResultSet rs(*impl_, impl_->PrepareRaw(query));
    FakeTable t;
    for (const ColumnInfo& c : rs.Columns()) t.columns.emplace_back(c.name, c.type, c.size);
    Row row;
    while (rs.Next(row)) t.rows.push_back(row);
    return t;
  } catch (const DatabaseError& e) {
    throw std::runtime_error(std::string("FakeServer::Select: ") + e.what() + " in: " + query);
  }
}

std::vector<Row> FakeServer::Rows(const std::string& query) {
  return Select(query).rows;
}

int64_t FakeServer::Count(const std::string& table) {
  std::lock_guard lock(mutex_);
  std::vector<Row> r = Rows("select count(*) from " + table);
  return r.empty() ? 0 : r[0][0].AsInteger();
}

void FakeOracle::AddUser(const std::string& name) {
  if (!UserExists(name)) Insert("all_users", FakeTable{{"USERNAME"}, {{UpperAscii(name)}}});
}

bool FakeOracle::UserExists(const std::string& name) {
  return impl().UserExists(name);
}

void FakeOracle::SetTablespaces(const std::vector<std::pair<std::string, double>>& tablespaces) {
  FakeTable t{{{"TABLESPACE", FieldType::String, 30}, {"FREEMB", FieldType::Decimal}}, {}};
  for (const auto& [name, free] : tablespaces) t.rows.push_back({name, Decimal{fmt::format("{}", free)}});
  Answer("dba_data_files", t);
}

}  // namespace kestrel
