#pragma once
// The stand-in Oracle client library of the OCI driver's tests: a shared library exporting the
// OCI entry points the driver resolves (see src/db/oci/OciDeclarations.h), behaving as Oracle's
// OCI documentation describes, over one in-memory SQLite database shared by every session of the
// process. It never ships; only the test programs load it.
//
// Sessions: calls may come from several threads. Each session has its own transaction: its
// changes reach the shared database at once (the others read them uncommitted) and are taken
// back from an undo log when it rolls back or is cut; ending it (OCISessionEnd, or OCILogoff of a
// session OCILogon made) commits them, as OCI documents; DDL commits it first. Every call holds one lock, briefly; the waits of the cost model are spent outside it, so
// sessions overlap there as on a server with many cores: KESTREL_STANDIN_RTT_US (microseconds per
// round trip, below) and KESTREL_STANDIN_ROW_US (microseconds of server time per row an INSERT,
// UPDATE or DELETE writes).
//
// What it models: AL32UTF8 environments (the OCIDateTime calls refuse one not created in
// object mode, with ORA-21301); NLS_DATABASE_PARAMETERS with the character sets a test sets;
// log-on against the accounts added with
// OciStandin_AddAccount ("ORA-01017: invalid username/password; logon denied" otherwise; user
// names ignore case, passwords do not); a connect descriptor whose HOST ends in ".invalid" fails
// with ORA-12545; SQL run by SQLite after ":N" markers become "?N" (Oracle types in CREATE TABLE
// are kept as declared types and drive the describe); written values are held to their column's
// declared type as Oracle holds them: VARCHAR2 and CHAR lengths in bytes or characters as declared
// or as NLS_LENGTH_SEMANTICS says (ORA-12899, CHAR padded), NUMBER precision and scale (rounded,
// ORA-01438, exact to 40 digits), DATE to the second and TIMESTAMP to its fraction on Oracle's
// calendar (ORA-01839 and kin); "" binds as NULL as in Oracle; array DML with OCI_BATCH_ERRORS
// (the count of refused rows on the statement handle, as Oracle keeps it); CLOB and BLOB values
// bound as LONG / LONG RAW data, which must follow every other bind of the statement (ORA-24816
// otherwise); temporary and fetched LOBs; TIMESTAMP descriptors; transactions with
// OCI_COMMIT_ON_SUCCESS, OCITransCommit and OCITransRollback (DDL commits first); indexes and
// constraints (CREATE [UNIQUE] INDEX, ALTER TABLE ... ADD CONSTRAINT) kept by name in the
// dictionary table STANDIN_DICTIONARY (NAME, TABLE_NAME, KIND, DEFINITION), with Oracle's
// refusals of a name in use (ORA-00955, ORA-02264), of a missing table (ORA-00942) and of a column
// list already indexed (ORA-01408), and dropped with their table; unique indexes, primary keys and
// unique constraints hold for later writes by an index (ORA-00001: keys partly NULL meet, keys all
// NULL never do) and refuse rows that already collide (ORA-01452, ORA-02437, ORA-02299); the
// function NVL. Text compares as the session's NLS_COMP and NLS_SORT say (LINGUISTIC with
// BINARY_CI ignores letter case in =, <, IN, ORDER BY, DISTINCT; NLS_SORT alone orders ORDER BY),
// blank-padded only between CHAR columns and literals, never with a VARCHAR2 column or bind; '' in
// SQL text is NULL. Names longer than the
// database's COMPATIBLE allows are ORA-00972 (OciStandin_SetCompatible; V$PARAMETER answers it).
// CREATE USER naming a tablespace that does not exist is ORA-00959, GRANT to a user or role that
// does not exist ORA-01917; replacing or dropping a type others use is ORA-02303, dropping a
// temporary table a session holds rows in ORA-14452.
// When the environment variable KESTREL_STANDIN_DATABASE names a file, the database lives there
// and outlives the program, as a server does: committed work is there at the next start,
// uncommitted work is gone.
// Sequences (CREATE / DROP SEQUENCE, NEXTVAL and CURRVAL outside every transaction, ORA-02289,
// ORA-08002, USER_SEQUENCES, ALL_SEQUENCES); global temporary tables, each session seeing its own rows,
// emptied at commit (ON COMMIT DELETE ROWS, the default) or at the session's end (PRESERVE ROWS); stored
// units (CREATE [OR REPLACE] PROCEDURE, FUNCTION, PACKAGE [BODY], TRIGGER, VIEW, TYPE [BODY]) kept
// in USER_OBJECTS / ALL_OBJECTS with their STATUS and USER_ERRORS: a body is not run, but a unit
// is VALID only while the tables, sequences and units it names exist (a create with errors
// succeeds with information ORA-24344; ALTER ... COMPILE and DBMS_UTILITY.COMPILE_SCHEMA check
// again; a drop makes what named the object INVALID). An anonymous block of SQL statements, calls
// of units and EXECUTE IMMEDIATE of a literal is compiled (ORA-06550 for a missing table or unit)
// and run in order; its first failure is raised with its own code and takes back what the block
// did. A block with declarations, control flow or handlers is not run, except the one that drops
// a table when it exists, which drops it when it is in the current schema. SET CONSTRAINTS
// succeeds without effect.
// Sessions: each holds its own ALTER SESSION settings and CURRENT_SCHEMA (a schema that is no user:
// ORA-01435); a session begun as sys or AS SYSDBA is SYS's, whose unqualified VARCHAR2/CHAR sizes
// count bytes whatever NLS_LENGTH_SEMANTICS says; other sessions follow their own setting. Tables
// belong to the schema their name gives or the one current when they were made: tables and views
// (STANDIN_OWNERS), sequences, units and temporary tables, and indexes and constraints with their
// table. Each schema has its namespaces (tables, views, sequences, units and types share one;
// indexes, constraints and triggers each have their own): two schemas may each hold an object of
// the same name (a table or view held as OWNER$$NAME). ALL_ views carry OWNER (and ALL_CONSTRAINTS
// R_OWNER), USER_ views show the session user's own, USER_TAB_COLUMNS gives CHAR_USED, CHAR_LENGTH
// and DATA_LENGTH; an unqualified name finds only the current schema's object, OWNER.NAME that
// owner's (ORA-00942 otherwise); DROP USER refuses a user owning objects without CASCADE
// (ORA-01922) and drops all of them with it.
//
// Use: link the test program with kestrel_oci_standin and give its absolute path
// (KESTREL_OCI_STANDIN_PATH) to MakeOciDriver; the driver's dlopen then finds this same copy.

#ifdef __cplusplus
extern "C" {
#endif

// What the last calls handed to the library, for the tests to check.
struct OciStandinRecord {
  unsigned envMode;  // OCIEnvNlsCreate mode
  unsigned charset;  // OCIEnvNlsCreate charset and ncharset ids
  unsigned ncharset;
  const char* connectString;  // OCIServerAttach dblink
  const char* username;       // OCISessionBegin
  unsigned credentials;
  unsigned sessionMode;
  unsigned prefetchRows;  // last OCI_ATTR_PREFETCH_ROWS set on a statement
  unsigned executeMode;   // last OCIStmtExecute mode and iteration count
  unsigned executeIters;
  unsigned executes;          // OCIStmtExecute calls since the reset
  const char* currentSchema;  // from the last ALTER SESSION SET CURRENT_SCHEMA of any session
  unsigned lobCache;          // cache flag of the last OCILobCreateTemporary
};

// Drops every table and account and clears the record.
void OciStandin_Reset(void);
void OciStandin_AddAccount(const char* username, const char* password);
const struct OciStandinRecord* OciStandin_Record(void);
// Handles and descriptors not yet freed, and temporary LOBs not yet freed.
int OciStandin_LiveObjects(void);
int OciStandin_LiveTemporaryLobs(void);
// Calls that are a round trip to the server on Oracle (execute, a fetch past the prefetched rows,
// commit, rollback, every LOB call, log-on and log-off) since the library was loaded or the
// count was reset. When the environment variable KESTREL_STANDIN_RTT_US holds a number, each
// such call waits that many microseconds, as a network would. The benchmark finds the function
// with dlsym, so its name and signature stay fixed.
long long OciStandin_RoundTrips(void);
// Ends a session as a server does that goes away: the `nth` execute (from 1, over all sessions)
// whose statement contains `fragment` (letter case ignored) rolls its session's transaction back
// and answers ORA-03113; every later execute, commit or rollback of that session answers
// ORA-03114. A reset, or a new call, clears the rule.
void OciStandin_CutSession(const char* fragment, int nth);
// Ends the process with SIGKILL at the `call`-th round trip from now (1 is the next one): before
// the call reaches the database (afterWork 0), or once its work is done (a statement executed, a
// commit made) but before its answer returns (afterWork 1). 0 calls: no kill.
void OciStandin_KillAt(long long call, int afterWork);
// The same at the first execute whose statement contains `fragment` (letter case ignored), in
// place of a count of calls.
void OciStandin_KillAtStatement(const char* fragment, int afterWork);
void OciStandin_ResetRoundTrips(void);
// The database character sets NLS_DATABASE_PARAMETERS reports (after a reset: AL32UTF8 and
// AL16UTF16).
void OciStandin_SetCharacterSets(const char* charset, const char* ncharset);
// The database's COMPATIBLE initialization parameter (V$PARAMETER's 'compatible'), which sets how
// long names may be: from 12.2 on 128 bytes, before it 30. Until a reset; by default the value of
// the environment variable KESTREL_STANDIN_COMPATIBLE, or "19.0.0".
void OciStandin_SetCompatible(const char* compatible);
// The value of the last "ALTER SESSION SET <name> = <value>" of any session (quotes removed), or
// null when none since the reset. The name ignores case. Each session's own: SessionSetting in
// StandinObjects.h.
const char* OciStandin_SessionSetting(const char* name);
// A server that changes values, for the content checks of the tests:
// StoreLatin1(1) makes text written from then on keep the characters of Latin-1 (U+0000 to
// U+00FF) and store every other character as '?', as a database in WE8ISO8859P1 does; Reset turns
// it off.
void OciStandin_StoreLatin1(int on);
// As a trigger on `table` would: after each row inserted for which the SQL condition `when` (on
// the table's columns) holds, its `column` is set to the SQL expression `value`, and stored by the
// column's type. Reset drops every such rule.
void OciStandin_RewriteOnInsert(const char* table, const char* column, const char* when, const char* value);
// Starts the stand-in as a freshly installed server, in the database it has open (the file of
// KESTREL_STANDIN_DATABASE, or memory): a `sys` account with `sysPassword`; accounts kept in the
// database (STANDIN_ACCOUNTS), which CREATE USER name IDENTIFIED BY password adds (refusing a name
// in use, ORA-01920, and a name Oracle takes for none, ORA-01935) and DROP USER removes, and which
// log-on accepts beside those of OciStandin_AddAccount; ALL_USERS and DBA_USERS over them (every
// default tablespace USERS); tablespaces with free
// space in DBA_DATA_FILES and DBA_FREE_SPACE (USERS: 8 GB, 7 GB free); SESSION_PRIVS with a DBA's
// privileges. GRANT and ALTER USER are accepted as before. A database once started stays so; a
// later start only sets the sys password again.
// The same happens when the database opens and the environment variable KESTREL_STANDIN_SERVER
// holds a password (the sys account's): a program that only loads the library starts it that way.
void OciStandin_StartServer(const char* sysPassword);
// Runs SQL straight on the SQLite database (test setup and checks); returns the first column of
// the first row as text ("" when none), or "error: <message>".
const char* OciStandin_Sql(const char* sql);

#ifdef __cplusplus
}
#endif
