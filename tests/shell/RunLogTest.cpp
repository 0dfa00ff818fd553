#include <gtest/gtest.h>
#include <sys/stat.h>

#include "db/FileIO.h"
#include "shell/ErrorLogFile.h"
#include "shell/RunLog.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

const std::string kSep = "=====================";

TEST(RunLogTest, LinesOfARunWithOneProcessAndTwoBlocksInARow) {
  RunLog log(TestClock);
  log.StartBanner();
  log.StepStart("Create Tables");
  log.StepFinish("Create Tables");
  log.FinishBanner();
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{kSep, "Kestrel Process Start at: 05.06.2024 07:08:09", kSep,  //
                                      kSep, "Create Tables Start at: 05.06.2024 07:08:09", kSep,    //
                                      kSep, "Create Tables Finish at: 05.06.2024 07:08:09", kSep,   //
                                      kSep, "Kestrel Finish at: 05.06.2024 07:08:09", kSep}));
}

TEST(RunLogTest, RecordsStepsFailuresAndEveryLineAsItIsAppended) {
  RunLog log(TestClock);
  std::vector<std::string> seen;
  std::vector<std::pair<std::string, bool>> steps;
  log.OnLine = [&](const std::string& line) { seen.push_back(line); };
  log.OnStep = [&](const StepRecord& s) { steps.emplace_back(s.label, s.finished); };
  log.StepStart("Copy Rows");
  log.ErrorEntry("delete from T", "ORA-00942: table or view does not exist");
  log.CountFailure();
  log.StepFinish("Copy Rows");
  log.FinishBanner();  // a finish without a start
  EXPECT_EQ(seen, log.Lines());
  EXPECT_EQ(log.Failures(), 2);
  ASSERT_EQ(log.Steps().size(), 2u);
  EXPECT_EQ(log.Steps()[0].label, "Copy Rows");
  EXPECT_TRUE(log.Steps()[0].finished);
  EXPECT_GE(log.Steps()[0].seconds, 0.0);
  EXPECT_EQ(log.Steps()[1].label, "Kestrel");
  EXPECT_EQ(steps, (std::vector<std::pair<std::string, bool>>{
                       {"Copy Rows", false}, {"Copy Rows", true}, {"Kestrel", true}}));
}

TEST(RunLogTest, TimestampsHaveLeadingZeros) {
  std::tm t{};
  t.tm_year = 2009 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(Timestamp(t), "02.01.2009 03:04:05");
  EXPECT_EQ(FileTimestamp(t), "20090102030405");
}

TEST(ErrorLogFileTest, WritesTheLogWithCrLfAndNoByteOrderMark) {
  TempDir dir;
  RunLog log(TestClock);
  log.StartBanner();
  log.ErrorEntry("create table A\r\n(x int)", "ORA-00955: name is already used");
  auto path = WriteErrorLogFile(log, dir.Path());
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.Path() + "MgrKestrelError_" + kTestFileTimestamp + ".log");
  EXPECT_EQ(ReadWholeFile(*path), kSep + "\r\nKestrel Process Start at: 05.06.2024 07:08:09\r\n" + kSep +
                                      "\r\n" + kSep +
                                      "\r\ncreate table A\r\n(x int)\r\n---------------------\r\n" +
                                      "ORA-00955: name is already used\r\n" + kSep + "\r\n" + kSep +
                                      "\r\nKestrel Finish at: 05.06.2024 07:08:09\r\n" + kSep + "\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ErrorLogFileTest, EmptyLogWritesNothing) {
  TempDir dir;
  RunLog log(TestClock);
  EXPECT_FALSE(WriteErrorLogFile(log, dir.Path()));
  EXPECT_TRUE(log.Empty());
}

TEST(ErrorLogFileTest, UnwritableFolderFailsAndKeepsTheBanner) {
  TempDir dir;
  WriteFileAtomically(dir.Path() + "file", "");
  RunLog log(TestClock);
  log.LogLine("x");
  EXPECT_THROW(WriteErrorLogFile(log, dir.Path() + "file/"), std::runtime_error);
  EXPECT_EQ(log.Lines().size(), 4u);  // each further close adds another banner and tries again
}

}  // namespace
}  // namespace kestrel
