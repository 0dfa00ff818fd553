#pragma once
// What Oracle's dictionary says about the objects a run makes in the schema it works in (the
// ALL_ views, owner SYS_CONTEXT('USERENV','CURRENT_SCHEMA')): a resume asks before it makes an
// object again or empties a table that others reference.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrel {

class OraSession;

struct ForeignKeyRef {
  std::string table;  // the referencing table, as the dictionary names it
  std::string name;
};

// Foreign keys of other tables that reference `table` and whose status is `status` ("ENABLED" or
// "DISABLED"). Throws the database's error.
std::vector<ForeignKeyRef> ReferencingForeignKeys(OraSession& ora, const std::string& table,
                                                  const std::string& status);
// A foreign key of any owner and the table of the current schema that it references.
struct KeyOnSchemaTable {
  std::string owner;            // the key's owner (the referencing table's)
  std::string table;            // the referencing table
  std::string name;             // the key
  std::string referenced;       // the referenced table, in the current schema
  std::string referencedOwner;  // the current schema
};
// Every foreign key, of any owner, that references a table of the current schema: one query of
// ALL_CONSTRAINTS joined to the referenced key by its owner and name. Throws the database's error.
std::vector<KeyOnSchemaTable> KeysOnSchemaTables(OraSession& ora);

// Foreign keys of `tables` (any letter case) whose status is DISABLED.
std::vector<ForeignKeyRef> DisabledForeignKeys(OraSession& ora, const std::vector<std::string>& tables);

// A column as ALL_TAB_COLUMNS describes it.
struct DictionaryColumn {
  std::string name;      // upper case
  std::string type;      // the data type word (VARCHAR2, NUMBER, TIMESTAMP ...), upper case
  int64_t dataLength = 0;
  int64_t charLength = 0;  // VARCHAR2, CHAR: the length in characters
  std::string charUsed;    // VARCHAR2, CHAR: "C" for character, "B" for byte length semantics
  std::optional<int64_t> precision, scale;  // NUMBER(p,s); FLOAT: its binary precision
};

// The columns of `table` in order; empty when there is no such table. Throws the database's error.
std::vector<DictionaryColumn> TableColumns(OraSession& ora, const std::string& table);

// The STATUS ALL_OBJECTS gives the object `name` (any letter case) of type `type` ("PROCEDURE",
// "SEQUENCE", ...) in the current schema: "VALID" or "INVALID"; empty when there is none. Throws the
// database's error.
std::optional<std::string> ObjectStatus(OraSession& ora, const std::string& name, const std::string& type);

// The user the session logged on as, SYS_CONTEXT('USERENV','SESSION_USER'): SYS for a log-on AS
// SYSDBA, whatever name it gave. Throws the database's error.
std::string SessionUser(OraSession& ora);

// The object a DDL statement makes (CREATE TABLE, CREATE [UNIQUE] INDEX, ALTER TABLE ... ADD
// CONSTRAINT ... PRIMARY KEY / UNIQUE / FOREIGN KEY, CREATE SEQUENCE), compared with what the
// dictionary holds under its name.
struct FoundObject {
  enum class Presence { Absent, Same, Differs };
  Presence presence = Presence::Absent;
  std::string name;  // empty: not a statement that makes a named object looked up here
  std::string drop;  // Differs: the statement that removes what is there
};
// Never throws: a dictionary that cannot be read leaves the statement to run as it would.
FoundObject FindInOracle(OraSession& ora, const std::string& statement);

}  // namespace kestrel
