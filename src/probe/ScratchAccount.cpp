#include "probe/ScratchAccount.h"

#include <algorithm>
#include <cctype>

#include "accounts/AccountStatements.h"
#include "base/ContentHash.h"
#include "base/FileIO.h"
#include "base/TextUtil.h"
#include "probe/ScriptAnswer.h"
#include "shell/Context.h"

namespace kestrel {

namespace {

constexpr size_t kStampLength = 14;  // "yyyymmddhhnnss"
constexpr size_t kPasswordLength = 24;

// Oracle's unquoted name: a letter, then letters, digits, "_", "$" and "#"; at most 128 bytes.
bool PlainOracleName(const std::string& name) {
  if (name.empty() || name.size() > 128 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
  });
}

// Only a name this program makes goes into a DROP USER: the record is a file anyone may edit.
bool IsScratchUserName(const std::string& name) {
  const std::string prefix = kScratchUserPrefix;
  return name.size() == prefix.size() + kStampLength && name.starts_with(prefix) &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A letter, then letters and digits, drawn without bias: Oracle takes it unquoted as a password.
std::string RandomPassword() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string password;
  while (password.size() < kPasswordLength) {
    for (unsigned char byte : RandomBytes(64)) {
      if (password.size() == kPasswordLength) break;
      // 248 = 4 * 62 and 208 = 4 * 52: bytes above are dropped, so every character is as likely.
      if (password.empty()) {
        if (byte < 208) password += kLetters[byte % 52];
      } else if (byte < 248) {
        password += kAlphabet[byte % 62];
      }
    }
  }
  return password;
}

bool UserExists(Context& ctx, const std::string& name) {
  Connection& conn = ctx.orasORA.Conn();
  auto result = conn.Prepare(UserExistsQuery(conn.ParamMarker(0)))->Query({Variant(name)});
  Row row;
  return result->Next(row) && row.at(0).AsInteger() > 0;
}

std::vector<std::string> ScratchUsers(Context& ctx) {
  std::vector<std::string> users;
  auto result = ctx.orasORA.Conn()
                    .Prepare(std::string("select USERNAME from ALL_USERS where USERNAME like '") +
                             kScratchUserPrefix + "%' order by USERNAME")
                    ->Query();
  // LIKE takes "_" for any character: the prefix is held exactly here.
  for (Row row; result->Next(row);)
    if (row.at(0).AsString().starts_with(kScratchUserPrefix)) users.push_back(row.at(0).AsString());
  return users;
}

std::string DropStatement(const std::string& name) {
  return "DROP USER " + name + " CASCADE";
}

}  // namespace

std::string ScratchUserName(const std::string& fileStamp) {
  return kScratchUserPrefix + fileStamp;
}

std::string ScratchRecordPath(const std::string& settingsPath) {
  return settingsPath + ".probe";
}

const std::vector<std::string>& PrivilegesForTheProbe() {
  static const std::vector<std::string> privileges = {"CREATE USER",      "ALTER USER",       "DROP USER",
                                                      "CREATE ANY TABLE", "INSERT ANY TABLE", "SELECT ANY TABLE"};
  return privileges;
}

void RequireProbePrivileges(Context& ctx) {
  const std::string login = ctx.orasORA.Username;
  std::vector<std::string> held;
  try {
    auto result = ctx.orasORA.Conn().Prepare("select PRIVILEGE from SESSION_PRIVS")->Query();
    for (Row row; result->Next(row);) held.push_back(UpperAscii(Trim(row.at(0).AsString())));
  } catch (const std::exception& e) {
    throw ProbeCannotRun("The privileges of the Oracle account " + login +
                         " could not be read from SESSION_PRIVS: " + e.what());
  }
  std::string missing;
  int count = 0;
  for (const std::string& p : PrivilegesForTheProbe()) {
    if (std::find(held.begin(), held.end(), p) != held.end()) continue;
    missing += (missing.empty() ? "" : ", ") + p;
    ++count;
  }
  if (count > 0)
    throw ProbeCannotRun("The Oracle account " + login + " may not make the probe's scratch user: it lacks the " +
                         (count == 1 ? "privilege " : "privileges ") + missing +
                         " (SESSION_PRIVS); log on as sys, or grant " + (count == 1 ? "it" : "them"));
}

