// Process pressed again on a page, as an administrator does after mending a cause: on the sample
// site with the real drivers, in one window, the pages processed as the window does. A second
// Process does its page's whole work again; only the first Process of each page in a window
// started with /RESUME takes up what was recorded.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

#include "OciStandin.h"
#include "base/TextUtil.h"
#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"
#include "shell/RunLog.h"
#include "support/FakeUi.h"
#include "support/ForwardingConnection.h"
#include "support/SampleSiteFixture.h"
#include "support/TestContext.h"
#include "wizard/Wizard.h"

namespace kestrel {
namespace {

using ::testing::StartsWith;

// One Process: the tables its Create Tables dropped and created (by their create statements), and
// its failures as (step, message) pairs.
struct ProcessRecord {
  std::vector<std::string> created;
  std::multiset<std::pair<std::string, std::string>> errors;
  std::map<std::string, std::string> statements;
};

// A window on the sample site, its pages processed as the window does.
class SampleWindow {
 public:
  SampleWindow(const sample::SampleSite& site, const std::vector<std::string>& args)
      : ctx_(ui_, site.folder, kTestHostName, TestClock), w_(ctx_) {
    w_.FormCreate(args, site.ExePath());
    source_ = MakeOdbcDriver(ctx_.config.sqlServerConnectionTemplate);
    oracle_ = std::make_unique<RecordingDriver>(MakeOciDriver(ctx_.config.oracleClientLibrary));
    ctx_.SetDrivers({oracle_.get(), source_.get(), source_.get()});
  }
  ~SampleWindow() {
    w_.FormClose();
    ctx_.SetDrivers({});
  }

  ProcessRecord Process(Page page) {
    ctx_.form.pc.SetActivePage(page);
    const size_t lines = ctx_.FLog.Count();
    const size_t before = oracle_->Sent().size();
    w_.bProcessClick();
    EXPECT_TRUE(ui_.errorBoxes.empty()) << ui_.errorBoxes.front();
    ProcessRecord r;
    // Every statement the program sent to Oracle, from every session.
    const std::vector<std::string> sent = oracle_->Sent();
    for (size_t i = before; i < sent.size(); ++i)
      if (StartsWithCreateTable(sent[i])) r.created.push_back(sent[i].substr(0, sent[i].find('(')));
    const std::vector<std::string> all = ctx_.FLog.Lines();
    std::string step;
    for (size_t i = lines; i < all.size(); ++i) {
      if (const size_t at = all[i].find(" Start at: "); at != std::string::npos) step = all[i].substr(0, at);
      // An error entry's message follows its dashes line.
      if (all[i] == kDashesLine && i + 1 < all.size()) {
        r.errors.insert({step, all[i + 1]});
        r.statements[step + ": " + all[i + 1]] += all[i - 1].substr(0, 300) + "\n";
      }
    }
    std::sort(r.created.begin(), r.created.end());
    return r;
  }
  std::vector<std::string> Lines() const { return ctx_.FLog.Lines(); }
  Context& ctx() { return ctx_; }

 private:
  static bool StartsWithCreateTable(const std::string& sql) {
    return UpperAscii(sql).starts_with("CREATE TABLE ");
  }

  FakeUi ui_;
  Context ctx_;
  Wizard w_;
  std::unique_ptr<Driver> source_;
  std::unique_ptr<RecordingDriver> oracle_;
};

// The errors of `again` that `first` does not hold, as text.
std::string Added(const ProcessRecord& first, const ProcessRecord& again) {
  std::multiset<std::pair<std::string, std::string>> left = again.errors;
  for (const auto& e : first.errors)
    if (auto found = left.find(e); found != left.end()) left.erase(found);
  std::string out;
  for (const auto& [step, message] : left) out += step + ": " + message + "\n";
  return out;
}

// Oracle's refusal of a script's CREATE run a second time: "ORA-00955: name is already used by an
// existing object". A CREATE INDEX run again meets a second refusal as well, "ORA-01408: such
// column list already indexed", and Oracle documents no order between the two: either one is the
// refusal of an index made already.
MATCHER_P(RefusesAsMadeAlready, statement, "is Oracle's refusal of an object made already") {
  return arg.starts_with("ORA-00955") ||
         (arg.starts_with("ORA-01408") && UpperAscii(statement).find("CREATE INDEX ") != std::string::npos);
}

// Only the catalogue's own scripts may fail again when run twice: the supporting objects, and the
// program objects' texts on them (an index on an emulation table), are made with CREATE and are
// there already. Nothing of the migrated tables, their keys and indexes, fails again.
void ExpectTheFirstsErrorsAndOnlyTheScripts(const ProcessRecord& first, const ProcessRecord& again) {
  for (const auto& e : first.errors)
    EXPECT_GE(again.errors.count(e), first.errors.count(e)) << "missing: " << e.first << ": " << e.second;
  std::multiset<std::pair<std::string, std::string>> left = again.errors;
  for (const auto& e : first.errors)
    if (auto found = left.find(e); found != left.end()) left.erase(found);
  for (const auto& [step, message] : left) {
    EXPECT_TRUE(step == "Supporting Objects" || step == "ORA Objects")
        << step << ": " << message << "\n"
        << again.statements.at(step + ": " + message);
    const std::string& statements = again.statements.at(step + ": " + message);
    EXPECT_THAT(message, RefusesAsMadeAlready(statements)) << statements;
  }
}

class RerunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OciStandin_Reset();
    test::UseSampleOracle(site);
  }
  void TearDown() override {
    OciStandin_Reset();
    unsetenv("KESTREL_STANDIN_DATABASE");
    unsetenv("KESTREL_STANDIN_SERVER");
  }
  TempDir dir;
  // The sample at its smallest: the work, not the rows, is what a second Process does again.
  const sample::SampleSite site =
      sample::PrepareSampleSite({dir.Path() + "site", 100}, KESTREL_OCI_STANDIN_PATH);
};

