#pragma once
// orasqQuery, orasqTablespace: queries on orasORA. A result of the form
// "select T.*,T.RowID from <table> T" is updatable: Post writes an insert of the columns set,
// or an update (of the columns changed) of the row found by its ROWID.

#include <functional>
#include <memory>
#include <string>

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

  bool ReadOnly = false;
  bool AutoCommit = false;  // off: posted changes wait for the session's commit

  void Open() override;  // fires AfterOpen
  void Close() override;
  void Refresh();        // runs the open query again
  DataSetState State() const override;
  int RecordCount() override;
  bool Eof() const override;
  void Next() override;
  void First();
  int RecNo() const override;
  const Variant& CurrentValue(int index) const override;
  void SetCurrentValue(int index, const Variant& v) override;

  // Editing. Insert and Append start a new row (Append posts a pending changed new row first);
  // Edit edits the current row. Post writes it; on a DatabaseError, OnPostError decides:
  // DataAction::Abort throws EAbort (the row stays pending until Cancel), Fail rethrows.
  void Insert();
  void Append();
  void Edit();
  void Post();
  void Cancel();

  std::function<void(DataSet& dataSet, const DatabaseError& error, DataAction& action)> OnPostError;
  std::function<void(DataSet& dataSet)> AfterOpen;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrel
