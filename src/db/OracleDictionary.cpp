#include "db/OracleDictionary.h"

#include <regex>

#include "base/TextUtil.h"
#include "db/OraSession.h"

namespace kestrel {

namespace {

constexpr const char* kOwner = "owner = sys_context('USERENV','CURRENT_SCHEMA')";

using Rows = std::vector<std::vector<std::string>>;

Rows Query(OraSession& ora, const std::string& sql, const std::vector<std::string>& params) {
  Connection& conn = ora.Conn();
  std::string text = sql;
  // "?" in `sql` stands for the driver's marker of the next parameter.
  int index = 0;
  for (size_t at = text.find('?'); at != std::string::npos; at = text.find('?', at)) {
    const std::string marker = conn.ParamMarker(index++);
    text.replace(at, 1, marker);
    at += marker.size();
  }
  std::vector<Variant> values(params.begin(), params.end());
  auto rs = conn.Prepare(text)->Query(values);
  Rows rows;
  for (Row row; rs->Next(row);) {
    std::vector<std::string> line;
    for (const Variant& v : row) line.push_back(v.IsNull() ? "" : v.AsString());
    rows.push_back(std::move(line));
  }
  return rows;
}

// Entries of a column list split at top-level commas; an expression stays whole.
std::vector<std::string> Entries(const std::string& list) {
  std::vector<std::string> entries;
  std::string current;
  int depth = 0;
  for (size_t i = 0; i <= list.size(); ++i) {
    const char c = i < list.size() ? list[i] : ',';
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      entries.push_back(UpperAscii(Trim(current)));
      current.clear();
    } else {
      current += c;
    }
  }
  return entries;
}

// Whether the dictionary's columns are the statement's: as many, and the plain ones by name (an
// expression's column is a hidden one, SYS_NC...$, and a plain column is no expression).
bool SameColumns(const Rows& found, const std::vector<std::string>& wanted) {
  if (found.size() != wanted.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    const std::string name = UpperAscii(found[i][0]);
    const bool expression = wanted[i].find('(') != std::string::npos;
    if (expression ? !name.starts_with("SYS_NC") : name != wanted[i]) return false;
  }
  return true;
}

FoundObject Index(OraSession& ora, const std::smatch& m) {
  FoundObject f;
  f.name = UpperAscii(m[2].str());
  const Rows index = Query(ora, std::string("select table_name, uniqueness from all_indexes where ") + kOwner +
                                    " and index_name = ?", {f.name});
  if (index.empty()) return f;
  // ALL_IND_COLUMNS names the index's owner INDEX_OWNER (Database Reference, "ALL_IND_COLUMNS").
  const Rows columns =
      Query(ora,
            "select column_name from all_ind_columns where index_owner = "
            "sys_context('USERENV','CURRENT_SCHEMA') and index_name = ? order by column_position",
            {f.name});
  const bool same = UpperAscii(index[0][0]) == UpperAscii(m[3].str()) &&
                    (index[0][1] == "UNIQUE") == m[1].matched && SameColumns(columns, Entries(m[4]));
  f.presence = same ? FoundObject::Presence::Same : FoundObject::Presence::Differs;
  f.drop = "drop index " + f.name;
  return f;
}

FoundObject Constraint(OraSession& ora, const std::smatch& m, const std::string& type, const std::string& columns,
                       const std::string& parent, bool cascade) {
  FoundObject f;
  f.name = UpperAscii(m[2].str());
  const Rows found = Query(ora,
                           std::string("select c.table_name, c.constraint_type, c.status, c.delete_rule, "
                                       "(select r.table_name from all_constraints r where r.owner = c.owner "
                                       "and r.constraint_name = c.r_constraint_name) from all_constraints c "
                                       "where c.") + kOwner + " and c.constraint_name = ?",
                           {f.name});
  if (found.empty()) return f;
  const std::vector<std::string>& c = found[0];
  const Rows cols = Query(ora, std::string("select column_name from all_cons_columns where ") + kOwner +
                                   " and constraint_name = ? order by position", {f.name});
  bool same = UpperAscii(c[0]) == UpperAscii(m[1].str()) && c[1] == type && c[2] == "ENABLED" &&
              SameColumns(cols, Entries(columns));
  if (type == "R") same = same && UpperAscii(c[4]) == UpperAscii(parent) && (c[3] == "CASCADE") == cascade;
  f.presence = same ? FoundObject::Presence::Same : FoundObject::Presence::Differs;
  f.drop = "alter table " + c[0] + " drop constraint " + f.name;
  return f;
}

FoundObject Table(OraSession& ora, const std::smatch& m) {
  FoundObject f;
  f.name = UpperAscii(m[1].str());
  const auto columns = TableColumns(ora, f.name);
  if (columns.empty()) return f;
  std::vector<std::string> wanted;
  for (const std::string& entry : Entries(m[2])) {
    const std::string first = entry.substr(0, entry.find_first_of(" \t\r\n("));
    static const char* const kConstraintWords[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"};
    bool constraint = false;
    for (const char* word : kConstraintWords) constraint = constraint || first == word;
    if (!constraint && !first.empty()) wanted.push_back(first);
  }
  bool same = columns.size() == wanted.size();
  for (size_t i = 0; same && i < wanted.size(); ++i) same = columns[i].name == wanted[i];
  f.presence = same ? FoundObject::Presence::Same : FoundObject::Presence::Differs;
  f.drop = "drop table " + f.name + " cascade constraints";
  return f;
}

FoundObject Sequence(OraSession& ora, const std::smatch& m) {
  FoundObject f;
  f.name = UpperAscii(m[1].str());
  const Rows found = Query(ora, "select 1 from all_sequences where sequence_owner = "
                                "sys_context('USERENV','CURRENT_SCHEMA') and sequence_name = ?", {f.name});
  if (!found.empty()) f.presence = FoundObject::Presence::Same;
  return f;
}

// A global temporary table: ALL_OBJECTS says whether the table there is a temporary one.
FoundObject TemporaryTable(OraSession& ora, const std::smatch& m) {
  FoundObject f;
  f.name = UpperAscii(m[1].str());
  const Rows found = Query(ora,
                           std::string("select temporary from all_objects where ") + kOwner +
                               " and object_type = 'TABLE' and object_name = ?",
                           {f.name});
  if (found.empty()) return f;
  f.presence = found[0][0] == "Y" ? FoundObject::Presence::Same : FoundObject::Presence::Differs;
  f.drop = "drop table " + f.name + " cascade constraints";
  return f;
}

}  // namespace

std::vector<ForeignKeyRef> ReferencingForeignKeys(OraSession& ora, const std::string& table,
                                                  const std::string& status) {
  std::vector<ForeignKeyRef> refs;
  for (const auto& row :
       Query(ora, std::string("select c.table_name, c.constraint_name from all_constraints c where c.") + kOwner +
                      " and c.constraint_type = 'R' and c.status = ? and upper(c.table_name) <> upper(?) and "
                      "c.r_constraint_name in (select p.constraint_name from all_constraints p where p." +
                      kOwner + " and upper(p.table_name) = upper(?)) order by c.table_name, c.constraint_name",
             {status, table, table}))
    refs.push_back({row[0], row[1]});
  return refs;
}

std::vector<KeyOnSchemaTable> KeysOnSchemaTables(OraSession& ora) {
  std::vector<KeyOnSchemaTable> keys;
  for (const auto& row :
       Query(ora,
             std::string("select c.owner, c.table_name, c.constraint_name, p.table_name, p.owner from "
                         "all_constraints c "
                         "join all_constraints p on p.owner = c.r_owner and p.constraint_name = "
                         "c.r_constraint_name where c.constraint_type = 'R' and p.") +
                 kOwner + " order by p.table_name, c.owner, c.table_name, c.constraint_name",
             {}))
    keys.push_back({row[0], row[1], row[2], row[3], row[4]});
  return keys;
}

std::vector<ForeignKeyRef> DisabledForeignKeys(OraSession& ora, const std::vector<std::string>& tables) {
  std::vector<ForeignKeyRef> refs;
  for (const auto& row : Query(ora, std::string("select table_name, constraint_name from all_constraints where ") +
                                        kOwner + " and constraint_type = 'R' and status = 'DISABLED' "
                                                 "order by table_name, constraint_name", {}))
    for (const std::string& table : tables)
      if (SameTextAscii(table, row[0])) refs.push_back({row[0], row[1]});
  return refs;
}

std::vector<DictionaryColumn> TableColumns(OraSession& ora, const std::string& table) {
  const auto number = [](const std::string& text) -> std::optional<int64_t> {
    if (text.empty()) return std::nullopt;
    return std::stoll(text);
  };
  std::vector<DictionaryColumn> columns;
  for (const auto& row :
       Query(ora, std::string("select column_name, data_type, data_length, char_length, char_used, data_precision, "
                              "data_scale from all_tab_columns where ") +
                      kOwner + " and table_name = upper(?) order by column_id",
             {table})) {
    DictionaryColumn c;
    c.name = UpperAscii(row[0]);
    // TIMESTAMP(6) is a TIMESTAMP: the statement's type word is compared.
    c.type = UpperAscii(row[1].substr(0, row[1].find('(')));
    c.dataLength = number(row[2]).value_or(0);
    c.charLength = number(row[3]).value_or(0);
    c.charUsed = UpperAscii(Trim(row[4]));
    c.precision = number(row[5]);
    c.scale = number(row[6]);
    columns.push_back(std::move(c));
  }
  return columns;
}

std::optional<std::string> ObjectStatus(OraSession& ora, const std::string& name, const std::string& type) {
  const Rows found = Query(ora,
                           std::string("select status from all_objects where ") + kOwner +
                               " and object_name = upper(?) and object_type = ?",
                           {name, type});
  if (found.empty()) return std::nullopt;
  return found[0][0];
}

std::string SessionUser(OraSession& ora) {
  const Rows found = Query(ora, "select sys_context('USERENV','SESSION_USER') from dual", {});
  return found.empty() ? std::string() : found[0][0];
}

FoundObject FindInOracle(OraSession& ora, const std::string& statement) {
  static const std::regex index(
      R"(^\s*CREATE\s+(UNIQUE\s+)?INDEX\s+([A-Z0-9_$#]+)\s+ON\s+([A-Z0-9_$#]+)\s*\(([\s\S]*)\)\s*;?\s*$)",
      std::regex::icase);
  static const std::regex key(
      R"(^\s*ALTER\s+TABLE\s+([A-Z0-9_$#]+)\s+ADD\s+CONSTRAINT\s+([A-Z0-9_$#]+)\s+(PRIMARY\s+KEY|UNIQUE)\s*\(([^)]*)\)\s*;?\s*$)",
      std::regex::icase);
  static const std::regex foreign(
      R"(^\s*ALTER\s+TABLE\s+([A-Z0-9_$#]+)\s+ADD\s+CONSTRAINT\s+([A-Z0-9_$#]+)\s+FOREIGN\s+KEY\s*\(([^)]*)\)\s*REFERENCES\s+([A-Z0-9_$#]+)\s*\(([^)]*)\)(\s+ON\s+DELETE\s+CASCADE)?[\s\S]*$)",
      std::regex::icase);
  static const std::regex table(R"(^\s*CREATE\s+TABLE\s+([A-Z0-9_$#]+)\s*\(([\s\S]*)\)\s*;?\s*$)",
                                std::regex::icase);
  static const std::regex temporary(R"(^\s*CREATE\s+GLOBAL\s+TEMPORARY\s+TABLE\s+([A-Z0-9_$#]+)\b[\s\S]*$)",
                                    std::regex::icase);
  static const std::regex sequence(R"(^\s*CREATE\s+SEQUENCE\s+([A-Z0-9_$#]+)\b[\s\S]*$)", std::regex::icase);
  // Only the kinds looked up here are matched: a program unit's long body never meets a pattern.
  const std::string head = UpperAscii(statement.substr(0, 64));
  std::string words;
  for (char c : head) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!blank || (!words.empty() && words.back() != ' ')) words += blank ? ' ' : c;
  }
  static const char* const kKinds[] = {"CREATE TABLE ", "CREATE INDEX ",    "CREATE UNIQUE INDEX ",
                                       "ALTER TABLE ",  "CREATE SEQUENCE ", "CREATE GLOBAL TEMPORARY TABLE "};
  bool wanted = false;
  for (const char* kind : kKinds) wanted = wanted || words.starts_with(kind);
  if (!wanted || statement.size() > (1u << 20)) return {};
  try {
    std::smatch m;
    if (std::regex_match(statement, m, index)) return Index(ora, m);
    if (std::regex_match(statement, m, key))
      return Constraint(ora, m, UpperAscii(m[3].str()).starts_with("PRIMARY") ? "P" : "U", m[4], "", false);
    if (std::regex_match(statement, m, foreign)) return Constraint(ora, m, "R", m[3], m[4], m[6].matched);
    if (std::regex_match(statement, m, table)) return Table(ora, m);
    if (std::regex_match(statement, m, sequence)) return Sequence(ora, m);
    if (std::regex_match(statement, m, temporary)) return TemporaryTable(ora, m);
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace kestrel
