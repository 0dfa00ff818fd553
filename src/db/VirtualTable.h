#pragma once
// vtMetaData, vtRI: in-memory tables.

#include <memory>
#include <string>
#include <vector>

#include "db/DataSet.h"

namespace kestrel {

class VirtualTable : public DataSet {
 public:
  // keepRowsOnClose: false drops the rows at Close (vtMetaData); true keeps them for the life
  // of the object (vtRI).
  explicit VirtualTable(bool keepRowsOnClose = false);
  ~VirtualTable() override;

  // Design-time field definitions; used when the table opens without loaded definitions.
  void AddFieldDef(const std::string& name, FieldType type, int size = 0);

  void Open() override;
  void Close() override;
  DataSetState State() const override;
  int RecordCount() override;
  bool Eof() const override;
  void First();
  void Next() override;
  int RecNo() const override;
  const Variant& CurrentValue(int index) const override;
  void SetCurrentValue(int index, const Variant& v) override;

  // Column names separated by ";": rows are visited in ascending order of those columns
  // (texts byte by byte, numbers numerically, NULL first), stable for equal keys; the cursor
  // stands on the first row afterwards. "" restores the stored order.
  void SetIndexFieldNames(const std::string& names);
  const std::string& IndexFieldNames() const;

  // Appends a new row (string fields longer than their size, in characters, are cut on Post);
  // Post stores it where the index order puts it and leaves the cursor on it; Cancel drops it.
  // Next, First and a new Append post a pending row first.
  void Append();
  void Post();
  void Cancel();
  // Removes every row, open or closed; the field definitions and index field names stay.
  void EmptyTable();

  // Replaces definitions and rows by the open data set's columns and all its rows, in its order
  // (a forward-only query gives the rows from its current one on, so copy it right after Open).
  void CopyFrom(DataSet& source);
  // Snapshot files (".vtd", see SnapshotFile.h). Save writes whole or not at all. Load replaces
  // definitions and rows; it throws std::runtime_error naming the file and the reason for a
  // missing, truncated or malformed file, and then loads nothing. An open table stands on its
  // first row afterwards; index field names that the new columns lack are cleared.
  void SaveToFile(const std::string& path) const;
  void LoadFromFile(const std::string& path);

  const std::vector<ColumnInfo>& Columns() const;

 private:
  void Replace(std::vector<ColumnInfo> columns, std::vector<Row> rows);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrel
