// What a resumed run leaves out of a statement step: what succeeded before, at the same place and
// with the same text, except changes of rows, which a stop undoes until their commit.

#include <gtest/gtest.h>

#include "shell/ResumePolicy.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

TEST(ResumePolicyTest, LeavesOutWhatSucceededAtItsPlaceButNeverChangesOfRows) {
  TempDir dir;
  const std::string path = dir.Path() + "run.progress";
  const Fingerprint fp = {{"the Oracle host", "db1"}};
  struct Case {
    std::string sql;
    bool skipped;
  };
  const std::vector<Case> cases = {
      {"CREATE INDEX IXA ON TA (A)", true},
      {"update tA set a=0 where a is null", false},
      {"begin\r\nupdate tA set acA=' ' where acA is null;\r\nend;", false},
      {"DELETE FROM tA", false},
      {"begin update_cascade.on_table('tA','rtB_1',False,False); end;", true},
      {"create or replace procedure pUpdated is begin null; end;", true},
      {"CREATE USER AD IDENTIFIED BY Secret1 DEFAULT TABLESPACE USERS", true},
  };
  {
    ResumePolicy first;
    first.Start(path, "05.06.2024 07:08:09", fp);
    first.BeginStatements("Create Indexes");
    for (const Case& c : cases) {
      EXPECT_FALSE(first.SkipStatement(c.sql)) << "a new run leaves nothing out";
      first.StatementSucceeded(c.sql);
    }
  }
  ResumePolicy resumed;
  resumed.Resume(path, fp);
  resumed.BeginStatements("Create Indexes");
  for (const Case& c : cases) EXPECT_EQ(resumed.SkipStatement(c.sql), c.skipped) << c.sql;
  // In another place, or in another step, the same text is not the same statement.
  resumed.BeginStatements("Create Indexes");
  EXPECT_FALSE(resumed.SkipStatement(cases[4].sql));
  resumed.BeginStatements("Create RIs");
  EXPECT_FALSE(resumed.SkipStatement(cases[0].sql));
}

}  // namespace
}  // namespace kestrel
