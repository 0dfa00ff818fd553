#include "accounts/CreateStep.h"

#include <optional>

#include "accounts/AccountRules.h"
#include "accounts/AccountStatements.h"
#include "db/Password.h"
#include "db/SqlText.h"
#include "shell/Context.h"

namespace kestrel {

namespace {

struct Account {
  std::string name;
  std::string password;                // as it goes into CREATE USER
  std::string tablespace;              // default tablespace
  std::optional<std::string> refusal;  // why the name or the typed password is refused
};

// The account's script: CREATE USER when Oracle does not know it yet, then the grants.
// A refused account runs nothing and leaves an error entry instead.
void CreateAccount(Context& ctx, const Account& account, const std::string& grants) {
  if (account.refusal) {
    ctx.FLog.ErrorEntry(CreateUserStatement(account.name, kMaskedPassword, account.tablespace),
                        *account.refusal);
    ctx.FScriptOK = false;
    return;
  }
  std::string script;
  if (!UserExists(ctx, account.name)) {
    script = CreateUserStatement(account.name, account.password, account.tablespace) + "\r\n";
  }
  ctx.RunScript(script + grants);
}

void ApplicationUser(Context& ctx) {
  const Form& f = ctx.form;
  Account a{f.eORAUserUsername.Text(), MakeDbPassword(f.eORAUserPassword.Text(), false), "USERS",
            CheckUserName(f.eORAUserUsername.Text())};
  if (!a.refusal) a.refusal = CheckPassword(f.eORAUserPassword.Text(), a.name);
  CreateAccount(ctx, a, GrantDbaStatement(a.name));
}

void SourceUsers(Context& ctx) {
  MSQuery& q = ctx.msqQuery;
  q.SetSQL(SourceUsersQuery());
  q.Open();
  for (; !q.Eof(); q.Next()) {
    std::string id = q.FieldByName("acUserID").AsString();
    if (id.empty()) continue;
    CreateAccount(ctx, Account{id, DefaultUserPassword(), "USERS", CheckUserName(id)}, GrantDbaStatement(id));
  }
}

void SchemaOwner(Context& ctx) {
  Form& f = ctx.form;
  const std::string& owner = f.eORADatabaseName.Text();
  std::string tablespace = f.eORATablespace.Text().empty() ? "USERS" : f.eORATablespace.Text();
  Account a{owner, DefaultUserPassword(), tablespace, CheckUserName(owner)};
  CreateAccount(ctx, a, SchemaOwnerGrantLine(owner));
  f.cbORADatabase.SetChecked(ctx.FScriptOK);
  // A refused name would go into ALTER SESSION as well. An owner Oracle refused to create (a
  // missing tablespace, say) does not exist, and Oracle refuses it as the current schema
  // (ORA-01435): that refusal follows from the error already logged, and must not end the page.
  if (!a.refusal) {
    try {
      ctx.orasORA.SetSchema(owner);
    } catch (const DatabaseError& e) {
      ctx.FLog.LogLine("Current schema " + owner + " not set: " + e.what());
    }
  }
  ctx.CommitIfInTransaction();
}

}  // namespace

void CreateStep(Context& ctx) {
  Form& f = ctx.form;
  // Each part is a step of its own for the report and the console: its failures are counted on it.
  if (f.cbCreateORAUser.Checked()) {
    ctx.FLog.UnframedStepStart("Create application user");
    ApplicationUser(ctx);
    ctx.FLog.UnframedStepFinish("Create application user");
    f.cbORAUser.SetChecked(ctx.FScriptOK);
  } else {
    f.cbORAUser.SetChecked(false);
  }
  if (f.cbCreateORAUserAll.Checked()) {
    ctx.FLog.UnframedStepStart("Create users from database");
    SourceUsers(ctx);
    ctx.FLog.UnframedStepFinish("Create users from database");
    f.cbORAUserAll.SetChecked(ctx.FScriptOK);
  } else {
    f.cbORAUserAll.SetChecked(false);
  }
  if (f.cbCreateORADatabase.Checked()) {
    ctx.FLog.UnframedStepStart("Create schema owner");
    SchemaOwner(ctx);
    ctx.FLog.UnframedStepFinish("Create schema owner");
  } else {
    f.cbORADatabase.SetChecked(false);
  }
}

bool UserExists(Context& ctx, const std::string& name) {
  OraQuery& q = ctx.orasqQuery;
  q.SetSQL(UserExistsQuery(ctx.orasORA.Conn().ParamMarker(0)));
  q.SetParams({Variant(name)});
  q.Open();
  int64_t count = q.Fields(0).AsInteger();
  q.Close();
  return count > 0;
}

}  // namespace kestrel
