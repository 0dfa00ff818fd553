// The progress file's form: what it keeps survives a write and a read, and anything else is
// refused with the reason.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/RunProgress.h"

namespace kestrel {
namespace {

using ::testing::HasSubstr;

TEST(RunProgressTest, KeepsEveryRecordThroughItsFile) {
  RunProgress p;
  p.stamp = "05.06.2024 07:08:09";
  p.fingerprint = {{"the Oracle host", "db1"}, {"the table snapshot MigrateTables.vtd", "ab12"}};
  p.createdTables = {"tA", "tB"};
  p.copiedTables = {{"tA", {12, 12}}, {"tB", {5000000000, 5000000000}}};
  p.statements = {{"Create Indexes", {"1:ff", "3:ee"}}, {"Create", {"dd"}}};
  p.finishedSteps = {{"Create Indexes", 0}, {"ORA Objects", 2}};
  p.finished = true;
  const RunProgress back = RunProgress::FromJson(p.ToJson());
  EXPECT_EQ(back.stamp, p.stamp);
  EXPECT_EQ(back.fingerprint, p.fingerprint);
  EXPECT_EQ(back.createdTables, p.createdTables);
  EXPECT_EQ(back.copiedTables.at("tB").oracleRows, 5000000000);
  EXPECT_EQ(back.statements, p.statements);
  EXPECT_EQ(back.finishedSteps, p.finishedSteps);
  EXPECT_TRUE(back.finished);
}

TEST(RunProgressTest, RefusesWhatIsNotAProgressFileSayingWhy) {
  const std::string whole = RunProgress{}.ToJson();
  struct Case {
    std::string text;
    const char* reason;
  };
  for (const Case& c : {Case{whole.substr(0, whole.size() / 2), "parse error"},  // a write cut short
                        Case{"", "parse error"}, Case{"[1,2]", "\"format\""},
                        Case{R"({"format":"MgrKestrel progress","version":2})", "version 2"},
                        Case{R"({"format":"MgrKestrel progress","version":1,"stamp":"x"})", "fingerprint"}}) {
    try {
      RunProgress::FromJson(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ProgressFileError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.reason)) << c.text;
    }
  }
}

TEST(RunProgressTest, LiesBesideTheSettingsFileUnderItsName) {
  EXPECT_EQ(ProgressFilePath("/srv/k/MgrKestrel.ini"), "/srv/k/MgrKestrel.progress");
  EXPECT_EQ(ProgressFilePath("/srv/k.d/night"), "/srv/k.d/night.progress");
  EXPECT_EQ(ProgressFilePath("/srv/.kestrel"), "/srv/.kestrel.progress");
}

TEST(RunProgressTest, FirstChangeNamesWhatDiffers) {
  const Fingerprint old = {{"the Oracle host", "db1"}, {"the script a.sql", "1"}};
  EXPECT_EQ(FirstChange(old, old), "");
  EXPECT_EQ(FirstChange(old, {{"the Oracle host", "db1"}, {"the script a.sql", "2"}}), "the script a.sql");
  EXPECT_EQ(FirstChange(old, {{"the Oracle host", "db1"}}), "the script a.sql");
  EXPECT_EQ(
      FirstChange(old, {{"the Oracle host", "db1"}, {"the script a.sql", "1"}, {"the script b.sql", "1"}}),
      "the script b.sql");
}

}  // namespace
}  // namespace kestrel
