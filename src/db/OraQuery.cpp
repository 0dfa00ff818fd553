#include "db/OraQuery.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "base/TextUtil.h"
#include "db/OraSession.h"
#include "db/SqlText.h"

namespace kestrel {

namespace {
const Variant kNullValue;

// What a row of values weighs in an array: its texts and bytes, and a little for each value.
size_t RowBytes(const Row& row) {
  size_t bytes = 0;
  for (const Variant& v : row) {
    bytes += 16;
    if (v.kind() == Variant::Kind::Text) bytes += v.text().size();
    if (v.kind() == Variant::Kind::Bytes) bytes += v.bytes().data.size();
    if (v.kind() == Variant::Kind::Decimal) bytes += v.decimal().text.size();
  }
  return bytes;
}
}  // namespace

struct OraQuery::Impl {
  explicit Impl(OraSession& s) : session(s) {}

  OraSession& session;
  std::string sql;
  std::vector<Variant> params;
  DataSetState state = DataSetState::Inactive;

  std::unique_ptr<Statement> select;
  std::unique_ptr<ResultSet> result;
  std::vector<ColumnInfo> columns;
  std::vector<Row> rows;  // fetched so far
  bool fetchedAll = false;
  size_t cur = 0;
  bool eof = true;

  std::string table;  // the table that posts write to, from the query text
  Row pending;        // the row being inserted or edited
  std::vector<bool> modified;
  int rowIdIndex = -1;

  // Prepared insert and update statements by text; one per column set, so a long run of posts
  // prepares once.
  std::map<std::string, std::unique_ptr<Statement>> writers;

  // New rows kept back for one array execute: the insert text, the result's column of each of
  // its markers, and the rows' values in marker order.
  struct Batch {
    std::string text;
    std::vector<size_t> cols;
    std::vector<Row> rows;
    std::vector<uint64_t> tags;  // RowTag of each row
    size_t bytes = 0;
  } batch;

  // The row whose post failed, while OnPostError runs: its columns and values in marker order.
  const std::vector<size_t>* errorCols = nullptr;
  const Row* errorRow = nullptr;

  bool FetchOne() {
    if (fetchedAll || !result) return false;
    Row row;
    if (!result->Next(row)) {
      fetchedAll = true;
      result.reset();
      select.reset();
      return false;
    }
    rows.push_back(std::move(row));
    return true;
  }

  void FetchAll() {
    while (FetchOne()) {
    }
  }

  void Run() {
    rows.clear();
    fetchedAll = false;
    result.reset();
    select = session.Conn().Prepare(sql);
    result = select->Query(params);
    columns = result->Columns();
    table = TableOfQuery(sql);
    rowIdIndex = -1;
    for (size_t i = 0; i < columns.size(); ++i)
      if (SameTextAscii(columns[i].name, "ROWID")) rowIdIndex = static_cast<int>(i);
    FetchOne();
    cur = 0;
    eof = rows.empty();
  }

  void Drop() {
    batch = Batch();
    result.reset();
    select.reset();
    writers.clear();
    rows.clear();
    pending.clear();
    modified.clear();
    state = DataSetState::Inactive;
  }

  // An insert learns its target columns' types (`insertCols`) when it is prepared. `caller`: the
  // query, whose own kept rows must not be flushed by its own prepare.
  Statement& Writer(const std::string& text, const std::vector<size_t>* insertCols, const void* caller) {
    auto it = writers.find(text);
    if (it == writers.end()) {
      std::unique_ptr<Statement> statement = session.Conn(caller).Prepare(text);
      if (insertCols) {
        std::vector<ColumnInfo> types;
        for (size_t c : *insertCols) types.push_back(columns[c]);
        statement->SetParamTypes(types);
      }
      it = writers.emplace(text, std::move(statement)).first;
    }
    return *it->second;
  }
};

OraQuery::OraQuery(OraSession& session) : impl_(std::make_unique<Impl>(session)) {
  // The session flushes before it closes; what is still kept then (on its destruction) would
  // only be rolled back with it, so it is dropped without events.
  session.AddCloseListener(this, [this] {
    impl_->batch = Impl::Batch();
    Close();
  });
  session.AddFlushListener(this, [this] { FlushPosts(); });
}

OraQuery::~OraQuery() {
  impl_->session.RemoveCloseListener(this);
  impl_->session.RemoveFlushListener(this);
}

void OraQuery::SetSQL(const std::string& text) {
  Close();
  impl_->sql = text;
  impl_->params.clear();
}

void OraQuery::SetParams(std::vector<Variant> params) {
  Close();
  impl_->params = std::move(params);
}

const std::string& OraQuery::SQL() const {
  return impl_->sql;
}

void OraQuery::Open() {
  if (Active()) return;
  try {
    impl_->Run();
  } catch (...) {
    impl_->Drop();
    throw;
  }
  SetFieldInfos(impl_->columns);
  impl_->state = DataSetState::Browse;
  if (AfterOpen) AfterOpen(*this);
}

void OraQuery::Close() {
  if (!Active()) return;
  impl_->session.FlushPending();
  impl_->Drop();
  ClearFields();
}

void OraQuery::Refresh() {
  if (!Active()) return Open();
  if (impl_->state != DataSetState::Browse) Cancel();
  impl_->session.FlushPending();
  // Fields stay (with their display formats): the text, and so the columns, are the same.
  try {
    impl_->Run();
  } catch (...) {
    Close();
    throw;
  }
}

DataSetState OraQuery::State() const {
  return impl_->state;
}

int OraQuery::RecordCount() {
  if (!Active()) return 0;
  impl_->FetchAll();
  return static_cast<int>(impl_->rows.size());
}

bool OraQuery::Eof() const {
  return !Active() || impl_->eof;
}

void OraQuery::Next() {
  if (!Active()) return;
  CheckBrowseMode();
  if (impl_->cur + 1 < impl_->rows.size() || impl_->FetchOne())
    ++impl_->cur;
  else
    impl_->eof = true;
}

void OraQuery::First() {
  if (!Active()) return;
  CheckBrowseMode();
  impl_->cur = 0;
  impl_->eof = impl_->rows.empty();
}

int OraQuery::RecNo() const {
  if (!Active() || impl_->rows.empty() || impl_->state == DataSetState::Insert) return 0;
  return static_cast<int>(impl_->cur) + 1;
}

const Variant& OraQuery::CurrentValue(int index) const {
  const Impl& d = *impl_;
  size_t i = static_cast<size_t>(index);
  if (d.state == DataSetState::Insert || d.state == DataSetState::Edit)
    return i < d.pending.size() ? d.pending[i] : kNullValue;
  if (d.state == DataSetState::Browse && d.cur < d.rows.size() && i < d.rows[d.cur].size())
    return d.rows[d.cur][i];
  return kNullValue;
}

void OraQuery::SetCurrentValue(int index, const Variant& v) {
  Impl& d = *impl_;
  if (d.state != DataSetState::Insert && d.state != DataSetState::Edit)
    throw std::runtime_error("Dataset not in edit or insert mode");
  size_t i = static_cast<size_t>(index);
  if (i >= d.pending.size()) throw std::out_of_range("Field index out of range");
  d.pending[i] = v;
  d.modified[i] = true;
}

namespace {
void CheckWritable(const OraQuery& q) {
  if (q.ReadOnly) throw std::runtime_error("Cannot modify a read-only dataset");
  if (!q.Active()) throw std::runtime_error("Cannot perform this operation on a closed dataset");
}
}  // namespace

void OraQuery::Insert() {
  CheckWritable(*this);
  Impl& d = *impl_;
  CheckBrowseMode();
  d.pending.assign(d.columns.size(), Variant());
  d.modified.assign(d.columns.size(), false);
  d.state = DataSetState::Insert;
}

void OraQuery::Append() {
  Insert();
}

// A changed pending row is posted; an unchanged one is dropped.
void OraQuery::CheckBrowseMode() {
  Impl& d = *impl_;
  if (d.state != DataSetState::Insert && d.state != DataSetState::Edit) return;
  bool changed = false;
  for (bool m : d.modified) changed = changed || m;
  if (changed)
    Post();
  else
    Cancel();
}

void OraQuery::Edit() {
  CheckWritable(*this);
  Impl& d = *impl_;
  if (d.state == DataSetState::Edit) return;
  CheckBrowseMode();
  d.session.FlushPending();
  if (d.cur >= d.rows.size()) throw std::runtime_error("Cannot edit: the query has no current row");
  if (d.rowIdIndex < 0) throw std::runtime_error("Cannot edit: the query has no ROWID column");
  d.pending = d.rows[d.cur];
  d.modified.assign(d.columns.size(), false);
  d.state = DataSetState::Edit;
}

void OraQuery::Post() {
  Impl& d = *impl_;
  if (d.state != DataSetState::Insert && d.state != DataSetState::Edit)
    throw std::runtime_error("Dataset not in edit or insert mode");
  const bool inserting = d.state == DataSetState::Insert;
  const std::string& table = d.table;
  if (table.empty()) throw std::runtime_error("Cannot post: the query text names no table");

  Connection& conn = d.session.Conn(this);
  std::vector<size_t> cols;
  for (size_t i = 0; i < d.columns.size(); ++i)
    if (d.modified[i] && static_cast<int>(i) != d.rowIdIndex) cols.push_back(i);

  std::string text;
  std::vector<Variant> params;
  if (inserting) {
    // A row with nothing set still goes in, all NULL.
    if (cols.empty())
      for (size_t i = 0; i < d.columns.size(); ++i)
        if (static_cast<int>(i) != d.rowIdIndex) cols.push_back(i);
    std::stable_partition(cols.begin(), cols.end(), [&d](size_t i) { return !IsLongColumn(d.columns[i]); });
    // A row kept for an array leaves insert mode at once, so its values can move.
    const bool arrays = ArrayPosting && BatchRows > 0 && d.session.InTransaction();
    std::string names, markers;
    for (size_t k = 0; k < cols.size(); ++k) {
      if (k > 0) names += ",", markers += ",";
      names += d.columns[cols[k]].name;
      markers += conn.ParamMarker(static_cast<int>(k));
      params.push_back(arrays ? std::move(d.pending[cols[k]]) : d.pending[cols[k]]);
    }
    text = "insert into " + table + " (" + names + ") values (" + markers + ")";
    if (arrays) {
      KeepForArray(std::move(text), std::move(cols), std::move(params));
      return;
    }
  } else {
    if (cols.empty()) {
      Cancel();
      return;
    }
    std::string sets;
    for (size_t k = 0; k < cols.size(); ++k) {
      if (k > 0) sets += ",";
      sets += d.columns[cols[k]].name + " = " + conn.ParamMarker(static_cast<int>(k));
      params.push_back(d.pending[cols[k]]);
    }
    params.push_back(d.rows[d.cur][static_cast<size_t>(d.rowIdIndex)]);
    text = "update " + table + " set " + sets +
           " where rowid = " + conn.ParamMarker(static_cast<int>(cols.size()));
  }

  try {
    d.Writer(text, inserting ? &cols : nullptr, this).Execute(params);
  } catch (const DatabaseError& e) {
    DataAction action = DataAction::Fail;
    ReportPostError(e, cols, params, action);
    if (inserting && OnRowRefused) OnRowRefused(RowTag);
    if (action == DataAction::Abort) throw EAbort();
    throw;
  }

  // A posted new row is not kept in the result (Refresh reads it back), so appending millions
  // of rows keeps memory flat.
  if (!inserting) d.rows[d.cur] = d.pending;
  d.pending.clear();
  d.modified.clear();
  d.state = DataSetState::Browse;
}

void OraQuery::KeepForArray(std::string text, std::vector<size_t> cols, Row params) {
  Impl& d = *impl_;
  Impl::Batch& b = d.batch;
  const size_t bytes = RowBytes(params);
  if (!b.rows.empty() && (b.text != text || b.bytes + bytes > BatchBytes)) FlushPosts();
  d.pending.clear();
  d.modified.clear();
  d.state = DataSetState::Browse;
  b.text = std::move(text);
  b.cols = std::move(cols);
  b.rows.push_back(std::move(params));
  b.tags.push_back(RowTag);
  b.bytes += bytes;
  if (b.rows.size() >= BatchRows || b.bytes >= BatchBytes) FlushPosts();
}

void OraQuery::FlushPosts() {
  Impl& d = *impl_;
  if (d.batch.rows.empty()) return;
  Impl::Batch b = std::move(d.batch);
  d.batch = Impl::Batch();
  std::vector<std::optional<DatabaseError>> results;
  std::optional<DatabaseError> whole;
  try {
    results = d.Writer(b.text, &b.cols, this).ExecuteBatch(b.rows);
  } catch (const DatabaseError& e) {
    whole = e;
  } catch (const std::exception& e) {
    whole = DatabaseError(e.what());
  }
  // The rows are accounted for here; nothing is thrown into the unrelated call that sent them.
  if (whole && OnArrayError) {
    // Some of the rows may have gone in: guessing either way would be false.
    OnArrayError(*this, *whole, b.rows.size());
    return;
  }
  if (whole) results.assign(b.rows.size(), *whole);
  for (size_t i = 0; i < results.size() && i < b.rows.size(); ++i) {
    if (!results[i]) continue;
    DataAction action = DataAction::Abort;
    ReportPostError(*results[i], b.cols, b.rows[i], action);
    if (OnRowRefused && i < b.tags.size()) OnRowRefused(b.tags[i]);
  }
}

const Variant* OraQuery::PostErrorValue(const std::string& column) const {
  const Impl& d = *impl_;
  if (d.errorCols == nullptr || d.errorRow == nullptr) return nullptr;
  for (size_t k = 0; k < d.errorCols->size() && k < d.errorRow->size(); ++k) {
    const size_t c = (*d.errorCols)[k];
    if (c < d.columns.size() && SameTextAscii(d.columns[c].name, column)) return &(*d.errorRow)[k];
  }
  return nullptr;
}

// A value the driver could not bind is named by its table and column.
void OraQuery::ReportPostError(const DatabaseError& error, const std::vector<size_t>& columns,
                               const Row& values, DataAction& action) {
  Impl& d = *impl_;
  d.errorCols = &columns;
  d.errorRow = &values;
  struct Clear {
    Impl& d;
    ~Clear() { d.errorCols = nullptr, d.errorRow = nullptr; }
  } clear{d};
  const int param = error.ParamIndex();
  if (param >= 0 && static_cast<size_t>(param) < columns.size() && columns[param] < d.columns.size()) {
    const DatabaseError named(ColumnErrorMessage(d.table, d.columns[columns[param]].name, error.what()),
                              error.NativeCode(), error.SqlState());
    if (OnPostError) OnPostError(*this, named, action);
    return;
  }
  if (OnPostError) OnPostError(*this, error, action);
}

void OraQuery::Cancel() {
  Impl& d = *impl_;
  if (d.state != DataSetState::Insert && d.state != DataSetState::Edit) return;
  d.pending.clear();
  d.modified.clear();
  d.state = DataSetState::Browse;
}

}  // namespace kestrel
