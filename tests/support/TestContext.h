#pragma once
// TestContext: a ready kestrel::Context for step tests, on the fakes.
//
//   TestContext t;                           // fresh ExeDir, fixed clock, drivers set
//   t.OpenOracle();                          // orasORA open as the Connect step leaves it
//   t.WriteSnapshot("MigrateTables.vtd", {{"TableName"}, {{"tRX_User"}, {"tRX_SysNo"}}});
//   t.WriteFile("MigrateSupportObjects1Typ.sql", "create type ...;\r\n");
//   CopyRowsStep(t.ctx);
//   EXPECT_EQ(t.oracle.Statements(), ...);
//   EXPECT_EQ(t.ErrorEntries(), (std::vector<LoggedError>{{"CREATE USER B ...", "ORA-01920: ..."}}));
//
// Members: `oracle` (orasORA), `sqlServer` (mscSQL), `catalogue` (mscMeta), `ui` (watching ctx.sb),
// `ctx`. The ExeDir is a new temporary folder, removed with the TestContext. The clock always
// reads 05.06.2024 07:08:09 (kTestTimestamp, kTestFileTimestamp), and the wall time that
// PumpWhenDue reads (ctx.relay.clock) stands still.

#include <string>
#include <vector>

#include "shell/Context.h"
#include "support/FakeServer.h"
#include "support/FakeUi.h"

namespace kestrel {

inline constexpr const char* kTestTimestamp = "05.06.2024 07:08:09";
inline constexpr const char* kTestFileTimestamp = "20240605070809";
inline constexpr const char* kTestHostName = "TESTHOST";
std::tm TestClock();

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The folder with a trailing "/".
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// One error entry of the run log: the statement (or query text) line and the message line.
struct LoggedError {
  std::string statement;
  std::string message;
  bool operator==(const LoggedError&) const = default;
};
void PrintTo(const LoggedError& e, std::ostream* os);

class TestContext {
 public:
  TestContext();

  TempDir dir;
  FakeOracle oracle;
  FakeSqlServer sqlServer;
  FakeSqlServer catalogue;
  FakeUi ui;
  Context ctx;

  const std::string& ExeDir() const { return dir.Path(); }
  std::string PathOf(const std::string& name) const { return dir.Path() + name; }

  // Writes a snapshot file ExeDir + name from a table literal.
  void WriteSnapshot(const std::string& name, const FakeTable& table);
  // Writes the table snapshot "MigrateTables.vtd" of Copy Rows naming these tables.
  void WriteTablesSnapshot(const std::vector<std::string>& tables);
  // Write the catalogue's column, index and foreign-key snapshots ("MigrateTableStructures.vtd",
  // "MigrateTableIndexes.vtd", "MigrateTableRIs.vtd") with their usual columns and these rows.
  void WriteStructuresSnapshot(std::vector<Row> rows);
  void WriteIndexesSnapshot(std::vector<Row> rows);
  void WriteRIsSnapshot(std::vector<Row> rows);
  // Writes a file ExeDir + name with exactly these bytes.
  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;

  // Opens orasORA / mscSQL on the fakes with these log-on values.
  void OpenOracle(const std::string& user = "SYSTEM", const std::string& password = "manager");
  void OpenSqlServer(const std::string& database = "TESSARON", const std::string& user = "sa",
                     const std::string& password = "sa");

  std::vector<std::string> LogLines() const { return ctx.FLog.Lines(); }
  // The error entries of the run log, in order (a refused row's "Row: " line is left out).
  std::vector<LoggedError> ErrorEntries() const;
};

}  // namespace kestrel
