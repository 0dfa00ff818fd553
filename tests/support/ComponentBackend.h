#pragma once
// The component suite (tests/support/suites/ComponentSuite.cpp) runs the components of
// src/db on any driver. test_db runs it on FakeServer; to run it on another driver:
//
//   # CMakeLists.txt of the test folder
//   target_sources(test_<folder> PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/suites/ComponentSuite.cpp)
//
//   // a .cpp of that folder
//   class MyBackend : public ComponentBackend { ... Driver& driver() override; ... };
//   INSTANTIATE_TEST_SUITE_P(Odbc, ComponentSuite,
//       testing::Values(BackendParam{"SqliteOdbc", [] { return std::make_unique<MyBackend>(); }}),
//       [](const auto& info) { return info.param.name; });
//
// The suite's set-up SQL is plain SQL that SQLite takes (create table, insert); it checks results
// by reading rows back, never by the statement texts (those are FakeServer tests).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/Driver.h"
#include "db/MSConnection.h"
#include "db/OraSession.h"

namespace kestrel {

// Values as text, NULL as "NULL": drivers differ in how they type a value such as a count.
inline std::vector<std::vector<std::string>> RowsAsText(const std::vector<Row>& rows) {
  std::vector<std::vector<std::string>> out;
  for (const Row& r : rows) {
    std::vector<std::string> line;
    for (const Variant& v : r) line.push_back(v.IsNull() ? "NULL" : v.AsString());
    out.push_back(line);
  }
  return out;
}

class ComponentBackend {
 public:
  virtual ~ComponentBackend() = default;
  // The driver under test; every connection it opens with Params() sees the same database.
  virtual Driver& driver() = 0;
  virtual ConnectParams Params() const { return {}; }

  // Set-up and checks through a connection of their own.
  void Setup(const std::string& sql);
  std::vector<Row> Rows(const std::string& query);
  // Closes the set-up connection (before the driver goes away).
  void Release() { own_.reset(); }

 private:
  Connection& Own();
  std::unique_ptr<Connection> own_;
};

struct BackendParam {
  std::string name;
  std::function<std::unique_ptr<ComponentBackend>()> make;
};

// The suite's fixture: `session` and `ms` open on the backend's driver, table tItem
// (acName varchar(30), anQty integer not null, acCode char(4)) holding ('bolt  ', 5, 'B1  ') and
// ('nut', 7, 'N1  ').
class ComponentSuite : public testing::TestWithParam<BackendParam> {
 protected:
  void SetUp() override {
    backend = GetParam().make();
    ConnectParams p = backend->Params();
    session.SetDriver(&backend->driver());
    session.Server = p.server;
    session.Username = p.username;
    session.Password = p.password;
    ms.SetDriver(&backend->driver());
    ms.Server = p.server;
    ms.Database = p.database;
    ms.Username = p.username;
    ms.Password = p.password;
    backend->Setup("create table tItem (acName varchar(30), anQty integer not null, acCode char(4))");
    backend->Setup("insert into tItem (acName, anQty, acCode) values ('bolt  ', 5, 'B1  ')");
    backend->Setup("insert into tItem (acName, anQty, acCode) values ('nut', 7, 'N1  ')");
    session.Open();
    ms.Open();
  }
  void TearDown() override {
    session.Close();
    ms.Close();
    backend->Release();
  }
  // tItem as texts ("NULL" for NULL), by anQty.
  std::vector<std::vector<std::string>> Items();

  std::unique_ptr<ComponentBackend> backend;
  OraSession session;
  MSConnection ms;
};

}  // namespace kestrel
