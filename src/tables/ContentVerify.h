#pragma once
// The content verification of one table of Copy Rows: every copied value held against its source
// value under the canonical form of ContentCanonical.h.
//
// While Copy Rows reads the source, each row goes into an order-independent digest
// (ContentDigest.h); a row that does not reach Oracle is taken out again. After the table's commit
// one read of the Oracle table (fetched in arrays) makes the same digest: equal digests end the
// check. When they differ, the rows that differ are found by primary key (from
// "MigrateTableIndexes.vtd"), reading both sides again bucket by bucket of key hashes so memory
// stays bounded, and the first ten are named in the run log; a table without a primary key gets
// the number of differing rows only.
//
//   ContentCheck check(table, ctx.msqQuery, ctx.orasqQuery);   // both open
//   ctx.orasqQuery.RowTag = check.AddSourceRow(ctx.msqQuery);   // for every source row
//   check.Refused(tag);                                         // a row that did not go in
//   ... commit, count check ...
//   check.Verify(session, outlet, keys, account);   // or check.Verify(ctx, account)

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tables/ContentCanonical.h"
#include "tables/ContentDigest.h"

namespace kestrel {

class Context;
class CopyOutlet;
class DataSet;
class RowKeys;
struct CopyRange;
struct CopySession;
struct TableAccount;

class ContentCheck {
 public:
  // The compared columns: every source column with an Oracle column of the same name (letter case
  // ignored), in the source's order, each with the rule of its Oracle column. `source` and
  // `target` are Copy Rows' open queries of `table`.
  ContentCheck(const std::string& table, const DataSet& source, const DataSet& target);
  // A table whose rows are generated (tRX_SysNo): the generated column alone is compared, with
  // the numbers given to AddGeneratedRow.
  ContentCheck(const std::string& table, const DataSet& target, const std::string& generatedColumn);

  // Adds the source's current row to the digest and returns its hash.
  uint64_t AddSourceRow(const DataSet& source);
  // Adds the generated row holding `number` and returns its hash.
  uint64_t AddGeneratedRow(int64_t number);
  // A row (by its hash) that did not reach Oracle: it is left out of the comparison.
  void Refused(uint64_t rowHash);
  // Another part of the same table, checked by its own ContentCheck: its rows that should be in
  // Oracle, and the rows it took out.
  void Merge(const ContentCheck& part);

  // After the table's commit: compares Oracle's content with the source's and sets the account's
  // content and rowsDiffering. Both sides are read again on `s` (its SQL Server connection and its
  // Oracle session; s.stop is looked at), differing rows are named by the primary key that `keys`
  // gives the table. Differences are error entries (the Oracle query, then the message), each
  // written whole through `out`, and clear FScriptOK. A read that fails is one error entry, sets
  // verifyError and leaves the table not verified. A stop request leaves as RunStopped.
  void Verify(CopySession& s, CopyOutlet& out, const RowKeys& keys, TableAccount& account);
  // The same on the step's own session: ctx's connections, run log and index snapshot.
  void Verify(Context& ctx, TableAccount& account);

  // The source rows the copy read were those of `range` alone (a sample): a second read of the
  // source, to name differing rows, reads the same.
  void ReadSourceAs(const CopyRange& range);
  // Hears every difference that is named in the run log (at most ten): "Table T, key (...): column
  // C is <Oracle's value> in Oracle, <the source's> in SQL Server", or a row missing on one side.
  std::function<void(const std::string& message)> OnDifference;

  // Rows of both sides held in memory at once while differing rows are looked for; beyond it they
  // are compared bucket by bucket of their keys' hashes, in further reads of both sides.
  void SetRowsHeldAtOnce(int64_t rows) { rowsHeldAtOnce_ = rows; }

  // The query that reads the compared columns from Oracle: "select A,B from <table>".
  const std::string& OracleQuery() const { return oracleQuery_; }

 private:
  struct Column {
    std::string sourceName;
    std::string oracleName;
    int sourceIndex = -1;
    CanonicalRule rule;
  };
  using Values = std::vector<std::optional<std::string>>;
  class Differences;

  void Canonicalize(const std::vector<const Variant*>& sourceValues, Values& out) const;
  void FromOracle(const Row& row, Values& out) const;
  std::vector<size_t> KeyColumns(const RowKeys& keys) const;
  template <class Sink>
  void ReadSource(CopySession& s, Sink&& sink) const;
  template <class Sink>
  void ReadOracle(CopySession& s, Sink&& sink) const;
  void FindDifferences(CopySession& s, CopyOutlet& out, const RowKeys& keys, TableAccount& account,
                       int64_t oracleRows) const;

  std::string table_;
  std::vector<Column> columns_;
  bool generated_ = false;
  std::string oracleQuery_;
  std::string sourceWhere_;  // ReadSourceAs
  std::vector<Variant> sourceParams_;
  int64_t sourceFirstRows_ = 0;
  ContentDigest expected_;
  int64_t rowsHeldAtOnce_ = 200000;
  std::unordered_map<uint64_t, int64_t> refused_;  // row hash -> rows refused with it
  std::vector<const Variant*> scratchSource_;
  Values scratch_;
};

}  // namespace kestrel
