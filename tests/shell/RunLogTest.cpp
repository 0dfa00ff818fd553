#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/FileIO.h"
#include "shell/ErrorLogFile.h"
#include "shell/RunJournal.h"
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
  log.CountFailure("Table T not copied");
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

TEST(ErrorLogFileTest, ClosesWithinTheSameSecondKeepEachFile) {
  TempDir dir;
  std::vector<std::string> paths;
  for (const char* line : {"first run", "second run", "third run"}) {
    RunLog log(TestClock);  // the same second for all three
    log.LogLine(line);
    paths.push_back(WriteErrorLogFile(log, dir.Path()).value());
    EXPECT_THAT(ReadWholeFile(paths.back()), ::testing::StartsWith(std::string(line) + "\r\n"));
  }
  const std::string stamp = dir.Path() + "MgrKestrelError_" + kTestFileTimestamp;
  EXPECT_EQ(paths, (std::vector<std::string>{stamp + ".log", stamp + "_2.log", stamp + "_3.log"}));
  EXPECT_THAT(ReadWholeFile(paths[0]), ::testing::StartsWith("first run\r\n"));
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

// The program keeps the run log's lines in its journal: on disk, not in memory.
TEST(RunJournalTest, HoldsTheRunLogsLinesOnDiskAcrossCloses) {
  TempDir dir;
  RunJournal journal(dir.Path(), TestClock);
  RunLog log(TestClock);
  log.LogLine("before the journal");
  log.KeepLinesIn(&journal);
  log.ErrorEntry("insert into T values (1)", "ORA-12899: value too large");
  const std::string partial = dir.Path() + "MgrKestrelError_" + kTestFileTimestamp + ".partial.log";
  EXPECT_EQ(ReadWholeFile(partial), "before the journal\r\n" + kSep + "\r\ninsert into T values (1)\r\n" +
                                        "---------------------\r\nORA-12899: value too large\r\n" + kSep +
                                        "\r\n");
  EXPECT_EQ(log.Count(), 6u);
  EXPECT_EQ(log.Lines()[1], kSep);

  // A close: the error-log file is built from the journal, whose name then goes.
  const std::string first = WriteErrorLogFile(log, dir.Path()).value();
  journal.Remove();
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_EQ(ReadWholeFile(first).substr(0, 20), "before the journal\r\n");
  // A close abandoned (the settings could not be written) and a later one: nothing is lost.
  log.LogLine("after the first close");
  EXPECT_THAT(ReadWholeFile(partial), ::testing::StartsWith("before the journal\r\n"));
  const std::string second = WriteErrorLogFile(log, dir.Path()).value();
  EXPECT_NE(second, first);
  EXPECT_EQ(ReadWholeFile(second), ReadWholeFile(first) + "after the first close\r\n" + kSep +
                                       "\r\nKestrel Finish at: 05.06.2024 07:08:09\r\n" + kSep + "\r\n");
  log.LetGoOfStore();
}

TEST(RunJournalTest, JournalThatCannotBeWrittenLosesNoLine) {
  TempDir dir;
  WriteFileAtomically(dir.Path() + "file", "");
  RunJournal journal(dir.Path() + "file/", TestClock);  // a file is no folder
  RunLog log(TestClock);
  log.KeepLinesIn(&journal);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) log.LogLine("line " + std::to_string(i));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("Cannot write the journal"));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"line 0", "line 1", "line 2"}));
  EXPECT_THROW(WriteErrorLogFile(log, dir.Path() + "file/"), std::runtime_error);
  EXPECT_EQ(log.Count(), 6u);  // the banner stays for the next try
  log.LetGoOfStore();
}

}  // namespace
}  // namespace kestrel
