#pragma once
// orasqQuery, orasqTablespace: queries on orasORA. A result of the form
// "select T.*,T.RowID from <table> T" is updatable: Post writes an insert of the columns set,
// or an update (of the columns changed) of the row found by its ROWID:
//   "insert into <table> (A,B) values (<m0>,<m1>)"
//   "update <table> set A = <m0>,B = <m1> where rowid = <m2>"
// where <table> is the name after the query's first FROM, the column names are the result's, the
// ROWID column is the one named "ROWID" (any letter case) and <mN> is Connection::ParamMarker(N).
// Rows are fetched as they are visited; a posted new row is not added to the open result.
// Insert columns come in the result's order, long ones (memo, BLOB) after all others, as Oracle
// requires of long binds.
//
// Array posting (ArrayPosting, used by Copy Rows): while the session has a transaction open,
// posted new rows are kept back and sent in arrays (Statement::ExecuteBatch) of at most BatchRows
// rows and about BatchBytes bytes of values. Kept rows are sent before anything else happens on
// the session (see OraSession::AddFlushListener), before an edit, when the query closes and when
// the set of columns changes. A refused row goes to OnPostError when its array is sent, with the
// error the single post would have had; no exception leaves the call that sent it, whatever
// OnPostError answers.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/DataSet.h"

namespace kestrel {

class OraSession;

enum class DataAction { Fail, Abort };

class OraQuery : public DataSet {
 public:
  explicit OraQuery(OraSession& session);
  ~OraQuery() override;

  // Assigning a text closes an open query.
  void SetSQL(const std::string& text);
  const std::string& SQL() const;
  // Values of the text's parameter markers (Connection::ParamMarker), in order; bound at each
  // Open and Refresh. SetSQL clears them.
  void SetParams(std::vector<Variant> params);

  bool ReadOnly = false;
  // Off: posted changes wait for the session's commit when a transaction is open; in the
  // session's autocommit mode every statement commits at once either way.
  bool AutoCommit = false;
  // Off: every post is one execute. BatchRows 0 keeps it so even when on (the one-row path, for
  // comparisons).
  bool ArrayPosting = false;
  size_t BatchRows = 1000;
  size_t BatchBytes = 4 << 20;

  void Open() override;  // fires AfterOpen
  void Close() override;
  void Refresh();  // runs the open query again, keeping the fields (and display formats)
  DataSetState State() const override;
  int RecordCount() override;
  bool Eof() const override;
  void Next() override;
  void First();
  int RecNo() const override;
  const Variant& CurrentValue(int index) const override;
  void SetCurrentValue(int index, const Variant& v) override;

  // Editing. Insert and Append start a new row (a pending changed row is posted first, an
  // unchanged one dropped; Next and First do the same); Edit edits the current row (needs a
  // ROWID column). Post writes it (a new row with nothing set goes in all NULL; an edit with
  // nothing changed writes nothing); on a DatabaseError, OnPostError decides:
  // DataAction::Abort throws EAbort (the row stays pending until Cancel), Fail rethrows.
  // ReadOnly queries throw std::runtime_error from Insert, Append and Edit.
  void Insert();
  void Append();
  void Edit();
  void Post();
  void Cancel();
  // Sends the rows kept back for an array now.
  void FlushPosts();

  std::function<void(DataSet& dataSet, const DatabaseError& error, DataAction& action)> OnPostError;
  // A number the caller gives the new row it posts next (Copy Rows: the row's content hash); a
  // row that does not go in is named by it to OnRowRefused, after OnPostError, also when it was
  // refused in an array sent later.
  uint64_t RowTag = 0;
  std::function<void(uint64_t rowTag)> OnRowRefused;
  // An array that failed as a whole, its driver unable to tell which of its `rows` went in (a
  // savepoint that could not be released, the server's error count unreadable). Unset: each row
  // goes to OnPostError with that error.
  std::function<void(DataSet& dataSet, const DatabaseError& error, size_t rows)> OnArrayError;
  // During OnPostError: the value the failed row gave `column` (letter case ignored); nullptr when
  // the row did not set it, or outside OnPostError.
  const Variant* PostErrorValue(const std::string& column) const;
  std::function<void(DataSet& dataSet)> AfterOpen;

 private:
  void CheckBrowseMode();
  void KeepForArray(std::string text, std::vector<size_t> cols, std::vector<Variant> params);
  void ReportPostError(const DatabaseError& error, const std::vector<size_t>& columns, const Row& values,
                       DataAction& action);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrel
