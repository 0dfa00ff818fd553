// The Create step on the fakes: which statements reach Oracle for the three parts, the Done
// boxes, and the names and passwords that are refused before any statement.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accounts/AccountRules.h"
#include "accounts/AccountStatements.h"
#include "accounts/CreateStep.h"
#include "base/TextUtil.h"
#include "db/Password.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string kExistsQuery = "SELECT Count(*) FROM all_users WHERE USERNAME = UPPER(:1)";

std::vector<std::string> Grants(const std::string& user) {
  std::vector<std::string> out;
  for (const char* p :
       {"CREATE TABLE", "CREATE PROCEDURE", "CREATE TRIGGER", "SELECT ANY TABLE", "INSERT ANY TABLE",
        "UPDATE ANY TABLE", "DELETE ANY TABLE", "CREATE MATERIALIZED VIEW", "CREATE USER", "ALTER USER",
        "GRANT ANY PRIVILEGE", "GRANT ANY ROLE", "DBA"})
    out.push_back(std::string("GRANT ") + p + " TO " + user);
  return out;
}

class CreateStepTest : public ::testing::Test {
 protected:
  CreateStepTest() {
    t.OpenOracle();
    t.OpenSqlServer();
    t.sqlServer.CreateTable("tRX_User", FakeTable{{"acUserID"}, {}});
    Form& f = t.ctx.form;
    f.eORAUserUsername.SetText("Ad");
    f.eORAUserPassword.SetText("pw_1");
    f.eORADatabaseName.SetText("Mirotek55");
    t.oracle.ClearCalls();
  }
  void OnlyParts(bool user, bool all, bool owner) {
    t.ctx.form.cbCreateORAUser.SetChecked(user);
    t.ctx.form.cbCreateORAUserAll.SetChecked(all);
    t.ctx.form.cbCreateORADatabase.SetChecked(owner);
  }
  void SourceUsers(std::vector<Row> rows) {
    t.sqlServer.Insert("tRX_User", FakeTable{{"acUserID"}, std::move(rows)});
  }
  // The statements Oracle received, existence tests left out.
  std::vector<std::string> Work() const {
    std::vector<std::string> out;
    for (const std::string& s : t.oracle.Statements())
      if (s != kExistsQuery) out.push_back(s);
    return out;
  }
  std::vector<std::string> ExistenceTestsFor() const {
    std::vector<std::string> names;
    for (const FakeCall& c : t.oracle.Executions())
      if (c.sql == kExistsQuery) names.push_back(c.params.at(0).AsString());
    return names;
  }
  TestContext t;
};

TEST_F(CreateStepTest, AllThreePartsOnAFreshDatabase) {
  // "Ad" is also a source user: created once, granted twice. "BOB" exists already: only granted.
  t.oracle.AddUser("BOB");
  SourceUsers({{"carl"}, {""}, {"Ad"}, {"BOB"}});
  CreateStep(t.ctx);

  std::vector<std::string> expected = {
      "CREATE USER Ad IDENTIFIED BY " + MakeDbPassword("pw_1", false) +
          " DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP",
      "GRANT DBA TO Ad",
      "GRANT DBA TO Ad",
      "GRANT DBA TO BOB",
      "CREATE USER carl IDENTIFIED BY " + DefaultUserPassword() +
          " DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP",
      "GRANT DBA TO carl",
      "CREATE USER Mirotek55 IDENTIFIED BY " + DefaultUserPassword() +
          " DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP",
  };
  for (const std::string& g : Grants("Mirotek55")) expected.push_back(g);
  expected.push_back("ALTER SESSION SET CURRENT_SCHEMA = Mirotek55");
  EXPECT_EQ(Work(), expected);
  // The empty identifier is skipped before the existence test; the name is bound, not spliced.
  EXPECT_THAT(ExistenceTestsFor(), ElementsAre("Ad", "Ad", "BOB", "carl", "Mirotek55"));
  EXPECT_THAT(t.sqlServer.Statements(), ElementsAre("select acUserID from tRX_User order by acUserID"));
  EXPECT_TRUE(t.ctx.form.cbORAUser.Checked());
  EXPECT_TRUE(t.ctx.form.cbORAUserAll.Checked());
  EXPECT_TRUE(t.ctx.form.cbORADatabase.Checked());
  EXPECT_EQ(t.ctx.orasORA.Schema(), "Mirotek55");
  EXPECT_THAT(t.ErrorEntries(), IsEmpty());
  // The schema owner's script: CREATE USER, CR LF, the grant line.
  EXPECT_EQ(t.ctx.orasScript.Text(), CreateUserStatement("Mirotek55", DefaultUserPassword()) + "\r\n" +
                                         SchemaOwnerGrantLine("Mirotek55") + "\r\n");
}

