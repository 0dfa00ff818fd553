// The stand-in started as a server: its sys account, the accounts CREATE USER adds (kept in the
// database file across starts, as a server keeps them), and the dictionary rows the Create page
// and the check read.

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "OciTestSupport.h"

namespace kestrel::test {
namespace {

using testing::HasSubstr;

ConnectParams As(const std::string& user, const std::string& password) {
  ConnectParams p;
  p.server = "dbhost:1521:ORCL";
  p.username = user;
  p.password = password;
  return p;
}

// What `call` throws, or "" when it succeeds.
template <class Call>
std::string ErrorOf(Call call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}
std::string Error(Driver& driver, const ConnectParams& p) {
  return ErrorOf([&] { driver.Connect(p); });
}
std::string Error(Connection& c, const std::string& sql) {
  return ErrorOf([&] { c.Execute(sql); });
}

std::string First(Connection& c, const std::string& sql) {
  auto rs = c.Prepare(sql)->Query();
  Row row;
  return rs->Next(row) ? row.at(0).AsString() : "<none>";
}

TEST(StandinServer, StartsWithSysAndKeepsTheAccountsItCreatesAcrossStarts) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("kestrel_server_" + std::to_string(getpid()) + ".db"))
          .string();
  std::filesystem::remove(file);
  setenv("KESTREL_STANDIN_DATABASE", file.c_str(), 1);
  setenv("KESTREL_STANDIN_SERVER", "change_on_install", 1);
  OciStandin_Reset();
  auto driver = MakeOciDriver(kStandinPath);
  {
    EXPECT_THAT(Error(*driver, As("sys", "wrong")), HasSubstr("ORA-01017"));
    auto sys = driver->Connect(As("SYS", "change_on_install"));
    EXPECT_EQ(First(*sys, "select count(*) from all_users where username = upper('sys')"), "1");
    EXPECT_EQ(First(*sys, "select count(*) from session_privs where privilege = 'CREATE USER'"), "1");
    // SYS holds every privilege the check asks for, and the tablespaces are in DBA_TABLESPACES.
    EXPECT_EQ(First(*sys, "select count(*) from session_privs where privilege = 'ANALYZE ANY'"), "1");
    EXPECT_EQ(First(*sys, "select count(*) from dba_tablespaces where tablespace_name = 'USERS'"), "1");
    EXPECT_EQ(First(*sys, "select default_tablespace from dba_users where username = 'SYS'"), "USERS");
    // The Create page's list: USERS with its free space, the system's own tablespaces left out.
    EXPECT_EQ(First(*sys,
                    "select d.tablespace_name from dba_data_files d join dba_free_space f on "
                    "f.file_id=d.file_id where d.status='AVAILABLE' and d.tablespace_name not in "
                    "('SYSTEM','SYSAUX','UNDOTBS1') group by d.tablespace_name"),
              "USERS");
    EXPECT_EQ(Error(*sys, "CREATE USER ad IDENTIFIED BY Secret1 DEFAULT TABLESPACE USERS"), "");
    EXPECT_THAT(Error(*sys, "CREATE USER AD IDENTIFIED BY other"), HasSubstr("ORA-01920"));
    EXPECT_THAT(Error(*sys, "CREATE USER 1st IDENTIFIED BY x"), HasSubstr("ORA-01935"));
    EXPECT_THAT(Error(*sys, "CREATE USER gone"), HasSubstr("ORA-00922"));
    EXPECT_EQ(Error(*sys, "GRANT DBA TO ad"), "");
    EXPECT_EQ(Error(*sys, "CREATE USER temp IDENTIFIED BY x"), "");
    EXPECT_EQ(Error(*sys, "DROP USER temp CASCADE"), "");
  }
  OciStandin_Reset();  // as the program's next start: only the file remains
  unsetenv("KESTREL_STANDIN_SERVER");
  {
    auto ad = driver->Connect(As("ad", "Secret1"));
    EXPECT_EQ(First(*ad, "select count(*) from all_users where username in ('AD', 'TEMP')"), "1");
    EXPECT_THAT(Error(*driver, As("ad", "secret1")), HasSubstr("ORA-01017"));  // passwords keep their case
  }
  driver.reset();
  OciStandin_Reset();
  unsetenv("KESTREL_STANDIN_DATABASE");
  std::filesystem::remove(file);
}

TEST(StandinServer, WithoutAStartAccountsAreTheTestsOwnAndCreateUserChangesNothing) {
  OciStandin_Reset();
  OciStandin_AddAccount("system", "manager");
  auto driver = MakeOciDriver(kStandinPath);
  auto c = driver->Connect(As("system", "manager"));
  EXPECT_EQ(Error(*c, "CREATE USER ad IDENTIFIED BY x"), "");
  EXPECT_THAT(Error(*driver, As("ad", "x")), HasSubstr("ORA-01017"));
  // The same database started later: ALL_USERS knows the accounts created from then on.
  OciStandin_StartServer("pw");
  EXPECT_EQ(Error(*c, "CREATE USER ad IDENTIFIED BY x"), "");
  EXPECT_NO_THROW(driver->Connect(As("ad", "x")));
  EXPECT_NO_THROW(driver->Connect(As("sys", "pw")));
}

}  // namespace
}  // namespace kestrel::test
