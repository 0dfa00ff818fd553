/*
 * Builds the SQLite files the benchmarks copy between and runs their steps without a window.
 * MakeSource creates the 10-column table under a chosen name and fills it with deterministic rows
 * through one prepared insert inside a single transaction. MakeEmptyTarget creates the same layout
 * with no rows. Exec and OpenDb turn SQLite failures into runtime_error. NullUi ignores every UI
 * call.
 */
#pragma once
// The benchmarks' 10-column table in a SQLite file, and what they need around it.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "shell/Ui.h"

namespace kestrel::bench {

// The name tBench appears once, so MakeSource can swap it for another table name by replacing its
// first six characters.
constexpr const char* kTableDdl =
    "create table tBench (anId integer, acCode varchar(20), acName varchar(100), anQty numeric(19,6), "
    "anPrice double, adDate timestamp, anFlag smallint, anBig bigint, acNote text, abData blob)";

class NullUi : public Ui {
 public:
  void Repaint(UiPart) override {}
  void PumpMessages() override {}
  void SetBusyCursor(bool) override {}
  void ShowErrorBox(const std::string&) override {}
  void ShellOpen(const std::string&, const std::string&) override {}
  void CloseWindow() override {}
};

inline void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    // err can be null, so a fallback text is used; it is copied before sqlite3_free releases it.
    std::string message = err != nullptr ? err : "unknown error";
    sqlite3_free(err);
    throw std::runtime_error(sql + ": " + message);
  }
}

inline sqlite3* OpenDb(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  return db;
}

// `longNotes`: every 20th note is a 10 KB text. `table`: the table's name in place of tBench.
inline void MakeSource(const std::string& path, int rows, bool longNotes = false,
                       const std::string& table = "tBench") {
  sqlite3* db = OpenDb(path);
  std::string ddl = kTableDdl;
  ddl.replace(ddl.find("tBench"), 6, table);
  Exec(db, ddl);
  // Wrapping every insert in one transaction avoids a commit per row.
  Exec(db, "begin");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, ("insert into " + table + " values (?,?,?,?,?,?,?,?,?,?)").c_str(), -1, &st,
                     nullptr);
  const std::string blob(64, '\x5a');
  for (int i = 1; i <= rows; ++i) {
    const std::string code = "C" + std::to_string(i);
    const std::string name = "Article number " + std::to_string(i) + " of the benchmark table";
    // Always six decimals, matching numeric(19,6): i=7 gives "7" + "." + "00007" = "7.00007".
    const std::string qty = std::to_string(i % 100000) + "." + std::to_string(100000 + i % 999999).substr(1);
    char date[32];
    // For i=61 this gives "2024-02-06 13:01:01".
    std::snprintf(date, sizeof date, "2024-%02d-%02d %02d:%02d:%02d", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                  (i / 60) % 60);
    // Every tenth row gets an empty note, which is bound as NULL below.
    std::string note = (i % 10 == 0) ? std::string() : "note " + std::to_string(i);
    // i%20==5 never falls on a multiple of ten, so a long note never replaces a NULL one.
    if (longNotes && i % 20 == 5) note = std::string(10240, static_cast<char>('a' + i % 26));
    sqlite3_bind_int(st, 1, i);
    // SQLITE_TRANSIENT makes SQLite copy the text, because these strings end with the loop body.
    sqlite3_bind_text(st, 2, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, qty.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 5, i * 0.25);
    sqlite3_bind_text(st, 6, date, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 7, i % 2);
    sqlite3_bind_int64(st, 8, int64_t{i} * 1000003);
    if (note.empty()) {
      sqlite3_bind_null(st, 9);
    } else {
      sqlite3_bind_text(st, 9, note.c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_bind_blob(st, 10, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    // The reset lets the same statement run again with the next row's bindings.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(db, "commit");
  sqlite3_close(db);
}

inline void MakeEmptyTarget(const std::string& path) {
  sqlite3* db = OpenDb(path);
  Exec(db, kTableDdl);
  sqlite3_close(db);
}

}  // namespace kestrel::bench
