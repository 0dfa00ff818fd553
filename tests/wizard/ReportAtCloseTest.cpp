/*
 * Checks that closing the wizard after an unattended run writes the report as an HTML and a CSV
 * file, both readable and writable by their owner only, and prints a summary that ends standard
 * output and names the error log and report.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base/TextUtil.h"
#include "shell/RunReport.h"
#include "support/TestContext.h"
#include "wizard/Wizard.h"

namespace kestrel {
namespace {

TEST(ReportAtCloseTest, CloseWritesTheReportBesideTheErrorLogAndAnUnattendedRunPrintsItsSummary) {
  TestContext t;
  Wizard w{t.ctx};
  t.WriteFile("MgrKestrel.ini", "[Connect]\nConnectSQL=0\n");  // an unattended run needs one
  w.FormCreate({"/A"}, t.PathOf("MgrKestrel"));
  t.ctx.FLog.StartBanner();
  t.ctx.account.StartRun();
  TableAccount& a = t.ctx.account.BeginTable("tA");
  a.rowsRead = 2;
  // Fewer rows in Oracle than were read is what puts tA on the summary's Mismatch line ("2 rows
  // read, 0 refused, 1 in Oracle").
  a.oracleRows = 1;
  t.ctx.account.EndTable();

  ::testing::internal::CaptureStdout();
  // The summary is printed during the close, so standard output is captured around this call.
  ASSERT_TRUE(w.FormClose());
  const std::string printed = ::testing::internal::GetCapturedStdout();

  // The report files share the fixed test timestamp in their names with the error log.
  const std::string stamp = kTestFileTimestamp;
  for (const std::string& name :
       {"MgrKestrelReport_" + stamp + ".html", "MgrKestrelReport_" + stamp + ".csv"}) {
    struct stat st {};
    ASSERT_EQ(::stat(t.PathOf(name).c_str(), &st), 0) << name;
    // Only the permission bits are compared: 0600 is read and write for the owner, nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  EXPECT_EQ(SplitLines(t.ReadFile("MgrKestrelReport_" + stamp + ".csv")).size(), 2u);
  // Progress lines of the run come first; the summary ends the output.
  EXPECT_THAT(
      printed,
      ::testing::EndsWith(
          "Copy Rows: 1 tables, 2 rows read, 2 written, 0 refused, 0 values clamped, 0.00 s, 0 rows/s, "
          "0 tables verified\n"
          "Mismatch: tA: 2 rows read, 0 refused, 1 in Oracle\n"
          "Errors: 0\n"
          "Error log: " +
          t.PathOf("MgrKestrelError_" + stamp + ".log") +
          "\n"
          "Report: " +
          t.PathOf("MgrKestrelReport_" + stamp + ".html") + "\n"));
}

}  // namespace
}  // namespace kestrel
