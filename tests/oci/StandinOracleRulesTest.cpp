// The stand-in answers as Oracle documents: text comparisons by the session's settings, unique
// keys and indexes on a table, accounts, name lengths by COMPATIBLE, types and temporary tables in
// use: what needs more than the SQL of the behaviour table (OracleBehaviourTest.cpp): a session
// ended or logged off with work not committed, binds compared with CHAR columns, an older
// COMPATIBLE.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "OciTestSupport.h"
#include "db/oci/OciDeclarations.h"
#include "db/oci/OciLibrary.h"

// The stand-in exports OCILogon and OCILogoff with the signatures Oracle documents; the program's
// driver resolves neither.
extern "C" {
kestrel::oci::sword OCILogon(kestrel::oci::OCIEnv* envhp, kestrel::oci::OCIError* errhp,
                             kestrel::oci::OCISvcCtx** svchp, const kestrel::oci::OraText* username,
                             kestrel::oci::ub4 uname_len, const kestrel::oci::OraText* password,
                             kestrel::oci::ub4 passwd_len, const kestrel::oci::OraText* dbname,
                             kestrel::oci::ub4 dbname_len);
kestrel::oci::sword OCILogoff(kestrel::oci::OCISvcCtx* svchp, kestrel::oci::OCIError* errhp);
}

