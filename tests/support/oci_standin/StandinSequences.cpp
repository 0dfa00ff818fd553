// Sequences and global temporary tables, each of its schema (SQL Language Reference, "CREATE
// SEQUENCE", "CREATE TABLE" (GLOBAL TEMPORARY)): a name without its schema is the current schema's.

#include <fmt/format.h>

#include <optional>
#include <regex>
#include <set>

#include "StandinObjects.h"

namespace standin {

namespace {

// What NEXTVAL gave a session for one sequence: the value CURRVAL reads, and the row it was drawn
// for, known by the execute it belongs to and the calls of the statement that asked for it there.
struct Draw {
  long long value = 0;
  unsigned long long execute = 0;
  std::set<long long> calls;
};

std::map<const SvcCtx*, std::map<std::string, Draw>>& Draws() {
  static std::map<const SvcCtx*, std::map<std::string, Draw>> draws;
  return draws;
}

unsigned long long& Executes() {
  static unsigned long long executes = 0;
  return executes;
}

// STANDIN_NEXTVAL(owner, name, call) and STANDIN_CURRVAL(owner, name); `call` numbers the NEXTVAL
// calls of one statement. A call asked again means the statement is at its next row. SQL Language
// Reference, "Sequence Pseudocolumns": every NEXTVAL of a sequence in one row gives the same value;
// CURRVAL is the value NEXTVAL last gave this session (ORA-08002 before any); "CREATE SEQUENCE":
// numbers are generated independently of transactions, a rollback gives none back (ORA-02289 for a
// sequence there is none of).
void SequenceFunction(sqlite3_context* c, int n, sqlite3_value** v, bool next) {
  const std::string owner = Upper(reinterpret_cast<const char*>(sqlite3_value_text(v[0])));
  const std::string name = Upper(reinterpret_cast<const char*>(sqlite3_value_text(v[1])));
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "SELECT NEXT_VALUE FROM STANDIN_SEQUENCES WHERE OWNER = ?1 AND NAME = ?2", -1, &q,
                     nullptr);
  sqlite3_bind_text(q, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(q) == SQLITE_ROW;
  const long long value = found ? sqlite3_column_int64(q, 0) : 0;
  sqlite3_finalize(q);
  if (!found) return sqlite3_result_error(c, "ORA-02289: sequence does not exist", -1);
  auto& mine = Draws()[Global().running];
  const std::string key = owner + "." + name;
  if (!next) {
    auto known = mine.find(key);
    if (known == mine.end()) {
      const std::string text =
          fmt::format("ORA-08002: sequence {}.CURRVAL is not yet defined in this session", name);
      return sqlite3_result_error(c, text.c_str(), -1);
    }
    return sqlite3_result_int64(c, known->second.value);
  }
  const long long call = n > 2 ? sqlite3_value_int64(v[2]) : 0;
  // Every NEXTVAL of a sequence in one row gives the same number.
  if (auto drawn = mine.find(key);
      drawn != mine.end() && drawn->second.execute == Executes() && drawn->second.calls.insert(call).second)
    return sqlite3_result_int64(c, drawn->second.value);
  // A sequence is outside every transaction: a rollback gives no number back.
  SvcCtx* const writer = Global().writer;
  Global().writer = nullptr;
  sqlite3_prepare_v2(
      Db(), "UPDATE STANDIN_SEQUENCES SET NEXT_VALUE = NEXT_VALUE + INCREMENT WHERE OWNER = ?1 AND NAME = ?2",
      -1, &q, nullptr);
  sqlite3_bind_text(q, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(q);
  sqlite3_finalize(q);
  Global().writer = writer;
  mine[key] = Draw{value, Executes(), {call}};
  sqlite3_result_int64(c, value);
}

long long Option(const std::string& upper, const char* pattern, long long otherwise) {
  std::smatch m;
  if (std::regex_search(upper, m, std::regex(pattern))) return std::stoll(m[1]);
  return otherwise;
}

bool HasRow(const std::string& sql, const std::vector<std::string>& params) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), sql.c_str(), -1, &q, nullptr);
  for (int i = 0; const std::string& p : params) sqlite3_bind_text(q, ++i, p.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  return found;
}

// The table holding the rows of the temporary table SQLite shows as the view `stored`.
std::string RealTable(const std::string& stored) {
  return "STANDIN_TT_" + stored;
}

sword CreateTemporaryTable(SvcCtx* svc, const std::string& sql, Error* error) {
  static const std::regex form(
      R"(^CREATE\s+GLOBAL\s+TEMPORARY\s+TABLE\s+((?:"[^"]+"|[A-Za-z0-9_$#]+)(?:\s*\.\s*(?:"[^"]+"|[A-Za-z0-9_$#]+))?)\s*\(([\s\S]*)\)\s*(ON\s+COMMIT\s+(DELETE|PRESERVE)\s+ROWS)?\s*;?\s*$)",
      std::regex::icase);
  std::smatch m;
  if (!std::regex_match(sql, m, form)) return Report(error, OCI_ERROR, 900, "invalid SQL statement");
  const SchemaName table = InSchema(m[1]);
  // Oracle's default is ON COMMIT DELETE ROWS.
  const bool deleteAtCommit = !m[4].matched || Upper(m[4]) == "DELETE";
  if (NameUsed(Namespace::Object, table.owner, table.name))
    return Report(error, OCI_ERROR, 955, "name is already used by an existing object");
  // SQL Language Reference, "CREATE TABLE", GLOBAL TEMPORARY: each session sees only its own
  // rows, emptied at commit (ON COMMIT DELETE ROWS, the default) or at the session's end (ON COMMIT
  // PRESERVE ROWS).
  // The rows of every session live in one table, each marked with its session; the table's name
  // is a view showing the running session's rows only.
  const std::string name = NewStoredName(table.owner, table.name);
  const std::string real = RealTable(name);
  Stmt create;
  create.sql = "CREATE TABLE " + real + " (" + std::string(m[2]) + ", STANDIN_SESSION INTEGER)";
  create.stmtType = OCI_STMT_CREATE;
  if (sword s = Execute(svc, &create, error, 1, OCI_DEFAULT); s != OCI_SUCCESS) return s;
  ForgetOwner(real);
  std::vector<std::string> columns;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(Db(), ("PRAGMA table_info(\"" + real + "\")").c_str(), -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW) {
      std::string c = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
      if (c != "STANDIN_SESSION") columns.push_back("\"" + c + "\"");
    }
    sqlite3_finalize(q);
  }
  std::string list, fresh, set, same;
  for (const std::string& c : columns) {
    list += (list.empty() ? "" : ", ") + c;
    fresh += (fresh.empty() ? "" : ", ") + ("NEW." + c);
    set += (set.empty() ? "" : ", ") + (c + " = NEW." + c);
    same += " AND " + c + " IS OLD." + c;
  }
  const std::string mine = "STANDIN_SESSION = STANDIN_SESSION_ID()";
  const std::string oldRow =
      fmt::format("rowid = (SELECT rowid FROM {} WHERE {}{} LIMIT 1)", real, mine, same);
  const std::string ddl = fmt::format(
      "CREATE VIEW \"{0}\" AS SELECT {2} FROM {1} WHERE {3};"
      "CREATE TRIGGER \"{1}_I\" INSTEAD OF INSERT ON \"{0}\" BEGIN "
      "INSERT INTO {1} ({2}, STANDIN_SESSION) VALUES ({4}, STANDIN_SESSION_ID()); END;"
      "CREATE TRIGGER \"{1}_D\" INSTEAD OF DELETE ON \"{0}\" BEGIN DELETE FROM {1} WHERE {6}; END;"
      "CREATE TRIGGER \"{1}_U\" INSTEAD OF UPDATE ON \"{0}\" BEGIN UPDATE {1} SET {5} WHERE {6}; END;"
      "INSERT INTO STANDIN_TEMPORARY (NAME, DELETE_AT_COMMIT, OWNER) VALUES ({8}, {7}, {9});",
      name, real, list, mine, fresh, set, oldRow, deleteAtCommit ? 1 : 0, TextLiteral(name),
      TextLiteral(table.owner));
  if (sword s = RunSql(ddl, error); s != OCI_SUCCESS) return s;
  RecordOwner(name, table.owner);
  return OCI_SUCCESS;
}

sword DropTemporaryTable(const std::string& name, Error* error) {
  const std::string real = RealTable(name);
  if (sword s = RunSql(
          fmt::format("DROP VIEW \"{0}\"; DROP TABLE {1}; DELETE FROM STANDIN_TEMPORARY WHERE NAME = {2};",
                      name, real, TextLiteral(name)),
          error);
      s != OCI_SUCCESS)
    return s;
  ForgetOwner(name);
  return OCI_SUCCESS;
}

}  // namespace

std::string Unquoted(const std::string& name) {
  std::string n = name;
  if (const size_t dot = n.rfind('.'); dot != std::string::npos) n = n.substr(dot + 1);
  if (n.size() > 1 && n.front() == '"' && n.back() == '"') return n.substr(1, n.size() - 2);
  return Upper(n);
}

bool IsSequence(const std::string& owner, const std::string& name) {
  return HasRow("SELECT 1 FROM STANDIN_SEQUENCES WHERE OWNER = ?1 AND NAME = ?2", {owner, name});
}

bool IsTemporaryTable(const std::string& stored) {
  return HasRow("SELECT 1 FROM STANDIN_TEMPORARY WHERE NAME = ?1", {stored});
}

sword DropTemporaryTables(const std::string& owner, Error* error) {
  std::vector<std::string> names;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "SELECT NAME FROM STANDIN_TEMPORARY WHERE OWNER = ?1", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(q) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
  sqlite3_finalize(q);
  for (const std::string& name : names)
    if (sword s = DropTemporaryTable(name, error); s != OCI_SUCCESS) return s;
  return OCI_SUCCESS;
}

void OpenSequences(sqlite3* db) {
  // Database Reference, "USER_SEQUENCES": the sequences "owned by the current user", the session's
  // user (SYS's for SYS) whatever its CURRENT_SCHEMA; "ALL_SEQUENCES": every schema's, with its
  // SEQUENCE_OWNER.
  sqlite3_exec(
      db,
      "CREATE TABLE IF NOT EXISTS STANDIN_SEQUENCES (OWNER TEXT, NAME TEXT, NEXT_VALUE INTEGER, "
      "INCREMENT INTEGER, MIN_VALUE INTEGER, MAX_VALUE INTEGER, PRIMARY KEY (OWNER, NAME));"
      "CREATE TABLE IF NOT EXISTS STANDIN_TEMPORARY (NAME TEXT PRIMARY KEY, DELETE_AT_COMMIT INTEGER, OWNER "
      "TEXT);"
      "CREATE VIEW IF NOT EXISTS ALL_SEQUENCES AS SELECT OWNER AS SEQUENCE_OWNER, NAME AS SEQUENCE_NAME, "
      "MIN_VALUE, MAX_VALUE, INCREMENT AS INCREMENT_BY, NEXT_VALUE AS LAST_NUMBER FROM STANDIN_SEQUENCES;"
      "CREATE VIEW IF NOT EXISTS USER_SEQUENCES AS SELECT SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, "
      "LAST_NUMBER FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = SYS_CONTEXT('USERENV', 'SESSION_USER');",
      nullptr, nullptr, nullptr);
  // A server that starts again has no session's temporary rows left.
  std::vector<std::string> temporary;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT NAME FROM STANDIN_TEMPORARY", -1, &q, nullptr);
  while (sqlite3_step(q) == SQLITE_ROW)
    temporary.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
  sqlite3_finalize(q);
  for (const std::string& name : temporary)
    sqlite3_exec(db, ("DELETE FROM " + RealTable(name)).c_str(), nullptr, nullptr, nullptr);
  sqlite3_create_function(
      db, "STANDIN_NEXTVAL", -1, SQLITE_UTF8, nullptr,
      [](sqlite3_context* c, int n, sqlite3_value** v) { SequenceFunction(c, n, v, true); }, nullptr,
      nullptr);
  sqlite3_create_function(
      db, "STANDIN_CURRVAL", 2, SQLITE_UTF8, nullptr,
      [](sqlite3_context* c, int n, sqlite3_value** v) { SequenceFunction(c, n, v, false); }, nullptr,
      nullptr);
  sqlite3_create_function(
      db, "STANDIN_SESSION_ID", 0, SQLITE_UTF8, nullptr,
      [](sqlite3_context* c, int, sqlite3_value**) {
        sqlite3_result_int64(c, static_cast<sqlite3_int64>(reinterpret_cast<intptr_t>(Global().running)));
      },
      nullptr, nullptr);
}

std::string RewriteSequenceCalls(const std::string& sql) {
  // Every execute passes here: most statements name no sequence at all.
  const std::string upper = Upper(sql);
  if (upper.find("NEXTVAL") == std::string::npos && upper.find("CURRVAL") == std::string::npos) return sql;
  // [OWNER.]SEQUENCE.NEXTVAL: a sequence without its owner is the current schema's.
  static const std::regex call(
      R"(\b(?:([A-Za-z][A-Za-z0-9_$#]*)\s*\.\s*)?([A-Za-z][A-Za-z0-9_$#]*)\s*\.\s*(NEXTVAL|CURRVAL)\b)",
      std::regex::icase);
  const std::string schema = CurrentSchema(Global().running);
  const auto sequence = [&schema](const std::smatch& m) {
    return TextLiteral((m[1].matched ? Upper(m[1]) : schema)) + ", " + TextLiteral(Upper(m[2]));
  };
  // A row that draws from a sequence sees the new number in its CURRVAL too, even one read before
  // its NEXTVAL: such a CURRVAL is one more NEXTVAL call of the row.
  std::set<std::string> drawn;
  {
    std::string outside = sql;
    for (size_t i = 0; i < outside.size(); ++i) {
      if (outside[i] != '\'' && outside[i] != '"') continue;
      const char quote = outside[i];
      for (++i; i < outside.size() && outside[i] != quote; ++i) outside[i] = ' ';
    }
    for (std::sregex_iterator m(outside.begin(), outside.end(), call), end; m != end; ++m)
      if (Upper((*m)[3]) == "NEXTVAL") drawn.insert(sequence(*m));
  }
  std::string out;
  char quote = 0;
  size_t from = 0;
  int nextCalls = 0;  // NEXTVAL's calls are numbered: a row's calls of one sequence share its number
  auto plain = [&](size_t to) {
    const std::string part = sql.substr(from, to - from);
    size_t done = 0;
    for (std::sregex_iterator m(part.begin(), part.end(), call), end; m != end; ++m) {
      out += part.substr(done, static_cast<size_t>(m->position()) - done);
      const bool next = Upper((*m)[3]) == "NEXTVAL" || drawn.contains(sequence(*m));
      out += next ? fmt::format("STANDIN_NEXTVAL({}, {})", sequence(*m), ++nextCalls)
                  : fmt::format("STANDIN_CURRVAL({})", sequence(*m));
      done = static_cast<size_t>(m->position() + m->length());
    }
    out += part.substr(done);
    from = to;
  };
  for (size_t i = 0; i < sql.size(); ++i) {
    if (quote) {
      if (sql[i] == quote) {
        out += sql.substr(from, i + 1 - from);
        from = i + 1;
        quote = 0;
      }
    } else if (sql[i] == '\'' || sql[i] == '"') {
      plain(i);
      quote = sql[i];
    }
  }
  if (quote)
    out += sql.substr(from);
  else
    plain(sql.size());
  return out;
}

void BeginStatementRows() {
  ++Executes();
}

sword ExecuteSequenceOrTemporary(SvcCtx* svc, const std::string& sql, Error* error, bool& handled) {
  const std::string upper = Upper(sql);
  static const std::regex createSequence(R"(^CREATE\s+SEQUENCE\s+("[^"]+"|[A-Z0-9_$#.]+)([\s\S]*)$)");
  static const std::regex dropSequence(R"(^DROP\s+SEQUENCE\s+("[^"]+"|[A-Z0-9_$#.]+)\s*;?\s*$)");
  static const std::regex temporary(R"(^CREATE\s+GLOBAL\s+TEMPORARY\s+TABLE\b)");
  static const std::regex dropTable(R"(^DROP\s+TABLE\s+("[^"]+"|[A-Z0-9_$#.]+))");
  std::smatch m;
  handled = true;
  if (std::regex_search(upper, m, createSequence)) {
    Commit(svc, error);
    const SchemaName sequence = InSchema(m[1]);
    if (NameUsed(Namespace::Object, sequence.owner, sequence.name))
      return Report(error, OCI_ERROR, 955, "name is already used by an existing object");
    // SQL Language Reference, "CREATE SEQUENCE": INCREMENT BY 1 and MINVALUE 1 by default,
    // INCREMENT BY 0 refused (ORA-04002), START WITH the MINVALUE of an ascending sequence and the
    // MAXVALUE of a descending one. NOMAXVALUE is 10^28 - 1 on Oracle; the stand-in counts in 64
    // bits, so its own default ends at 10^18 - 1.
    const std::string options = m[2];
    const long long increment = Option(options, R"(INCREMENT\s+BY\s+(-?\d+))", 1);
    if (increment == 0) return Report(error, OCI_ERROR, 4002, "INCREMENT must be a non-zero integer");
    const long long low = Option(options, R"(\bMINVALUE\s+(-?\d+))", increment > 0 ? 1 : -999999999999999999);
    const long long high =
        Option(options, R"(\bMAXVALUE\s+(-?\d+))", increment > 0 ? 999999999999999999 : -1);
    // Without START WITH an ascending sequence starts at its MINVALUE, a descending one at its MAXVALUE.
    const long long start = Option(options, R"(START\s+WITH\s+(-?\d+))", increment > 0 ? low : high);
    return RunSql(
        fmt::format("INSERT INTO STANDIN_SEQUENCES (OWNER, NAME, NEXT_VALUE, INCREMENT, MIN_VALUE, "
                    "MAX_VALUE) VALUES ({}, {}, {}, {}, {}, {})",
                    TextLiteral(sequence.owner), TextLiteral(sequence.name), start, increment, low, high),
        error);
  }
  if (std::regex_search(upper, m, dropSequence)) {
    Commit(svc, error);
    const SchemaName sequence = InSchema(m[1]);
    // Oracle Database SQL Language Reference, DROP SEQUENCE: the sequence of the schema named, or of
    // the current one; none there is ORA-02289 (Oracle Database Error Messages).
    if (!IsSequence(sequence.owner, sequence.name))
      return Report(error, OCI_ERROR, 2289, "sequence does not exist");
    if (sword s = RunSql(fmt::format("DELETE FROM STANDIN_SEQUENCES WHERE OWNER = {} AND NAME = {}",
                                     TextLiteral(sequence.owner), TextLiteral(sequence.name)),
                         error);
        s != OCI_SUCCESS)
      return s;
    InvalidateUnits();
    return OCI_SUCCESS;
  }
  if (std::regex_search(upper, m, temporary)) {
    Commit(svc, error);
    return CreateTemporaryTable(svc, sql, error);
  }
  const auto temporaryTable = [&]() -> std::optional<std::string> {
    const SchemaName table = InSchema(m[1]);
    const std::optional<std::string> stored = StoredTable(table.owner, table.name);
    return stored && IsTemporaryTable(*stored) ? stored : std::nullopt;
  };
  if (std::regex_search(upper, m, dropTable)) {
    if (const std::optional<std::string> stored = temporaryTable()) {
      Commit(svc, error);
      // SQL Language Reference, "DROP TABLE": a temporary table can be dropped only when no session
      // is bound to it; Error Messages, ORA-14452. A session holding rows in it is bound to it (its
      // own rows of ON COMMIT DELETE ROWS went with the commit above).
      if (HasRow("SELECT 1 FROM \"" + RealTable(*stored) + "\" LIMIT 1", {}))
        return Report(error, OCI_ERROR, 14452,
                      "attempt to create, alter or drop an index on temporary table already in use");
      if (sword s = DropTemporaryTable(*stored, error); s != OCI_SUCCESS) return s;
      InvalidateUnits();
      return OCI_SUCCESS;
    }
  }
  handled = false;
  return OCI_SUCCESS;
}

void ClearTemporaryRows(const SvcCtx* svc, bool sessionEnds) {
  std::vector<std::string> names;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "SELECT NAME FROM STANDIN_TEMPORARY WHERE DELETE_AT_COMMIT = 1 OR ?1", -1, &q,
                     nullptr);
  sqlite3_bind_int(q, 1, sessionEnds ? 1 : 0);
  while (sqlite3_step(q) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
  sqlite3_finalize(q);
  if (sessionEnds) Draws().erase(svc);
  if (names.empty()) return;
  // What a commit or the session's end takes away is no longer the transaction's to undo.
  SvcCtx* const writer = Global().writer;
  Global().writer = nullptr;
  for (const std::string& name : names)
    RunSql(fmt::format("DELETE FROM {} WHERE STANDIN_SESSION = {}", RealTable(name),
                       static_cast<long long>(reinterpret_cast<intptr_t>(svc))),
           nullptr);
  Global().writer = writer;
}

}  // namespace standin
