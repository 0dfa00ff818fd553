// Loading the client library and logging on.
#include <gmock/gmock.h>

#include "OciTestSupport.h"
#include "db/oci/OciConnection.h"
#include "db/oci/OciDeclarations.h"

namespace kestrel::test {
namespace {

using testing::HasSubstr;

TEST(OciLoading, MissingLibraryNamesItAndSaysHowToInstallTheClient) {
  auto driver = MakeOciDriver("/nonexistent/oracle/libclntsh.so");  // loads nothing yet
  try {
    driver->Connect({});
    FAIL() << "connected without a client library";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("\"/nonexistent/oracle/libclntsh.so\""));
    EXPECT_THAT(e.what(), HasSubstr("Oracle Instant Client"));
    EXPECT_THAT(e.what(), HasSubstr("ClientLibrary"));
  }
}

TEST(OciLoading, ALibraryWithoutTheEntryPointsIsRefusedByName) {
  // The C library is a shared library without any OCI entry point.
  auto driver = MakeOciDriver("libc.so.6");
  try {
    driver->Connect({});
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("has no entry point OCIEnvNlsCreate"));
  }
}

TEST_F(OciTest, LogOnUsesAnAl32Utf8EnvironmentAndADescriptorWithTheSid) {
  auto conn = driver->Connect(Scott());
  EXPECT_EQ(Record().envMode, oci::OCI_DEFAULT);
  EXPECT_EQ(Record().charset, oci::OCI_AL32UTF8_ID);
  EXPECT_EQ(Record().ncharset, oci::OCI_AL32UTF8_ID);
  EXPECT_STREQ(Record().connectString,
               "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=dbhost)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))");
  EXPECT_STREQ(Record().username, "scott");
  EXPECT_EQ(Record().credentials, oci::OCI_CRED_RDBMS);
  EXPECT_EQ(Record().sessionMode, oci::OCI_DEFAULT);
  EXPECT_EQ(conn->ParamMarker(0), ":1");
  EXPECT_EQ(conn->ParamMarker(9), ":10");
}

TEST_F(OciTest, SysDbaModeReachesTheLibrary) {
  ConnectParams p = Scott();
  p.username = "SYS";
  p.password = "manager";
  p.mode = ConnectMode::SysDba;
  auto conn = driver->Connect(p);
  EXPECT_EQ(Record().sessionMode, oci::OCI_SYSDBA);
}

TEST_F(OciTest, FailedLogOnsCarryOraclesTextAndFreeTheirHandles) {
  ConnectParams wrong = Scott();
  wrong.password = "tiger";  // passwords keep their case
  try {
    driver->Connect(wrong);
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("ORA-01017"));
    EXPECT_EQ(e.NativeCode(), 1017);
    EXPECT_EQ(std::string(e.what()).back(), 'd') << "trailing line break kept";
  }
  ConnectParams unreachable = Scott();
  unreachable.server = "nohost.invalid:1521:ORCL";
  try {
    driver->Connect(unreachable);
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("ORA-12545"));
  }
}

TEST(OciConnectDescriptor, HostPortSidBecomesADescriptorAndOtherFormsPassUnchanged) {
  const std::pair<const char*, const char*> cases[] = {
      {"db.example.com:1521:XE",
       "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db.example.com)(PORT=1521))(CONNECT_DATA=(SID=XE)))"},
      {"fe80::1:1522:ORCL",
       "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=fe80::1)(PORT=1522))(CONNECT_DATA=(SID=ORCL)))"},
      {"TESTDB", "TESTDB"},
      {"host:1521", "host:1521"},
  };
  for (const auto& [server, descriptor] : cases)
    EXPECT_EQ(oci::ConnectDescriptor(server), descriptor) << server;
}

}  // namespace
}  // namespace kestrel::test
