// Loading the client library and logging on.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OciTestSupport.h"
#include "base/PlatformDefaults.h"
#include "db/oci/OciConnection.h"
#include "db/oci/OciDeclarations.h"
#include "db/oci/OciLibrary.h"

namespace kestrel::test {
namespace {

using testing::HasSubstr;

TEST(OciLoading, MissingLibraryNamesEveryPathTriedAndSaysHowToInstallTheClient) {
  auto driver = MakeOciDriver("/nonexistent/oracle/libclntsh.so");  // loads nothing yet
  try {
    driver->Connect({});
    FAIL() << "connected without a client library";
  } catch (const std::runtime_error& e) {
    for (const char* suffix : {"", ".23.1", ".21.1", ".20.1", ".19.1", ".18.1", ".12.1", ".11.1"})
      EXPECT_THAT(e.what(), HasSubstr(fmt::format("\"/nonexistent/oracle/libclntsh.so{}\": ", suffix)));
    EXPECT_THAT(e.what(), HasSubstr("Oracle Instant Client"));
    EXPECT_THAT(e.what(), HasSubstr("ClientLibrary"));
  }
  // A library named otherwise is tried alone.
  EXPECT_EQ(OracleClientLibraryCandidates("/opt/oracle/libclntsh.so.19.1"),
            std::vector<std::string>{"/opt/oracle/libclntsh.so.19.1"});
  EXPECT_EQ(OracleClientLibraryCandidates("libclntsh.so").back(), "libclntsh.so.11.1");
}

TEST(OciLoading, TheVersionedNameOfInstantClientIsFoundWithoutTheUnversionedLink) {
  // An Instant Client folder as unpacked: the library under its versioned name only.
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("kestrel_ic_{}", getpid());
  std::filesystem::remove_all(dir);  // left by an aborted run
  std::filesystem::create_directories(dir);
  std::filesystem::create_symlink(kStandinPath, dir / "libclntsh.so.19.1");
  OciStandin_Reset();
  OciStandin_AddAccount("scott", "Tiger");
  {
    auto driver = MakeOciDriver((dir / "libclntsh.so").string());
    ConnectParams p;
    p.server = "dbhost:1521:ORCL";
    p.username = "scott";
    p.password = "Tiger";
    EXPECT_NO_THROW(driver->Connect(p));
  }
  std::filesystem::remove_all(dir);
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

TEST_F(OciTest, LogOnUsesAnAl32Utf8ThreadedObjectModeEnvironmentAndADescriptorWithTheSidAndTimeouts) {
  ConnectParams p = Scott();
  p.loginTimeoutSeconds = 4;
  auto conn = driver->Connect(p);
  EXPECT_EQ(Record().envMode, oci::OCI_OBJECT | oci::OCI_THREADED);
  EXPECT_EQ(Record().charset, oci::OCI_AL32UTF8_ID);
  EXPECT_EQ(Record().ncharset, oci::OCI_AL32UTF8_ID);
  EXPECT_STREQ(Record().connectString,
               "(DESCRIPTION=(CONNECT_TIMEOUT=4)(TRANSPORT_CONNECT_TIMEOUT=4)"
               "(ADDRESS=(PROTOCOL=TCP)(HOST=dbhost)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))");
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

TEST_F(OciTest, TheSessionReadsNumbersWithAPointAndWarnsOfACharacterSetThatLosesText) {
  {
    auto conn = driver->Connect(Scott());
    ASSERT_NE(OciStandin_SessionSetting("NLS_NUMERIC_CHARACTERS"), nullptr);
    EXPECT_STREQ(OciStandin_SessionSetting("NLS_NUMERIC_CHARACTERS"), ".,");
    EXPECT_THAT(conn->Notices(), testing::IsEmpty()) << "AL32UTF8 and AL16UTF16 hold every character";
  }
  const std::pair<std::pair<const char*, const char*>, std::vector<const char*>> cases[] = {
      {{"UTF8", "UTF8"}, {}},
      {{"WE8MSWIN1252", "AL16UTF16"}, {"the Oracle database character set is WE8MSWIN1252, not AL32UTF8"}},
      {{"AL32UTF8", "WE8ISO8859P1"}, {"the Oracle national character set is WE8ISO8859P1"}},
  };
  for (const auto& [sets, warnings] : cases) {
    OciStandin_SetCharacterSets(sets.first, sets.second);
    auto conn = driver->Connect(Scott());
    const std::vector<std::string> notices = conn->Notices();
    ASSERT_EQ(notices.size(), warnings.size()) << sets.first << " " << sets.second;
    for (size_t i = 0; i < notices.size(); ++i) {
      EXPECT_THAT(notices[i], testing::StartsWith("Kestrel Warning: "));
      EXPECT_THAT(notices[i], HasSubstr(warnings[i]));
      EXPECT_THAT(notices[i], HasSubstr("lost"));
    }
  }
}

TEST(OciStandinObjectMode, DateTimeCallsRefuseAnEnvironmentNotInObjectMode) {
  // The driver's date binds would fail this way if it created its environment in default mode.
  const auto library = oci::OciLibrary::Load(kStandinPath);
  const oci::OciApi& api = library->Api();
  for (const oci::ub4 mode : {oci::OCI_DEFAULT, oci::OCI_OBJECT}) {
    oci::OCIEnv* env = nullptr;
    ASSERT_EQ(api.OCIEnvNlsCreate(&env, mode, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0),
              oci::OCI_SUCCESS);
    void* error = nullptr;
    void* stamp = nullptr;
    api.OCIHandleAlloc(env, &error, oci::OCI_HTYPE_ERROR, 0, nullptr);
    api.OCIDescriptorAlloc(env, &stamp, oci::OCI_DTYPE_TIMESTAMP, 0, nullptr);
    const oci::sword status =
        api.OCIDateTimeConstruct(env, static_cast<oci::OCIError*>(error),
                                 static_cast<oci::OCIDateTime*>(stamp), 2024, 2, 29, 12, 0, 0, 0, nullptr, 0);
    if (mode == oci::OCI_OBJECT) {
      EXPECT_EQ(status, oci::OCI_SUCCESS);
    } else {
      EXPECT_EQ(status, oci::OCI_ERROR);
      oci::sb4 code = 0;
      api.OCIErrorGet(error, 1, nullptr, &code, nullptr, 0, oci::OCI_HTYPE_ERROR);
      EXPECT_EQ(code, 21301);
    }
    api.OCIDescriptorFree(stamp, oci::OCI_DTYPE_TIMESTAMP);
    api.OCIHandleFree(error, oci::OCI_HTYPE_ERROR);
    api.OCIHandleFree(env, oci::OCI_HTYPE_ENV);
  }
}

TEST(OciConnectDescriptor, HostPortSidBecomesADescriptorAndOtherFormsPassUnchanged) {
  const std::pair<const char*, const char*> cases[] = {
      {"db.example.com:1521:XE",
       "(DESCRIPTION=(CONNECT_TIMEOUT=10)(TRANSPORT_CONNECT_TIMEOUT=10)"
       "(ADDRESS=(PROTOCOL=TCP)(HOST=db.example.com)(PORT=1521))(CONNECT_DATA=(SID=XE)))"},
      {"fe80::1:1522:ORCL",
       "(DESCRIPTION=(CONNECT_TIMEOUT=10)(TRANSPORT_CONNECT_TIMEOUT=10)"
       "(ADDRESS=(PROTOCOL=TCP)(HOST=fe80::1)(PORT=1522))(CONNECT_DATA=(SID=ORCL)))"},
      {"TESTDB", "TESTDB"},
      {"host:1521", "host:1521"},
  };
  for (const auto& [server, descriptor] : cases)
    EXPECT_EQ(oci::ConnectDescriptor(server), descriptor) << server;
}

}  // namespace
}  // namespace kestrel::test
