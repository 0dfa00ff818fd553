// The one table of Oracle behaviours: each row a statement run through OCI as the program's driver
// runs it, the session it runs in (SYS, or an ordinary account), and what Oracle answers as its
// documentation says. The rows live in behaviours/*.inc, one file per area.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "OciTestSupport.h"
#include "db/Errors.h"

namespace kestrel::test {
namespace {

struct Behaviour {
  const char* name;
  const char* session;  // "SYS" (sys AS SYSDBA) or "USER" (KUSER, an ordinary account)
  const char* setup;    // statements separated by ";;", each of which must succeed
  const char* statement;
  const char* answer;  // "ORA-nnnnn", the first row's values joined by "|", or "ok"
  const char* documentation;
};

const Behaviour kBehaviours[] = {
#include "behaviours/schemas.inc"
#include "behaviours/namespaces.inc"
#include "behaviours/length.inc"
#include "behaviours/sessions.inc"
#include "behaviours/comparisons.inc"
#include "behaviours/keys.inc"
#include "behaviours/accounts.inc"
#include "behaviours/names.inc"
#include "behaviours/objects.inc"
#include "behaviours/numbers.inc"
#include "behaviours/calendar.inc"
#include "behaviours/types.inc"
};

ConnectParams As(const std::string& user, const std::string& password, ConnectMode mode) {
  ConnectParams p;
  p.server = "dbhost:1521:ORCL";
  p.username = user;
  p.password = password;
  p.mode = mode;
  return p;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find(";;", start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? text.size() : end + 2;
  }
  return parts;
}

bool IsQuery(const std::string& sql) {
  std::string head;
  for (char c : sql) {
    if (std::isalpha(static_cast<unsigned char>(c))) head += static_cast<char>(std::toupper(c));
    else if (!head.empty()) break;
  }
  return head == "SELECT" || head == "WITH";
}

// Oracle's answer to the statement, in the table's form.
std::string Answer(Connection& c, const std::string& sql) {
  try {
    if (!IsQuery(sql)) {
      c.Execute(sql);
      return "ok";
    }
    auto rs = c.Prepare(sql)->Query();
    Row row;
    if (!rs->Next(row)) return "<no rows>";
    std::string out;
    for (size_t i = 0; i < row.size(); ++i)
      out += (i ? "|" : "") + (row.at(i).IsNull() ? std::string("<null>") : row.at(i).AsString());
    return out;
  } catch (const DatabaseError& e) {
    const std::string text = e.what();
    const size_t ora = text.find("ORA-");
    return ora == std::string::npos ? text : text.substr(ora, 9);
  }
}

class OracleBehaviour : public testing::TestWithParam<Behaviour> {};

TEST_P(OracleBehaviour, AnswersAsDocumented) {
  const Behaviour& b = GetParam();
  OciStandin_Reset();
  OciStandin_StartServer("manager");
  auto driver = MakeOciDriver(kStandinPath);
  {
    auto sys = driver->Connect(As("sys", "manager", ConnectMode::SysDba));
    for (const char* sql :
         {"CREATE USER KUSER IDENTIFIED BY kuser",
          "GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE, CREATE SEQUENCE, CREATE PROCEDURE, "
          "CREATE TYPE TO KUSER"})
      sys->Execute(sql);
  }
  const bool asSys = std::string(b.session) == "SYS";
  auto c = asSys ? driver->Connect(As("sys", "manager", ConnectMode::SysDba))
                 : driver->Connect(As("KUSER", "kuser", ConnectMode::Normal));
  for (const std::string& sql : Split(b.setup)) {
    const std::string got = Answer(*c, sql);
    ASSERT_NE(got.rfind("ORA-", 0), 0u) << "setup refused: " << sql << ": " << got;
  }
  EXPECT_EQ(Answer(*c, b.statement), b.answer) << b.statement << "\n(" << b.documentation << ")";
}

std::string RowName(const testing::TestParamInfo<Behaviour>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, OracleBehaviour, testing::ValuesIn(kBehaviours), RowName);

}  // namespace
}  // namespace kestrel::test

namespace kestrel::test {
namespace {

// Two sessions at once: what one sets by ALTER SESSION is its own.
TEST(OracleBehaviourSessions, EachSessionKeepsItsOwnSettingsAndSchema) {
  OciStandin_Reset();
  OciStandin_StartServer("manager");
  auto driver = MakeOciDriver(kStandinPath);
  auto sys = driver->Connect(As("sys", "manager", ConnectMode::SysDba));
  sys->Execute("CREATE USER KUSER IDENTIFIED BY kuser");
  auto first = driver->Connect(As("KUSER", "kuser", ConnectMode::Normal));
  auto second = driver->Connect(As("KUSER", "kuser", ConnectMode::Normal));
  first->Execute("ALTER SESSION SET NLS_LENGTH_SEMANTICS = CHAR");
  first->Execute("ALTER SESSION SET CURRENT_SCHEMA = SYS");
  second->Execute("CREATE TABLE LT (A VARCHAR2(10))");
  EXPECT_EQ(Answer(*second, "SELECT CHAR_USED FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'LT'"), "B");
  EXPECT_EQ(Answer(*second, "SELECT SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') FROM DUAL"), "KUSER");
  EXPECT_EQ(Answer(*first, "SELECT SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') FROM DUAL"), "SYS");
  // Their accessor for the stand-in's tests: the last value any session set.
  EXPECT_STREQ(OciStandin_SessionSetting("nls_length_semantics"), "CHAR");
  first->Execute("ALTER SESSION SET CURRENT_SCHEMA = KUSER");
  first->Execute("CREATE TABLE LC (A VARCHAR2(10))");
  EXPECT_EQ(Answer(*second, "SELECT CHAR_USED FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'LC'"), "C");
}

}  // namespace
}  // namespace kestrel::test
