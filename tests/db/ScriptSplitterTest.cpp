#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/ScriptSplitter.h"

namespace kestrel {
namespace {

using testing::ElementsAre;
using Statements = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string text;
  Statements expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitScriptTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitScriptTest, SplitsAsTheCallSiteExpects) {
  EXPECT_EQ(SplitScript(GetParam().text), GetParam().expected);
}

const std::string kDropBlock =
    "DECLARE irc INTEGER; BEGIN BEGIN irc := 0; SELECT 1 INTO irc FROM dual WHERE EXISTS(SELECT 0 FROM "
    "all_tables "
    "WHERE TABLE_NAME = UPPER('tA') AND owner = sys_context('USERENV','CURRENT_SCHEMA')); EXCEPTION WHEN "
    "no_data_found THEN NULL; END; IF irc = 1 THEN EXECUTE IMMEDIATE 'DROP TABLE tA'; END IF; END;";

INSTANTIATE_TEST_SUITE_P(
    CallSites, SplitScriptTest,
    testing::Values(
        SplitCase{"UsersAndGrants",
                  "CREATE USER A IDENTIFIED BY x DEFAULT TABLESPACE USERS;\r\nGRANT CONNECT TO A;\r\n"
                  "CREATE USER B IDENTIFIED BY y;\r\nGRANT DBA TO B;\r\n",
                  {"CREATE USER A IDENTIFIED BY x DEFAULT TABLESPACE USERS", "GRANT CONNECT TO A",
                   "CREATE USER B IDENTIFIED BY y", "GRANT DBA TO B"}},
        SplitCase{
            "BlockClosedBySlashThenCreateTable",
            kDropBlock + "\r\n/\r\ncreate table tA (acName varchar2(30) default ' ',\r\nanQty number(19,6));",
            {kDropBlock, "create table tA (acName varchar2(30) default ' ',\r\nanQty number(19,6))"}},
        SplitCase{"MultiLineBlockWithoutSlash",
                  "begin\r\n  update_cascade.on_table('tA','FK_1;FK_2',False,False);\r\nend;\r\n",
                  {"begin\r\n  update_cascade.on_table('tA','FK_1;FK_2',False,False);\r\nend;"}},
        SplitCase{"DeclareBlockTakesTheRestWithoutSlash",
                  "DECLARE l_sql VARCHAR2 (2000); BEGIN l_sql := 'x;y'; END;\ncreate table t (a int);",
                  {"DECLARE l_sql VARCHAR2 (2000); BEGIN l_sql := 'x;y'; END;\ncreate table t (a int);"}},
        SplitCase{"PackageAndBodyFromTheCatalogue",
                  "CREATE OR REPLACE PACKAGE update_cascade AS\n  PROCEDURE on_table(p VARCHAR2);\nEND;\n/\n"
                  "CREATE OR REPLACE PACKAGE BODY update_cascade AS\n  PROCEDURE on_table(p VARCHAR2) IS\n"
                  "  BEGIN NULL; END;\nEND update_cascade;\n/\n",
                  {"CREATE OR REPLACE PACKAGE update_cascade AS\n  PROCEDURE on_table(p VARCHAR2);\nEND;",
                   "CREATE OR REPLACE PACKAGE BODY update_cascade AS\n  PROCEDURE on_table(p VARCHAR2) IS\n"
                   "  BEGIN NULL; END;\nEND update_cascade;"}},
        SplitCase{"ScriptFileMixingUnitsAndStatements",
                  "create sequence s1;\r\ncreate or replace type tNums as table of number;\r\n/\r\n"
                  "CREATE TRIGGER trg BEFORE INSERT ON t FOR EACH ROW\r\nBEGIN :new.a := 1; END;\r\n  /  \r\n"
                  "create global temporary table tt (a int) on commit delete rows;\r\n",
                  {"create sequence s1", "create or replace type tNums as table of number;",
                   "CREATE TRIGGER trg BEFORE INSERT ON t FOR EACH ROW\r\nBEGIN :new.a := 1; END;",
                   "create global temporary table tt (a int) on commit delete rows"}},
        SplitCase{"FunctionAndProcedureWithLeadingComment",
                  "-- installs f\nCREATE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;\n/\n"
                  "create procedure p is begin null; end;",
                  {"-- installs f\nCREATE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;",
                   "create procedure p is begin null; end;"}},
        SplitCase{"TextWithoutTerminatorIsOneStatement",
                  "ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'",
                  {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'"}},
        SplitCase{"UpperCasedStatementWithAppendedSemicolon",
                  "ALTER TABLE TA ADD CONSTRAINT PK_TA PRIMARY KEY (A);",
                  {"ALTER TABLE TA ADD CONSTRAINT PK_TA PRIMARY KEY (A)"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    QuotesAndComments, SplitScriptTest,
    testing::Values(
        SplitCase{"SemicolonInQuotedTextWithDoubledQuote",
                  "insert into t values ('a;''b;');\ninsert into t values (2)",
                  {"insert into t values ('a;''b;')", "insert into t values (2)"}},
        SplitCase{"AlternativeQuoting",
                  "select q'[it's; here]' from dual; select nq'{;}' from dual; select q'!;!' x",
                  {"select q'[it's; here]' from dual", "select nq'{;}' from dual", "select q'!;!' x"}},
        SplitCase{"QuotedIdentifier", "select 1 \"a;b\" from dual;", {"select 1 \"a;b\" from dual"}},
        SplitCase{"LineComment", "select 1 -- not here;\nfrom dual;", {"select 1 -- not here;\nfrom dual"}},
        SplitCase{"BlockComment", "select /* ; \n/\n */ 1 from dual;", {"select /* ; \n/\n */ 1 from dual"}},
        SplitCase{"CommentOnlyPiecesAreNotSent", "a;\n-- the end;\n/* done */", {"a"}},
        SplitCase{"BlankStatementsAreNotSent", " ;\r\n;\t;\n/\n\n", {}}, SplitCase{"EmptyText", "", {}},
        SplitCase{"SlashLineAlsoEndsAPlainStatement",
                  "create table t (a int)\n/\nselect 1 from dual",
                  {"create table t (a int)", "select 1 from dual"}},
        SplitCase{"DivisionIsNoSlashLine", "select 4\n/ 2 from dual;", {"select 4\n/ 2 from dual"}},
        SplitCase{"BeginInsideAWordStartsNoBlock", "beginning;\nend;", {"beginning", "end"}},
        SplitCase{
            "UnclosedQuoteRunsToTheEnd", "insert into t values ('a;\nb", {"insert into t values ('a;\nb"}},
        SplitCase{"CrOnlyLineBreaks",
                  "begin x; end;\r/\rselect 1 from dual",
                  {"begin x; end;", "select 1 from dual"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel
