#pragma once
// Fields and the data-set interface shared by the queries and the in-memory tables.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/Driver.h"

namespace kestrel {

class DataSet;

// One column of a data set, seen at the data set's current row. A Field is owned by its data set
// and stays valid while the data set stays open.
class Field {
 public:
  Field(DataSet& owner, int index, ColumnInfo info) : owner_(&owner), index_(index), info_(std::move(info)) {}

  const std::string& FieldName() const { return info_.name; }
  FieldType DataType() const { return info_.type; }
  const ColumnInfo& Info() const { return info_; }
  int Index() const { return index_; }

  bool IsNull() const { return AsVariant().IsNull(); }
  const Variant& AsVariant() const;
  std::string AsString() const { return AsVariant().AsString(); }
  // Throws std::invalid_argument / std::out_of_range (with the field's name) when the value is no integer.
  int64_t AsInteger() const;

  // Writing requires the data set to be in insert or edit mode (or, for an in-memory table,
  // appending); otherwise throws std::runtime_error.
  void SetAsVariant(const Variant& v);
  void SetAsString(const std::string& v) { SetAsVariant(Variant(v)); }
  void SetAsInteger(int64_t v) { SetAsVariant(Variant(v)); }

  // Display format of numbers, e.g. "#,##0.00" (thousands separated, two decimals). Empty: none.
  void SetDisplayFormat(std::string format) { displayFormat_ = std::move(format); }
  const std::string& DisplayFormat() const { return displayFormat_; }
  // The value as shown: formatted by DisplayFormat when set, else AsString().
  std::string DisplayText() const;

 private:
  DataSet* owner_;
  int index_;
  ColumnInfo info_;
  std::string displayFormat_;
};

enum class DataSetState { Inactive, Browse, Insert, Edit };

// Operations common to queries and in-memory tables.
class DataSet {
 public:
  virtual ~DataSet() = default;

  virtual void Open() = 0;
  virtual void Close() = 0;
  bool Active() const { return State() != DataSetState::Inactive; }
  virtual DataSetState State() const = 0;

  // Rows of the open result. For a forward-only source this may cost one extra count query.
  virtual int RecordCount() = 0;
  virtual bool Eof() const = 0;
  virtual void Next() = 0;
  // 1-based number of the current row in visiting order; 0 when there is none.
  virtual int RecNo() const = 0;

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  Field& Fields(int index);
  // Case-insensitive (ASCII) lookup. FieldByName throws std::runtime_error
  // "Field '<name>' not found" (followed by " in " + Origin when set) when missing; FindField
  // returns nullptr.
  Field& FieldByName(const std::string& name);
  Field* FindField(const std::string& name);
  // Where the rows came from, for messages ("snapshot file \"...\""); "" when it goes without saying.
  std::string Origin;

  // The value of column `index` at the current row (NULL when there is no current row).
  virtual const Variant& CurrentValue(int index) const = 0;
  // Stores a value into the row being inserted or edited.
  virtual void SetCurrentValue(int index, const Variant& v) = 0;

 protected:
  // Replaces the field list (called by implementations when a result is opened).
  void SetFieldInfos(const std::vector<ColumnInfo>& columns);
  void ClearFields() { fields_.clear(); }
  std::vector<std::unique_ptr<Field>> fields_;
};

}  // namespace kestrel
