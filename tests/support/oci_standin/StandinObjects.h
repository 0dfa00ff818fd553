#pragma once
// The stand-in's handles and descriptors, and its process-wide state.

// The undo log of each session's transaction is kept from SQLite's pre-update hook.
#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
#define SQLITE_ENABLE_PREUPDATE_HOOK
#endif
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OciStandin.h"
#include "StandinRows.h"
#include "db/oci/OciDeclarations.h"

namespace standin {

using namespace kestrel::oci;

// The stand-in's record of the keys it enforces: a primary key's table and columns, a foreign
// key's name.
inline constexpr const char* kKeys = "\"STANDIN$KEYS\"";

// Upper case of ASCII letters; a text without white space at either end.
std::string Upper(std::string s);
std::string Trim(const std::string& s);
// `text` as an SQL text literal, its quotes doubled.
std::string TextLiteral(const std::string& text);

struct ErrorRecord {
  sb4 code = 0;
  std::string text;  // "ORA-nnnnn: ..." with a trailing line break, as Oracle gives it
};

struct Object {
  Object(ub4 t, bool d);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ub4 type;
  bool descriptor;
};

struct Env : Object {
  static constexpr ub4 kType = OCI_HTYPE_ENV;
  Env() : Object(kType, false) {}
  std::vector<ErrorRecord> records;
  ub4 mode = OCI_DEFAULT;  // as created
};

struct BatchError {
  ub4 row = 0;
  ErrorRecord record;
};

struct Error : Object {
  static constexpr ub4 kType = OCI_HTYPE_ERROR;
  Error() : Object(kType, false) {}
  std::vector<ErrorRecord> records;
  std::vector<BatchError> batch;  // of the last array execute that used this handle
  ub4 rowOffset = 0;
};

struct Server : Object {
  static constexpr ub4 kType = OCI_HTYPE_SERVER;
  Server() : Object(kType, false) {}
  bool attached = false;
};

struct Session : Object {
  static constexpr ub4 kType = OCI_HTYPE_SESSION;
  Session() : Object(kType, false) {}
  std::string username, password;
  bool begun = false;
};

struct Undo;

// A session's service context, with its own transaction: its changes are written to the shared
// database at once (visible to the other sessions, as read-uncommitted) and undone from its undo
// log if it rolls back, ends without a commit or is cut.
struct SvcCtx : Object {
  static constexpr ub4 kType = OCI_HTYPE_SVCCTX;
  SvcCtx();
  ~SvcCtx() override;
  Server* server = nullptr;
  Session* session = nullptr;
  bool inTransaction = false;
  std::vector<Undo> undo;
  size_t undoKept = 0;  // of `undo`, the changes already in STANDIN_UNDO
  bool cut = false;     // the server ended the session (OciStandin_CutSession)
  // What the session began as and what its ALTER SESSION set: each session holds its own (Oracle
  // Database SQL Language Reference, ALTER SESSION: settings last "until you disconnect").
  std::string user;  // upper case; SYS for a session begun AS SYSDBA
  std::map<std::string, std::string> settings;  // upper-case name -> value
  std::string currentSchema;                     // empty: the user's own
  bool loggedOn = false;  // made by OCILogon with its server and session, which OCILogoff frees
};

struct Bind : Object {
  static constexpr ub4 kType = OCI_HTYPE_BIND;
  Bind() : Object(kType, false) {}
  char* value = nullptr;
  sb4 size = 0;
  ub2 dty = 0;
  sb2* indicators = nullptr;
  ub2* lengths = nullptr;
};

struct Define : Object {
  static constexpr ub4 kType = OCI_HTYPE_DEFINE;
  Define() : Object(kType, false) {}
  char* value = nullptr;
  sb4 size = 0;
  ub2 dty = 0;
  sb2* indicator = nullptr;
  ub2* length = nullptr;
  ub2* returnCode = nullptr;
};

struct Column {
  std::string name;
  ub2 type = SQLT_CHR;
  ub2 dataSize = 0;
  ub2 charSize = 0;
  sb2 precision = 0;
  sb1 scale = 0;
};

// A SQLite value.
struct Value {
  int kind = SQLITE_NULL;
  int64_t integer = 0;
  double real = 0;
  std::string text;  // TEXT and BLOB
};

// One row change of an open transaction, and how to take it back.
struct Undo {
  int op = 0;  // SQLITE_INSERT, SQLITE_DELETE, SQLITE_UPDATE
  std::string table;
  int64_t rowid = 0;     // the row before the change (delete, update)
  int64_t newRowid = 0;  // the row after it (insert, update)
  std::vector<Value> old;
};

struct Stmt : Object {
  static constexpr ub4 kType = OCI_HTYPE_STMT;
  Stmt() : Object(kType, false) {}
  std::string sql;
  ub2 stmtType = 0;
  std::map<ub4, std::unique_ptr<Bind>> binds;
  std::map<ub4, std::unique_ptr<Define>> defines;
  std::vector<Column> columns;
  ResultRows rows;
  std::vector<Value> current;  // the row last fetched, unpacked
  size_t next = 0;
  ub4 rowCount = 0;
  bool executed = false;
  // Rows of the last array execute that were refused (OCI_ATTR_NUM_DML_ERRORS).
  ub4 dmlErrors = 0;
  // Rows a fetch finds on the client without a round trip: OCI_ATTR_PREFETCH_ROWS, and how far
  // the rows fetched so far reach.
  ub4 prefetchRows = 1;
  size_t prefetchedUpTo = 0;
};

struct Param : Object {
  static constexpr ub4 kType = OCI_DTYPE_PARAM;
  Param() : Object(kType, true) {}
  Column column;
};

struct Lob : Object {
  static constexpr ub4 kType = OCI_DTYPE_LOB;
  Lob() : Object(kType, true) {}
  ~Lob() override;
  bool clob = true;
  bool temporary = false;
  // Fetched with its row, within the session's LOB prefetch size: read without a round trip.
  bool prefetched = false;
  std::string data;
};

struct Stamp : Object {
  static constexpr ub4 kType = OCI_DTYPE_TIMESTAMP;
  Stamp() : Object(kType, true) {}
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  ub4 fraction = 0;
};

struct State {
  sqlite3* db = nullptr;
  std::map<std::string, std::string> accounts;  // upper-case user name -> password
  std::set<std::string> madeUsers;  // CREATE USER before the server was started: schemas only
  OciStandinRecord record{};
  std::string connectString, username, currentSchema, sqlResult;
  std::map<std::string, std::string> sessionSettings;  // ALTER SESSION SET name = value, upper-case name
  // Every call holds this lock, except while it waits out a round trip or a row's server time,
  // so sessions on several threads overlap there as on a server with many cores.
  std::mutex mutex;
  // The session whose statement is running (its changes go to its undo log); null for the
  // tests' own SQL and while a log is being undone.
  SvcCtx* writer = nullptr;
  // The session whose statement runs, for what each session holds apart (temporary tables, CURRVAL).
  const SvcCtx* running = nullptr;
  // The database outlives the program: undo logs are kept in it as well (UndoLeftOver).
  bool keepUndo = false;
  // OciStandin_CutSession: the execute that cuts its session.
  std::string cutFragment;
  int cutCountdown = 0;
  std::atomic<int> liveObjects{0};
  std::atomic<int> liveTemporaryLobs{0};
  std::atomic<long long> roundTrips{0};
  // OciStandin_StoreLatin1: text written keeps Latin-1 characters only, others become '?'.
  bool storeLatin1 = false;
  // OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE of the session (characters of a CLOB, bytes of a BLOB).
  ub4 lobPrefetch = 0;
  // OciStandin_RewriteOnInsert: the rules, table and column in upper case.
  struct Rewrite {
    std::string table, column, when, value;
  };
  std::vector<Rewrite> rewrites;
  // OciStandin_KillAt: the call that ends the process, counted from the request.
  long long killAt = 0;
  long long killCalls = 0;
  bool killAfterWork = false;
  bool killDue = false;  // the call's work is done: the process ends before its answer returns
  // OciStandin_KillAtStatement: the statement (upper case) whose execute ends the process.
  std::string killFragment;
};

State& Global();
sqlite3* Db();

// The settings of a session (StandinSession.cpp). `svc` null stands for the tests' own SQL, which
// sees the last session begun and the last values set. A setting not set is "".
std::string SessionSetting(const SvcCtx* svc, const std::string& name);
std::string SessionUser(const SvcCtx* svc);
std::string CurrentSchema(const SvcCtx* svc);
// Whether the session is SYS's, which ignores NLS_LENGTH_SEMANTICS.
bool IsSysSession(const SvcCtx* svc);
// ALTER SESSION SET ...: kept for the session; ORA-01435 for a CURRENT_SCHEMA that is no user.
sword AlterSession(SvcCtx* svc, const std::string& sql, Error* error);
// Whether a user of that name (upper case) exists.
bool UserExists(const std::string& name);
// Ends the process with SIGKILL when OciStandin_KillAt's call has done its work.
void KillIfDue();

// Sets `error` to one record "ORA-<code>: <text>" and returns `status`.
sword Report(Error* error, sword status, sb4 code, const std::string& text);

// Engine: the statement kinds and their execution on SQLite.
ub2 StatementType(const std::string& sql);
sword Execute(SvcCtx* svc, Stmt* stmt, Error* error, ub4 iters, ub4 mode);
sword Fetch(Stmt* stmt, Error* error);
// Commit keeps, Rollback undoes, the session's changes since its last commit.
sword Commit(SvcCtx* svc, Error* error);
sword Rollback(SvcCtx* svc, Error* error);
// Records each row change of the running session in its undo log (set on the database once).
void WatchChanges(sqlite3* db);
// A database file that outlives the program keeps each session's undo log beside the rows: what
// a session killed with the program had not committed is undone when the file is opened again.
void UndoLeftOver(sqlite3* db);

// Declared column types, held as Oracle holds them (StandinTypes.cpp).
struct ColumnRule {
  enum class Kind { Number, Text, FixedText, Date, Stamp };
  std::string table, column;  // as Oracle names them (unquoted names in upper case)
  Kind kind = Kind::Text;
  int length = 0;              // Text, FixedText: the declared length
  bool charSemantics = false;  // ... counted in characters, not bytes
  int precision = 0;           // Number: 0 when none declared
  int scale = 0;
  bool hasScale = false;  // Number: declared with a precision, so rounded to its scale
  int fraction = 6;       // Stamp: digits of the fraction of a second
};
// Appended to the declared type name of a NUMBER column in SQLite, giving it BLOB affinity; the
// describe strips it again.
inline constexpr const char* kExactNumberSuffix = "_AS_BLOB";
// A unique key of several columns a CREATE TABLE declares, made once the table is there; `name`
// empty when the statement gives none.
struct TableKey {
  std::string name, columns;
};
// The CREATE TABLE `sql` as SQLite is to run it, with `table`, the rules of its typed columns and
// the keys to make afterwards set; any other statement comes back unchanged with none.
std::string RewriteCreateTable(const std::string& sql, std::string& table, std::vector<ColumnRule>& rules,
                               std::vector<TableKey>& keys);
// Makes ORA_STORE known to a database just opened, with the rules its triggers name.
void OpenColumnRules(sqlite3* db);
// Makes every later write to `table` pass through its rules (after the table was created).
sword InstallColumnRules(const std::string& table, const std::vector<ColumnRule>& rules, Error* error);

// Text as the database stores it: unchanged, or with every character outside Latin-1 as '?' while
// OciStandin_StoreLatin1 is on.
std::string StoredText(const char* text, size_t bytes);

// Oracle's parse-time refusals of a CREATE TABLE (StandinTableCheck.cpp): a table or column name
// that is no identifier, a column without a type, a size or scale out of its type's range.
sword CheckCreateTable(const std::string& sql, Error* error);
// ALTER TABLE ... ADD CONSTRAINT ... PRIMARY KEY / FOREIGN KEY and CREATE [UNIQUE] INDEX, validated
// against the rows and enforced from then on (StandinConstraints.cpp); tables as SQLite holds them.
// `handled` tells whether `sql` was such a statement; the result only counts then. `again`: a
// foreign key enabled again, whose name is its own.
sword ExecuteKeyStatement(const std::string& sql, Error* error, bool& handled, bool again = false);
// Runs `sql` on the database as the stand-in's own work: SQLite's "already exists" as ORA-00955,
// any other failure as ORA-00600.
sword RunSql(const std::string& sql, Error* error);

// Takes back the session's changes after the first `mark` of its undo log.
void RollbackTo(SvcCtx* svc, size_t mark);

// Sequences and global temporary tables (StandinSequences.cpp): CREATE / DROP SEQUENCE, NEXTVAL and
// CURRVAL, USER_SEQUENCES and ALL_SEQUENCES; CREATE GLOBAL TEMPORARY TABLE, each session seeing its own rows,
// emptied at commit (ON COMMIT DELETE ROWS) or at the session's end. `handled` tells whether `sql` was such
// a statement; the result only counts then.
void OpenSequences(sqlite3* db);
sword ExecuteSequenceOrTemporary(SvcCtx* svc, const std::string& sql, Error* error, bool& handled);
// `name.NEXTVAL` and `name.CURRVAL` outside quotes as the stand-in's functions.
std::string RewriteSequenceCalls(const std::string& sql);
// Division as Oracle's NUMBER divides (StandinDivision.cpp): every "/" outside quotes and comments
// as STANDIN_QUOTIENT(dividend, divisor), which OpenDivision makes known to a database just opened.
std::string RewriteDivisions(const std::string& sql);
void OpenDivision(sqlite3* db);
// What a statement's expressions need before SQLite runs them as Oracle would: its sequence calls
// and its divisions rewritten.
std::string RewriteExpressions(const std::string& sql);
// Before a statement's rows are stepped (a query, or each row of an array's execute): the NEXTVAL
// calls that follow draw for a new row.
void BeginStatementRows();
// Empties the session's temporary tables that a commit empties, or all of them when it ends.
void ClearTemporaryRows(const SvcCtx* svc, bool sessionEnds);
// Drops every temporary table of `owner` (DROP USER ... CASCADE).
sword DropTemporaryTables(const std::string& owner, Error* error);
// An object's name as the dictionary keeps it: without its schema, upper case unless quoted.
std::string Unquoted(const std::string& name);
// Whether `owner` has a sequence of that name (upper case).
bool IsSequence(const std::string& owner, const std::string& name);

// Stored program units and anonymous blocks (StandinUnits.cpp): CREATE [OR REPLACE] PROCEDURE,
// FUNCTION, PACKAGE [BODY], TRIGGER, VIEW, TYPE [BODY] kept with their status (USER_OBJECTS,
// ALL_OBJECTS, USER_ERRORS), ALTER ... COMPILE, DROP; a BEGIN ... END block of SQL statements,
// calls and EXECUTE IMMEDIATE of a literal run in order. `handled` as above.
void OpenUnits(sqlite3* db);
sword ExecuteUnitOrBlock(SvcCtx* svc, const std::string& sql, bool commitOnSuccess, Error* error,
                         bool& handled);
// Whether `owner` has a TYPE of that name (upper case).
bool ObjectTypeExists(const std::string& owner, const std::string& name);
// Compiles every valid unit again: those naming an object that is gone become INVALID.
void InvalidateUnits();
// Drops every stored unit of `owner` (DROP USER ... CASCADE).
sword DropUnits(const std::string& owner, Error* error);
// The stand-in as a server (StandinServer.cpp): accounts in the table STANDIN_ACCOUNTS, which
// CREATE USER and DROP USER change, and the dictionary rows of a fresh installation.
void StartServer(sqlite3* db, const std::string& sysPassword);
// When KESTREL_STANDIN_SERVER holds a password, StartServer with it as the sys account's.
void StartServerFromEnvironment(sqlite3* db);
bool ServerAccountMatches(const std::string& username, const std::string& password);
// CREATE USER and DROP USER of a started server; `handled` false otherwise.
sword ExecuteUserStatement(const std::string& sql, Error* error, bool& handled);

// Drops a table (as SQLite holds it) with what belongs to it (ORA-00942 when there is none).
sword DropTable(const std::string& table, bool cascadeConstraints, Error* error);

// Objects belong to a schema (StandinOwners.cpp). Tables and views are held in SQLite under their
// own names, or as OWNER$$NAME when another schema's has the name, their owners in STANDIN_OWNERS;
// a table made by the tests' own SQL belongs to whichever schema asks. Sequences, stored units and
// the dictionary's indexes and constraints carry their OWNER.
void OpenOwners(sqlite3* db);
void RecordOwner(const std::string& stored, const std::string& owner);
void ForgetOwner(const std::string& stored);
// The owner of a table or view SQLite holds as `stored` (upper case): its schema, or the running
// session's current schema.
std::string TableOwner(const std::string& stored);
// `sql` with its tables' and views' names (OWNER.NAME, or NAME in the current schema) as SQLite holds
// them; another schema's object reached without its owner is named so that SQLite does not find
// it. OWNER.NAME followed by a third part (a sequence's NEXTVAL) stays whole.
std::string WithoutOwners(const std::string& sql);
// The name a dictionary view shows for a table SQLite holds as `stored`.
std::string PlainTableName(const std::string& stored);
// The table or view `name` of `owner` as SQLite holds it, or none.
std::optional<std::string> StoredTable(const std::string& owner, const std::string& name);
// The name SQLite is to hold a new table or view of `owner` under: its own, or OWNER$$NAME when
// another schema's object has it.
std::string NewStoredName(const std::string& owner, const std::string& name);
// DROP USER: ORA-01922 when the user owns objects, unless `cascade`, which drops them first.
sword DropUserObjects(const std::string& user, bool cascade, Error* error);

// A schema object's name as a statement gives it, OWNER.NAME or NAME of the current schema, each
// part upper case unless quoted.
struct SchemaName {
  std::string owner, name;
};
SchemaName InSchema(const std::string& text);
// Oracle Database SQL Language Reference, "Database Object Names and Qualifiers", "Schema Object
// Namespaces": within a schema, tables, views, sequences, private synonyms, stand-alone procedures
// and functions, packages, types and materialized views share one namespace; indexes, constraints
// and database triggers each have their own; every schema has its own namespaces.
enum class Namespace { Object, Index, Constraint, Trigger };
// Whether `owner` already has an object named `name` in the namespace.
bool NameUsed(Namespace space, const std::string& owner, const std::string& name);
// The name SQLite holds an index of `owner` under, or a constraint's index and the triggers that
// enforce it: one of its own per schema.
std::string StoredObjectName(const std::string& owner, const std::string& name);

// Oracle's dictionary views, made when a database is opened (StandinDictionary.cpp).
void OpenDictionary(sqlite3* db);
// The functions key indexes are built on (NLSSORT), on every database opened: a later program run
// writes to a table whose index it did not make.
void RegisterKeyFunctions(sqlite3* db);
// ALTER TABLE t DISABLE / ENABLE CONSTRAINT n of a foreign key; `handled` as for ExecuteKeyStatement.
sword AlterConstraintState(const std::string& upper, Error* error, bool& handled);
// DROP INDEX [owner.]n (before the statement's names are resolved) and ALTER TABLE t DROP
// CONSTRAINT n (after): what enforced it and its dictionary entry go (ORA-01418, ORA-02443 when there
// is none; ORA-02273 for a key a foreign key references).
sword DropIndex(const std::string& upper, Error* error, bool& handled);
sword DropConstraint(const std::string& upper, Error* error, bool& handled);
// Before a table is dropped (DropTable asks it): ORA-02449 when another table's foreign key
// references it, unless `cascadeConstraints`, which drops those keys; the table's own keys stop
// being enforced, their key records and their triggers on other tables go.
sword BeforeDropTable(const std::string& table, bool cascadeConstraints, Error* error);

// How text compares (StandinComparisons.cpp): the session's NLS_COMP and NLS_SORT, and blank-padded
// or nonpadded semantics by the operands' types. Collations ORA_VARCHAR and ORA_CHAR on every
// database opened; a text column's declaration names one (TextCollation), a key's columns are
// BINARY (a column declaring a key keeps no collation; BinaryKeyColumns for a table's key item).
bool CaseBlindComparisons();
// Before a statement runs: its comparisons follow the settings of its session from then on.
void BeginComparisons();
void OpenComparisons(sqlite3* db);
std::string TextCollation(bool fixed);
bool DeclaresKey(const std::string& columnDefinition);
std::string BinaryKeyColumns(const std::string& item);
// Every '' in the SQL text as NULL; a bind's marker "?N" with the collation of its type.
std::string NullForEmptyText(const std::string& sql);
std::string BindMarker(const Stmt& stmt, ub4 position);
// A statement (its binds' markers written already) with the collations SQLite cannot take from
// its columns made explicit: a CHAR column compared with a VARCHAR2 one nonpadded, two text
// literals blank-padded, each ORDER BY key in NLS_SORT's order.
std::string TypedComparisons(const std::string& sql);
// Whether some table has a CHAR or NCHAR column (of that name, upper case) (StandinTypes.cpp).
bool AnyFixedTextColumn();
bool FixedTextColumnNamed(const std::string& column);

// Name lengths by the database's COMPATIBLE setting (StandinNames.cpp), and V$PARAMETER.
enum class NameKind { Plain, Tablespace, Database, DatabaseLink };
size_t NameLimit(NameKind kind);
// ORA-00972 when `name` (without quotes) is longer than its kind allows.
sword CheckName(const std::string& name, NameKind kind, Error* error);
void OpenNames(sqlite3* db);
// OciStandin_SetCompatible's value, empty when none since the reset.
std::string& CompatibleOverride();
void ResetCompatible();

// CREATE USER naming a tablespace that does not exist (ORA-00959), GRANT to a user or role that
// does not exist (ORA-01917); success for any other statement (StandinAccounts.cpp).
sword CheckAccountStatement(const std::string& sql, Error* error);

// Characters of a UTF-8 text, for CLOB lengths (offsets: kestrel::Utf8Prefix).
size_t Utf8Length(std::string_view text);

}  // namespace standin