TEST_F(RerunTest, ASecondProcessOnAPageDoesItsWholeWorkAgain) {
  ProcessRecord firstMigrate;
  {
    SampleWindow w(site, {});
    w.Process(Page::tsConnect);
    const ProcessRecord firstCreate = w.Process(Page::tsCreate);
    const ProcessRecord secondCreate = w.Process(Page::tsCreate);
    EXPECT_EQ(secondCreate.errors, firstCreate.errors) << Added(firstCreate, secondCreate);

    firstMigrate = w.Process(Page::tsMigrate);
    ASSERT_FALSE(firstMigrate.created.empty());
    const ProcessRecord secondMigrate = w.Process(Page::tsMigrate);
    EXPECT_EQ(secondMigrate.created, firstMigrate.created);
    ExpectTheFirstsErrorsAndOnlyTheScripts(firstMigrate, secondMigrate);
    // The drops of the second took the keys of the first with them, each named.
    const std::vector<std::string> lines = w.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.starts_with("Table ") && l.ends_with("; Create RIs makes it again");
    }));
  }

  // A window started to resume: its first Migrate takes up what was recorded (nothing of the
  // finished Migrate is done again); the next one does the whole work again.
  SampleWindow w(site, {"/RESUME"});
  w.Process(Page::tsConnect);
  w.Process(Page::tsCreate);
  const ProcessRecord resumed = w.Process(Page::tsMigrate);
  EXPECT_TRUE(resumed.created.empty());
  const ProcessRecord again = w.Process(Page::tsMigrate);
  EXPECT_EQ(again.created, firstMigrate.created);
  ExpectTheFirstsErrorsAndOnlyTheScripts(firstMigrate, again);
}

// A table of the schema that the catalogue does not hold, whose key references a migrated table:
// that table is kept as it is, with an error entry naming the key; every other table is made again.
TEST_F(RerunTest, ATableAKeyOutsideTheSnapshotReferencesIsKept) {
  SampleWindow w(site, {});
  w.Process(Page::tsConnect);
  w.Process(Page::tsCreate);
  const ProcessRecord first = w.Process(Page::tsMigrate);
  w.ctx().RunScript("create table tOutside (anSysNo number(10))");
  w.ctx().RunScript(
      "alter table tOutside add constraint fkOutside foreign key (anSysNo) references tRX_SysNo (anNo)");
  ASSERT_TRUE(w.ctx().FScriptOK);
  const ProcessRecord again = w.Process(Page::tsMigrate);

  std::vector<std::string> expected = first.created;
  std::erase(expected, "CREATE TABLE TRX_SYSNO ");
  ASSERT_EQ(expected.size() + 1, first.created.size());
  EXPECT_EQ(again.created, expected);
  std::vector<std::string> entries;
  for (const auto& [step, message] : again.errors)
    if (message.find("is not dropped") != std::string::npos) entries.push_back(step + ": " + message);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_THAT(entries[0], StartsWith("Create Tables: Table tRX_SysNo is not dropped: foreign key "));
  EXPECT_THAT(entries[0], ::testing::HasSubstr(".FKOUTSIDE of table "));
  EXPECT_THAT(entries[0], ::testing::HasSubstr(".TOUTSIDE, which is not one of the migration's tables"));
}

}  // namespace
}  // namespace kestrel
