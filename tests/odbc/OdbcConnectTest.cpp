// Connection strings and logging on: escaping by ODBC's rules, the server's words on a refused
// log-on, an unreachable server named in the error.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "db/odbc/OdbcConnectionString.h"
#include "db/odbc/OdbcDriver.h"
#include "odbc/OdbcEngines.h"
#include "odbc/OdbcTestUtil.h"
#include "shell/Config.h"
#include "support/SilentServer.h"

namespace kestrel::test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

struct EscapeCase {
  const char* value;
  const char* escaped;
};

class EscapeValueTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeValueTest, ReadsBackAsTyped) {
  EXPECT_EQ(odbc::EscapeValue(GetParam().value), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(Values, EscapeValueTest,
                         ::testing::Values(EscapeCase{"plain", "plain"}, EscapeCase{"", ""},
                                           EscapeCase{"in side", "in side"}, EscapeCase{"a;b", "{a;b}"},
                                           EscapeCase{"a}b", "{a}}b}"}, EscapeCase{"{x}", "{{x}}}"},
                                           EscapeCase{" lead", "{ lead}"}, EscapeCase{"trail ", "{trail }"},
                                           EscapeCase{"p=q", "p=q"}));

TEST(ConnectionTemplateTest, FillsEveryPlaceholderEscaped) {
  ConnectParams p;
  p.server = "srv,1433";
  p.database = "Db";
  p.username = "sa";
  p.password = "pa;ss}";
  EXPECT_EQ(odbc::ExpandTemplate("Driver=FreeTDS;Server=$(server);Database=$(database);UID=$(username);"
                                 "PWD=$(password);X=$(other)",
                                 p),
            "Driver=FreeTDS;Server=srv,1433;Database=Db;UID=sa;PWD={pa;ss}}};X=$(other)");
  EXPECT_EQ(odbc::ExpandTemplate("Driver=SQLite3;Database=/tmp/cat.db", p),
            "Driver=SQLite3;Database=/tmp/cat.db");
  // Messages name the server; without one, the connection string with its passwords hidden.
  EXPECT_EQ(odbc::DescribeTarget("Driver=X;Server=$(server)", p), "srv,1433");
  EXPECT_EQ(odbc::DescribeTarget("Driver=X;Host=h;PWD={a;b}}c};UID=u", ConnectParams{}),
            "Driver=X;Host=h;PWD=***;UID=u");
}

// A free loopback port: bound, then released.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

TEST(PostgresConnectTest, PasswordWithConnectionStringCharactersLogsOnAsTyped) {
  const PgServer& pg = Postgres();
  auto admin = MakeOdbcDriver(PostgresTemplate(pg))->Connect(PostgresParams(pg));
  admin->Execute("drop role if exists odd_user");
  admin->Execute("create role odd_user login password ' p;w}d{=x '");
  ConnectParams p = PostgresParams(pg);
  p.username = "odd_user";
  p.password = " p;w}d{=x ";
  auto conn = MakeOdbcDriver(PostgresTemplate(pg))->Connect(p);
  EXPECT_EQ(ReadAll(*conn, "select current_user"), (std::vector<Row>{{"odd_user"}}));
}

TEST(PostgresConnectTest, WrongPasswordCarriesTheServersMessage) {
  ConnectParams p = PostgresParams(Postgres());
  p.password = "wrong";
  try {
    MakeOdbcDriver(PostgresTemplate(Postgres()))->Connect(p);
    FAIL() << "connected with a wrong password";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("password authentication failed for user \"" + p.username + "\""));
    EXPECT_FALSE(e.SqlState().empty());
  }
}

TEST(PostgresConnectTest, UnreachableServerFailsNamingIt) {
  PgServer pg = Postgres();
  pg.port = std::to_string(FreePort());
  ConnectParams p = PostgresParams(pg);
  p.loginTimeoutSeconds = 3;
  try {
    MakeOdbcDriver(PostgresTemplate(pg))->Connect(p);
    FAIL() << "connected to a closed port";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("127.0.0.1:" + pg.port));
  }
}

TEST(OdbcConnectTest, DefaultSqlServerTemplateGivesUpAtTheLoginTimeoutNamingTheServer) {
  SilentServer server;
  ConnectParams p;
  p.server = "127.0.0.1," + std::to_string(server.Port());
  p.database = "TESSARON";
  p.username = "user";
  p.password = "pw;}";
  p.loginTimeoutSeconds = 1;
  try {
    MakeOdbcDriver(Config::Defaults().sqlServerConnectionTemplate)->Connect(p);
    FAIL() << "connected to a server that never answers";
  } catch (const DatabaseError& e) {
    // Every diagnostic record is kept: FreeTDS's timeout and its connection failure.
    EXPECT_THAT(e.what(), AllOf(HasSubstr(p.server), HasSubstr("Timeout expired"),
                                HasSubstr("Unable to connect to data source")));
    EXPECT_EQ(e.SqlState(), "HYT00");
  }
}

TEST(OdbcConnectTest, UnknownDriverNamesTheTarget) {
  ConnectParams p;
  p.server = "nowhere,1433";
  EXPECT_THAT([&] { MakeOdbcDriver("Driver=NoSuchOdbcDriver;Server=$(server)")->Connect(p); },
              ::testing::ThrowsMessage<DatabaseError>(HasSubstr("nowhere,1433")));
}

}  // namespace
}  // namespace kestrel::test