namespace kestrel::test {
namespace {

using testing::HasSubstr;

class StandinOracleRules : public OciTest {};

// Oracle Call Interface Programmer's Guide, "OCISessionEnd()": the transaction is implicitly
// committed. The program's driver rolls back itself before it ends a session; the calls here do not.
TEST_F(StandinOracleRules, EndingASessionCommitsItsWorkACutSessionLosesIt) {
  auto setup = driver->Connect(Scott());
  setup->Execute("create table tEnd (anId NUMBER(9))");
  const auto library = oci::OciLibrary::Load(kStandinPath);
  const oci::OciApi& api = library->Api();
  const auto session = [&](const std::vector<std::string>& statements, bool cut) {
    oci::OCIEnv* env = nullptr;
    api.OCIEnvNlsCreate(&env, oci::OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0);
    void *error = nullptr, *server = nullptr, *svc = nullptr, *user = nullptr;
    api.OCIHandleAlloc(env, &error, oci::OCI_HTYPE_ERROR, 0, nullptr);
    api.OCIHandleAlloc(env, &server, oci::OCI_HTYPE_SERVER, 0, nullptr);
    api.OCIHandleAlloc(env, &svc, oci::OCI_HTYPE_SVCCTX, 0, nullptr);
    api.OCIHandleAlloc(env, &user, oci::OCI_HTYPE_SESSION, 0, nullptr);
    auto* err = static_cast<oci::OCIError*>(error);
    const std::string dblink = "dbhost:1521:ORCL", name = "scott", password = "Tiger";
    api.OCIServerAttach(static_cast<oci::OCIServer*>(server), err, reinterpret_cast<const oci::OraText*>(dblink.data()),
                        static_cast<oci::sb4>(dblink.size()), 0);
    api.OCIAttrSet(svc, oci::OCI_HTYPE_SVCCTX, server, 0, oci::OCI_ATTR_SERVER, err);
    api.OCIAttrSet(user, oci::OCI_HTYPE_SESSION, const_cast<char*>(name.data()), static_cast<oci::ub4>(name.size()),
                   oci::OCI_ATTR_USERNAME, err);
    api.OCIAttrSet(user, oci::OCI_HTYPE_SESSION, const_cast<char*>(password.data()),
                   static_cast<oci::ub4>(password.size()), oci::OCI_ATTR_PASSWORD, err);
    auto* context = static_cast<oci::OCISvcCtx*>(svc);
    ASSERT_EQ(api.OCISessionBegin(context, err, static_cast<oci::OCISession*>(user), oci::OCI_CRED_RDBMS, 0),
              oci::OCI_SUCCESS);
    api.OCIAttrSet(svc, oci::OCI_HTYPE_SVCCTX, user, 0, oci::OCI_ATTR_SESSION, err);
    if (cut) OciStandin_CutSession("insert into tEnd values (3)", 1);
    for (const std::string& sql : statements) {
      oci::OCIStmt* stmt = nullptr;
      api.OCIStmtPrepare2(context, &stmt, err, reinterpret_cast<const oci::OraText*>(sql.data()),
                          static_cast<oci::ub4>(sql.size()), nullptr, 0, oci::OCI_NTV_SYNTAX, 0);
      api.OCIStmtExecute(context, stmt, err, 1, 0, nullptr, nullptr, 0);
      api.OCIStmtRelease(stmt, err, nullptr, 0, 0);
    }
    api.OCISessionEnd(context, err, static_cast<oci::OCISession*>(user), 0);
    api.OCIServerDetach(static_cast<oci::OCIServer*>(server), err, 0);
    const std::pair<void*, oci::ub4> handles[] = {{user, oci::OCI_HTYPE_SESSION},
                                                  {svc, oci::OCI_HTYPE_SVCCTX},
                                                  {server, oci::OCI_HTYPE_SERVER},
                                                  {error, oci::OCI_HTYPE_ERROR}};
    for (const auto& [handle, type] : handles) api.OCIHandleFree(handle, type);
    api.OCIHandleFree(env, oci::OCI_HTYPE_ENV);
  };
  session({"insert into tEnd values (1)", "insert into tEnd values (2)"}, false);
  session({"insert into tEnd values (4)", "insert into tEnd values (3)"}, true);
  auto rs = setup->Prepare("select count(*), sum(anId) from tEnd")->Query();
  Row row;
  ASSERT_TRUE(rs->Next(row));
  EXPECT_EQ(row[0].AsString(), "2");
  EXPECT_EQ(row[1].AsString(), "3");
}

// Oracle Call Interface Programmer's Guide, "OCILogoff()": it ends the session and connection
// OCILogon made and frees their handles; Database Concepts, "Transactions": the disconnect commits
// what the session had not committed.
TEST_F(StandinOracleRules, LoggingOffCommitsTheSessionsWorkAndFreesItsHandles) {
  auto setup = driver->Connect(Scott());
  setup->Execute("create table tOff (anId NUMBER(9))");
  const auto library = oci::OciLibrary::Load(kStandinPath);
  const oci::OciApi& api = library->Api();
  oci::OCIEnv* env = nullptr;
  api.OCIEnvNlsCreate(&env, oci::OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0);
  void* error = nullptr;
  api.OCIHandleAlloc(env, &error, oci::OCI_HTYPE_ERROR, 0, nullptr);
  auto* err = static_cast<oci::OCIError*>(error);
  const auto text = [](const std::string& s) { return reinterpret_cast<const oci::OraText*>(s.data()); };
  const auto size = [](const std::string& s) { return static_cast<oci::ub4>(s.size()); };
  const std::string name = "scott", password = "Tiger", dblink = "dbhost:1521:ORCL", wrong = "tiger";
  oci::OCISvcCtx* svc = nullptr;
  EXPECT_EQ(
      OCILogon(env, err, &svc, text(name), size(name), text(wrong), size(wrong), text(dblink), size(dblink)),
      oci::OCI_ERROR);
  ASSERT_EQ(OCILogon(env, err, &svc, text(name), size(name), text(password), size(password), text(dblink),
                     size(dblink)),
            oci::OCI_SUCCESS);
  const std::string insert = "insert into tOff values (7)";
  oci::OCIStmt* stmt = nullptr;
  api.OCIStmtPrepare2(svc, &stmt, err, text(insert), size(insert), nullptr, 0, oci::OCI_NTV_SYNTAX, 0);
  EXPECT_EQ(api.OCIStmtExecute(svc, stmt, err, 1, 0, nullptr, nullptr, 0), oci::OCI_SUCCESS);
  api.OCIStmtRelease(stmt, err, nullptr, 0, 0);
  EXPECT_EQ(OCILogoff(svc, err), oci::OCI_SUCCESS);
  api.OCIHandleFree(error, oci::OCI_HTYPE_ERROR);
  api.OCIHandleFree(env, oci::OCI_HTYPE_ENV);
  auto rs = setup->Prepare("select count(*) from tOff")->Query();
  Row row;
  ASSERT_TRUE(rs->Next(row));
  EXPECT_EQ(row[0].AsString(), "1");
}

TEST_F(StandinOracleRules, AVarchar2BindComparesWithACharColumnWithoutPaddingAndFollowsTheSessionsCase) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tKeys (acCode CHAR(5), acKey VARCHAR2(10))");
  conn->Execute("insert into tKeys values ('ab', 'Key1')");
  const auto count = [&](const std::string& sql, const std::string& bind) {
    auto rs = conn->Prepare(sql)->Query({Variant(bind)});
    Row row;
    return rs->Next(row) ? row[0].AsString() : "<none>";
  };
  EXPECT_EQ(count("select count(*) from tKeys where acCode = :1", "ab"), "0");
  EXPECT_EQ(count("select count(*) from tKeys where acCode = :1", "ab   "), "1");
  EXPECT_EQ(count("select count(*) from tKeys where acKey = :1", "KEY1"), "0");
  conn->Execute("alter session set NLS_COMP=LINGUISTIC");
  conn->Execute("alter session set NLS_SORT=BINARY_CI");
  EXPECT_EQ(count("select count(*) from tKeys where acKey = :1", "KEY1"), "1");
  EXPECT_EQ(count("select count(*) from tKeys where acKey in (:1, 'x')", "kEY1"), "1");
}

TEST_F(StandinOracleRules, AnArrayInsertMeetsAUniqueIndexRowByRow) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tArr (a VARCHAR2(5), b VARCHAR2(5))");
  conn->Execute("create unique index tArr_u on tArr (a, b)");
  auto insert = conn->Prepare("insert into tArr values (:1, :2)");
  const Variant x(std::string("x")), y(std::string("y")), null;
  const std::vector<Row> rows = {{x, null}, {x, null}, {null, null}, {null, null}, {x, y}};
  const auto errors = insert->ExecuteBatch(rows);
  ASSERT_EQ(errors.size(), rows.size());
  for (size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i].has_value(), i == 1) << i;
  if (errors[1]) {
    EXPECT_THAT(errors[1]->what(), HasSubstr("ORA-00001"));
  }
}

TEST_F(StandinOracleRules, NamesBeforeCompatible122HoldThirtyBytes) {
  OciStandin_SetCompatible("12.1.0.2");
  auto conn = driver->Connect(Scott());
  auto rs = conn->Prepare("select value from v$parameter where name = 'compatible'")->Query();
  Row row;
  ASSERT_TRUE(rs->Next(row));
  EXPECT_EQ(row[0].AsString(), "12.1.0.2");
  const std::string thirty(30, 'T'), longer(31, 'T');
  EXPECT_EQ(Outcome(*conn, "create table " + thirty + " (a NUMBER(5))"), "");
  EXPECT_THAT(Outcome(*conn, "create table " + longer + " (a NUMBER(5))"), HasSubstr("ORA-00972"));
  EXPECT_THAT(Outcome(*conn, "create index " + longer + " on " + thirty + " (a)"), HasSubstr("ORA-00972"));
  OciStandin_SetCompatible("12.2.0");
  EXPECT_EQ(Outcome(*conn, "create table " + longer + " (a NUMBER(5))"), "");
}

}  // namespace
}  // namespace kestrel::test
