/*
 * Foresees what the Create page would meet, without changing anything. PlannedAccounts lists the
 * accounts the page's checkboxes ask for, reading the source's users through ctx.msqQuery when all
 * users are chosen. ForeseeCreate then judges each name. When ctx.orasORA is connected, it also
 * asks Oracle whether the account exists, whether a schema owner's tablespace exists, and which of
 * PrivilegesForTheNight the logged-in account lacks. Errors reading from Oracle become one note
 * instead of an exception.
 */
#include "check/CheckAccounts.h"

#include <set>

#include "accounts/AccountRules.h"
#include "accounts/AccountStatements.h"
#include "base/TextUtil.h"
#include "shell/Context.h"

namespace kestrel {

namespace {

// One account to make. owner is set only for the schema owner from the database section, whose
// tablespace is then checked.
struct Planned {
  std::string name, tablespace;
  bool owner = false;
};

// The order follows the page: the single user, then every source user, then the schema owner.
// Users with an empty acUserID are skipped.
std::vector<Planned> PlannedAccounts(Context& ctx) {
  const Form& f = ctx.form;
  std::vector<Planned> out;
  if (f.cbCreateORAUser.Checked()) out.push_back({f.eORAUserUsername.Text(), "USERS"});
  if (f.cbCreateORAUserAll.Checked()) {
    MSQuery& q = ctx.msqQuery;
    q.SetSQL(SourceUsersQuery());
    q.Open();
    for (; !q.Eof(); q.Next()) {
      const std::string id = q.FieldByName("acUserID").AsString();
      if (!id.empty()) out.push_back({id, "USERS"});
    }
    q.Close();
  }
  if (f.cbCreateORADatabase.Checked()) {
    // An empty tablespace field means USERS.
    const std::string tablespace = f.eORATablespace.Text().empty() ? "USERS" : f.eORATablespace.Text();
    out.push_back({f.eORADatabaseName.Text(), tablespace, true});
  }
  return out;
}

// Whether the query with the one bound value gives a row; the value never goes into the text.
bool Found(Context& ctx, const std::string& sqlBeforeMarker, const std::string& value) {
  Connection& conn = ctx.orasORA.Conn();
  // The marker goes at the very end, so the text must stop just where the value belongs.
  auto result = conn.Prepare(sqlBeforeMarker + conn.ParamMarker(0))->Query({Variant(value)});
  Row row;
  return result->Next(row);
}

}  // namespace

const std::vector<std::string>& PrivilegesForTheNight() {
  static const std::vector<std::string> privileges = {
      "CREATE USER",          "GRANT ANY ROLE",       "GRANT ANY PRIVILEGE", "CREATE ANY TABLE",
      "ALTER ANY TABLE",      "DROP ANY TABLE",       "SELECT ANY TABLE",    "INSERT ANY TABLE",
      "UPDATE ANY TABLE",     "DELETE ANY TABLE",     "CREATE ANY INDEX",    "CREATE ANY SEQUENCE",
      "CREATE ANY PROCEDURE", "ALTER ANY PROCEDURE",  "CREATE ANY TRIGGER",  "CREATE ANY VIEW",
      "CREATE ANY TYPE",      "ANALYZE ANY"};
  return privileges;
}

std::vector<AccountFinding> ForeseeCreate(Context& ctx, std::string& note) {
  std::vector<AccountFinding> findings;
  std::vector<Planned> planned;
  try {
    planned = PlannedAccounts(ctx);
  } catch (const std::exception& e) {
    note = std::string("The accounts the Create page makes could not be read: ") + e.what();
    return findings;
  }
  const bool oracle = ctx.orasORA.Connected();
  // Without Oracle only the names are judged; the space facts already say Oracle was not reached.
  auto unread = [&note](const char* what, const std::exception& e) {
    // Only the first failing read is kept in the note; later ones are dropped.
    if (note.empty()) note = std::string("Oracle's ") + what + " could not be read: " + e.what();
  };
  for (const Planned& p : planned) {
    // The name rule needs no connection, so it is judged even when Oracle is not reached.
    if (const auto refusal = CheckUserName(p.name)) {
      findings.push_back({p.name, "", "refused name", *refusal, "Create logs the error and makes no account"});
      continue;
    }
    if (!oracle) continue;
    bool exists = false;
    try {
      // The same question the Create step asks.
      Connection& conn = ctx.orasORA.Conn();
      auto result = conn.Prepare(UserExistsQuery(conn.ParamMarker(0)))->Query({Variant(p.name)});
      Row row;
      // The account exists only when a row comes back and its first column counts more than zero.
      exists = result->Next(row) && row.at(0).AsInteger() > 0;
    } catch (const std::exception& e) {
      unread("ALL_USERS", e);
    }
    if (exists) {
      findings.push_back(
          {p.name, "", "account exists", "", "Create keeps the account as it is and grants its privileges"});
      continue;
    }
    if (!p.owner) continue;
    try {
      // The tablespace name is upper-cased before the lookup, as it is in the finding's detail and
      // error.
      if (!Found(ctx, "select 1 from DBA_TABLESPACES where TABLESPACE_NAME = ", UpperAscii(p.tablespace)))
        findings.push_back({p.name, UpperAscii(p.tablespace), "no tablespace",
                            "ORA-00959: tablespace '" + UpperAscii(p.tablespace) + "' does not exist",
                            "CREATE USER fails: no schema owner, and every later step fails with it"});
    } catch (const std::exception& e) {
      unread("DBA_TABLESPACES", e);
    }
  }
  if (!oracle) return findings;
  try {
    std::set<std::string> held;
    // Privileges are checked once for the logged-in account, not per planned account, and each
    // name is upper-cased before it is held.
    auto result = ctx.orasORA.Conn().Prepare("select PRIVILEGE from SESSION_PRIVS")->Query();
    Row row;
    while (result->Next(row)) held.insert(UpperAscii(row.at(0).AsString()));
    const std::string login = ctx.orasORA.Username;
    for (const std::string& privilege : PrivilegesForTheNight())
      if (!held.contains(privilege))
        findings.push_back({login, privilege, "privilege missing", "ORA-01031: insufficient privileges",
                            "the statements that need " + privilege + " fail"});
  } catch (const std::exception& e) {
    unread("SESSION_PRIVS", e);
  }
  return findings;
}

}  // namespace kestrel