TEST_F(CreateStepTest, ExistingUsersGetOnlyTheirGrantsAndKeepTheirPasswords) {
  t.oracle.AddUser("AD");
  t.oracle.AddUser("MIROTEK55");
  t.ctx.form.eORATablespace.SetText("DATA");
  OnlyParts(true, false, true);
  CreateStep(t.ctx);
  std::vector<std::string> expected = {"GRANT DBA TO Ad"};
  for (const std::string& g : Grants("Mirotek55")) expected.push_back(g);
  expected.push_back("ALTER SESSION SET CURRENT_SCHEMA = Mirotek55");
  EXPECT_EQ(Work(), expected);
  EXPECT_EQ(t.ctx.orasScript.Text(), SchemaOwnerGrantLine("Mirotek55") + "\r\n");
}

TEST_F(CreateStepTest, TypedTablespaceAndAFailedLastGrant) {
  t.ctx.form.eORATablespace.SetText("DATA");
  t.oracle.FailWhen("GRANT DBA TO Mirotek55", "ORA-01031: insufficient privileges", 1031);
  OnlyParts(false, false, true);
  CreateStep(t.ctx);
  EXPECT_EQ(Work().front(), "CREATE USER Mirotek55 IDENTIFIED BY " + DefaultUserPassword() +
                                " DEFAULT TABLESPACE DATA TEMPORARY TABLESPACE TEMP");
  EXPECT_EQ(t.ErrorEntries(),
            (std::vector<LoggedError>{{"GRANT DBA TO Mirotek55", "ORA-01031: insufficient privileges"}}));
  EXPECT_FALSE(t.ctx.form.cbORADatabase.Checked());
  EXPECT_EQ(t.ctx.orasORA.Schema(), "Mirotek55");
}

TEST_F(CreateStepTest, SchemaOwnerGrantLineText) {
  EXPECT_EQ(SchemaOwnerGrantLine("OWN"),
            "GRANT CREATE TABLE TO OWN; GRANT CREATE PROCEDURE TO OWN; GRANT CREATE TRIGGER TO OWN; "
            "GRANT SELECT ANY TABLE TO OWN; GRANT INSERT ANY TABLE TO OWN; GRANT UPDATE ANY TABLE TO OWN; "
            "GRANT DELETE ANY TABLE TO OWN; GRANT CREATE MATERIALIZED VIEW TO OWN; GRANT CREATE USER TO OWN; "
            "GRANT ALTER USER TO OWN; GRANT GRANT ANY PRIVILEGE TO OWN; GRANT GRANT ANY ROLE TO OWN; "
            "GRANT DBA TO OWN;");
}

TEST_F(CreateStepTest, UncheckedPartsClearTheirDoneBoxesAndRunNothing) {
  t.ctx.form.cbORAUser.SetChecked(true);
  t.ctx.form.cbORAUserAll.SetChecked(true);
  t.ctx.form.cbORADatabase.SetChecked(true);
  OnlyParts(false, false, false);
  CreateStep(t.ctx);
  EXPECT_THAT(t.oracle.Statements(), IsEmpty());
  EXPECT_THAT(t.sqlServer.Statements(), IsEmpty());
  EXPECT_FALSE(t.ctx.form.cbORAUser.Checked());
  EXPECT_FALSE(t.ctx.form.cbORAUserAll.Checked());
  EXPECT_FALSE(t.ctx.form.cbORADatabase.Checked());
  EXPECT_EQ(t.ctx.orasORA.Schema(), "");
}

TEST_F(CreateStepTest, EmptyUsernameIsRefusedWithoutAStatement) {
  t.ctx.FScriptOK = true;
  t.ctx.form.eORAUserUsername.SetText("");
  OnlyParts(true, false, false);
  CreateStep(t.ctx);
  EXPECT_THAT(t.oracle.Statements(), IsEmpty());
  ASSERT_EQ(t.ErrorEntries().size(), 1u);
  EXPECT_EQ(t.ErrorEntries()[0].statement,
            "CREATE USER  IDENTIFIED BY ******** DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP;");
  EXPECT_THAT(t.ErrorEntries()[0].message, HasSubstr("User name \"\" is not a plain Oracle identifier"));
  EXPECT_FALSE(t.ctx.form.cbORAUser.Checked());
}

TEST_F(CreateStepTest, SourceIdentifiersThatAreNoPlainNamesAreRefused) {
  // In source order: "O'Brien" < "ok" < "x;DROP USER SYS"; the last one refused clears the Done box.
  SourceUsers({{"ok"}, {"x;DROP USER SYS"}, {"O'Brien"}});
  OnlyParts(false, true, false);
  CreateStep(t.ctx);
  EXPECT_THAT(Work(), ElementsAre(HasSubstr("CREATE USER ok IDENTIFIED BY"), "GRANT DBA TO ok"));
  EXPECT_THAT(ExistenceTestsFor(), ElementsAre("ok"));
  std::vector<LoggedError> errors = t.ErrorEntries();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].statement,
            "CREATE USER O'Brien IDENTIFIED BY ******** DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP;");
  EXPECT_THAT(errors[0].message, HasSubstr("\"O'Brien\""));
  EXPECT_THAT(errors[1].message, HasSubstr("\"x;DROP USER SYS\""));
  EXPECT_FALSE(t.ctx.form.cbORAUserAll.Checked());
}

TEST_F(CreateStepTest, RefusedSchemaOwnerNameReachesNoStatementNorTheSchema) {
  t.ctx.form.eORADatabaseName.SetText("M55 IDENTIFIED BY x");
  OnlyParts(false, false, true);
  CreateStep(t.ctx);
  EXPECT_THAT(t.oracle.Statements(), IsEmpty());
  EXPECT_EQ(t.ErrorEntries().size(), 1u);
  EXPECT_FALSE(t.ctx.form.cbORADatabase.Checked());
  EXPECT_EQ(t.ctx.orasORA.Schema(), "");
}

TEST_F(CreateStepTest, PasswordWithOtherCharactersIsRefusedWithoutShowingIt) {
  t.ctx.form.eORAUserPassword.SetText("pw x;");
  OnlyParts(true, false, false);
  CreateStep(t.ctx);
  EXPECT_THAT(t.oracle.Statements(), IsEmpty());
  ASSERT_EQ(t.ErrorEntries().size(), 1u);
  EXPECT_THAT(t.ErrorEntries()[0].message, HasSubstr("password of user \"Ad\""));
  for (const std::string& line : t.LogLines()) EXPECT_THAT(line, Not(HasSubstr("pw x")));
  EXPECT_FALSE(t.ctx.form.cbORAUser.Checked());
}

TEST(AccountRules, PlainNamesAndPasswords) {
  struct Case {
    std::string value;
    bool name, password;
  };
  const Case cases[] = {
      {"AD", true, true},
      {"a_1$#", true, true},
      {"1AD", false, true},
      {"_AD", false, true},
      {"", false, true},
      {"A B", false, false},
      {"A-B", false, false},
      {"A\"B", false, false},
      {"\xc5\xa0", false, false},  // a non-ASCII letter
      {std::string(128, 'A'), true, true},
      {std::string(129, 'A'), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(!CheckUserName(c.value).has_value(), c.name);
    EXPECT_EQ(!CheckPassword(c.value, "U").has_value(), c.password);
  }
}

}  // namespace
}  // namespace kestrel