std::vector<std::string> TidyScratchUsers(Context& ctx, const std::string& recordPath) {
  std::vector<std::string> lines;
  std::string recorded;
  if (LookUpPath(recordPath).exists) {
    recorded = Trim(ReadWholeFile(recordPath));
    if (!IsScratchUserName(recorded)) {
      lines.push_back("The record " + recordPath + " names no scratch user; removed");
      recorded.clear();
    } else if (UserExists(ctx, recorded)) {
      ctx.orasORA.Conn().Execute(DropStatement(recorded));
      lines.push_back("Dropped " + recorded + ", the scratch user of a probe that was stopped (" + recordPath + ")");
    } else {
      lines.push_back("The scratch user " + recorded + " of an earlier probe is gone already");
    }
    RemoveFile(recordPath);
  }
  for (const std::string& user : ScratchUsers(ctx))
    if (user != recorded)
      lines.push_back("Left in place: " + user +
                      ", the scratch user of another probe, which may still be running; once none runs, drop it "
                      "with DROP USER " + user + " CASCADE");
  return lines;
}

std::string ScratchTablespace(Context& ctx) {
  std::string tablespace;
  try {
    auto result = ctx.orasORA.Conn()
                      .Prepare("select DEFAULT_TABLESPACE from DBA_USERS where USERNAME = " +
                               ctx.orasORA.Conn().ParamMarker(0))
                      ->Query({Variant(UpperAscii(Trim(ctx.form.eORADatabaseName.Text())))});
    if (Row row; result->Next(row)) tablespace = Trim(row.at(0).AsString());
  } catch (const std::exception&) {
    // Not allowed to read DBA_USERS: the owner is taken as not there yet.
  }
  if (tablespace.empty()) tablespace = Trim(ctx.form.eORATablespace.Text());
  if (tablespace.empty()) tablespace = "USERS";
  if (!PlainOracleName(tablespace))
    throw ProbeCannotRun("The tablespace \"" + tablespace + "\" is no plain Oracle name: the probe gives no quota on it");
  return UpperAscii(tablespace);
}

void ScratchAccount::Create(const std::string& tablespace) {
  if (!IsScratchUserName(name_)) throw ProbeCannotRun("\"" + name_ + "\" is no name of a scratch user");
  // First the record: a probe killed from here on leaves the user's name for the next one.
  WriteFileAtomically(recordPath_, name_ + "\n", 0600);
  std::string answer = RunScriptAnswer(ctx_, CreateUserStatement(name_, RandomPassword(), tablespace));
  if (answer.empty())
    answer = RunScriptAnswer(ctx_, "ALTER USER " + name_ + " QUOTA UNLIMITED ON " + tablespace + ";");
  if (!answer.empty()) throw ProbeCannotRun("The scratch user " + name_ + " could not be made: " + answer);
}

std::string ScratchAccount::Drop() {
  // Straight on the connection: the statement boundary of the script executor would throw the
  // stop that this drop comes after.
  try {
    if (ctx_.orasORA.InTransaction()) ctx_.orasORA.Commit();
  } catch (const std::exception&) {
    // The drop ends the transaction as well.
  }
  std::string answer;
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (!ctx_.orasORA.Connected()) ctx_.orasORA.Open();
      if (UserExists(ctx_, name_)) ctx_.orasORA.Conn().Execute(DropStatement(name_));
      RemoveFile(recordPath_);
      return "";
    } catch (const std::exception& e) {
      answer = e.what();
    } catch (const RunStopped& stopped) {
      // The new log-on's own statements met the stop.
      answer = "Stopped by signal " + SignalName(stopped.signal);
    }
    // A session the stop cut: once more on a new log-on.
    ctx_.orasORA.Close();
  }
  return answer;
}

}  // namespace kestrel
