#include "support/TestContext.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "base/FileIO.h"
#include "db/SnapshotFile.h"
#include "shell/RunLog.h"

namespace kestrel {

std::tm TestClock() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 5;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  return t;
}

TempDir::TempDir() {
  std::string base = (std::filesystem::temp_directory_path() / "kestrel-test-XXXXXX").string();
  if (!::mkdtemp(base.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = base + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void PrintTo(const LoggedError& e, std::ostream* os) {
  *os << "{\"" << e.statement << "\", \"" << e.message << "\"}";
}

TestContext::TestContext() : ctx(ui, dir.Path(), kTestHostName, TestClock) {
  ui.Watch(&ctx.sb);
  ctx.SetDrivers({&oracle, &sqlServer, &catalogue});
  // The step's own session: the fakes keep one transaction for all their connections. The copy
  // over several sessions is tested on the stand-in Oracle, which keeps one per session.
  ctx.config.copySessions = 1;
  // Wall time stands still: the steps pump only at their own progress points. A test of the
  // pumps between them moves the clock itself.
  ctx.relay.clock = [] { return std::chrono::steady_clock::time_point{}; };
}

void TestContext::WriteSnapshot(const std::string& name, const FakeTable& table) {
  WriteSnapshotFile(PathOf(name), table.Infos(), table.rows);
}

void TestContext::WriteTablesSnapshot(const std::vector<std::string>& tables) {
  FakeTable snapshot{{"TableName"}, {}};
  for (const std::string& n : tables) snapshot.rows.push_back({n});
  WriteSnapshot("MigrateTables.vtd", snapshot);
}

void TestContext::WriteStructuresSnapshot(std::vector<Row> rows) {
  WriteSnapshot("MigrateTableStructures.vtd", {{"TableName",
                                                {"ZapSt", FieldType::SmallInt},
                                                "FieldName",
                                                "ORADataType",
                                                "ORASize",
                                                "ORADec",
                                                "ORADefaultValue",
                                                "Required"},
                                               std::move(rows)});
}

void TestContext::WriteIndexesSnapshot(std::vector<Row> rows) {
  WriteSnapshot(
      "MigrateTableIndexes.vtd",
      {{"TableName", {"ZapSt", FieldType::SmallInt}, "FieldsName", "IndexName", "ixPrimary", "ixUnique"},
       std::move(rows)});
}

void TestContext::WriteRIsSnapshot(std::vector<Row> rows) {
  WriteSnapshot("MigrateTableRIs.vtd", {{"TableName",
                                         "FieldName",
                                         {"RefID", FieldType::Integer},
                                         {"RefNo", FieldType::Integer},
                                         "RefTable",
                                         "RefField",
                                         "RefCascadeUpdate",
                                         "RefCascadeDelete"},
                                        std::move(rows)});
}

void TestContext::WriteFile(const std::string& name, const std::string& bytes) {
  WriteFileAtomically(PathOf(name), bytes);
}

std::string TestContext::ReadFile(const std::string& name) const {
  return ReadWholeFile(PathOf(name));
}

bool TestContext::FileExists(const std::string& name) const {
  return std::filesystem::exists(PathOf(name));
}

void TestContext::OpenOracle(const std::string& user, const std::string& password) {
  ctx.orasORA.Username = user;
  ctx.orasORA.Password = password;
  ctx.orasORA.Open();
}

void TestContext::OpenSqlServer(const std::string& database, const std::string& user,
                                const std::string& password) {
  ctx.mscSQL.Server = "localhost";
  ctx.mscSQL.Database = database;
  ctx.mscSQL.Username = user;
  ctx.mscSQL.Password = password;
  ctx.mscSQL.Open();
}

std::vector<LoggedError> TestContext::ErrorEntries() const {
  const std::vector<std::string>& l = LogLines();
  std::vector<LoggedError> out;
  for (size_t i = 0; i + 4 < l.size(); ++i) {
    if (l[i] != kSeparatorLine || l[i + 2] != kDashesLine) continue;
    // A refused row's entry names the row in one more line.
    const size_t close = l[i + 4].starts_with("Row: ") && i + 5 < l.size() ? i + 5 : i + 4;
    if (l[close] == kSeparatorLine) {
      out.push_back({l[i + 1], l[i + 3]});
      i = close - 1;  // the closing separator may open the next entry
    }
  }
  return out;
}

}  // namespace kestrel
