#include "connect/ConnectStep.h"

#include <exception>
#include <string>

#include "base/TextUtil.h"
#include "db/OraSessionStatements.h"
#include "db/Password.h"
#include "db/SqlText.h"
#include "shell/Context.h"

namespace kestrel {

namespace {

// Opens, and on an error whose message contains `wrongLogin` sets the wrapped password and opens
// once more. Any other error, and every error of the second open, leaves unchanged.
template <typename Connection>
void OpenWithOneRetry(Connection& connection, const char* wrongLogin, const std::string& typedPassword) {
  try {
    connection.Open();
  } catch (const std::exception& e) {
    if (std::string(e.what()).find(wrongLogin) == std::string::npos) throw;
    connection.Password = MakeDbPassword(typedPassword, false);
    connection.Open();
  }
}

void LogConnectionFailure(Context& ctx, const std::string& line) {
  ctx.FLog.LogLine(kSeparatorLine);
  ctx.FLog.LogBlock(line);
  ctx.FLog.CountFailure(line);
}

}  // namespace

void ConnectSqlServer(Context& ctx) {
  const Form& f = ctx.form;
  MSConnection& c = ctx.mscSQL;
  c.Server = f.eSQLServer.Text();
  c.Database = f.eSQLDatabase.Text();
  c.Username = f.eSQLUsername.Text();
  const std::string& typed = f.eSQLPassword.Text();
  c.Password = LowerAscii(c.Username) == "sa" ? typed : MakeDbPassword(typed, true);
  OpenWithOneRetry(c, "Login failed for user", typed);
  if (!c.Connected()) {
    LogConnectionFailure(ctx, "Kestrel Error: MS SQL connection failed (Server:" + f.eSQLServer.Text() +
                                  ",Database:" + f.eSQLDatabase.Text() + ",Username:" +
                                  f.eSQLUsername.Text() + ",Password:" + kMaskedPassword + ")");
  }
}

void ConnectOracle(Context& ctx) {
  const Form& f = ctx.form;
  OraSession& s = ctx.orasORA;
  s.Server = Trim(f.eORAHost.Text()) + ":" + Trim(f.eORAPort.Text()) + ":" + Trim(f.eORASID.Text());
  s.Username = f.eORAUsername.Text();
  const std::string user = LowerAscii(s.Username);
  const std::string& typed = f.eORAPassword.Text();
  s.Password = (user == "sys" || user == "system") ? typed : MakeDbPassword(typed, true);
  s.Mode = user == "sys" ? ConnectMode::SysDba : ConnectMode::Normal;
  OpenWithOneRetry(s, "ORA-01017", typed);
  if (!s.Connected()) {
    LogConnectionFailure(ctx, "Kestrel Error: ORACLE connection failed (Server:" + s.Server + ",Username:" +
                                  f.eORAUsername.Text() + ",Password:" + kMaskedPassword + ")");
  }
}

void ConnectStep(Context& ctx) {
  ctx.mscSQL.Close();
  if (ctx.form.cbConnectSQL.Checked()) ConnectSqlServer(ctx);
  ctx.orasORA.Close();
  if (ctx.form.cbConnectORA.Checked()) ConnectOracle(ctx);
}

void orasORAAfterConnect(Context& ctx) {
  for (const std::string& statement : OraSessionStatements()) ctx.RunScript(statement);
  // What the log-on found that may change data (a database character set that is not Unicode).
  for (const std::string& notice : ctx.orasORA.Conn().Notices()) ctx.FLog.LogLine(notice);
}

void BindConnectEvents(Context& ctx) {
  ctx.orasORA.AfterConnect = [&ctx] { orasORAAfterConnect(ctx); };
}

}  // namespace kestrel
