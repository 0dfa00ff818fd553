/*
 * Keeps an in-memory table as a vector of stored rows plus a separate visiting order of row
 * indexes, so sorting by the index field names never moves the rows themselves. Open takes the
 * design-time definitions when no loaded or copied columns exist, builds the order and puts the
 * cursor on its first entry. Append fills a pending row that Post cuts to size and inserts into
 * the order at its sorted place. CopyFrom and LoadFromFile both end in Replace, which swaps
 * columns and rows and rebuilds the order only while the table is open. First, Next, Append and
 * SetIndexFieldNames post a pending row before they act.
 */
#include "db/VirtualTable.h"

#include <algorithm>
#include <stdexcept>

#include "base/TextUtil.h"
#include "db/MSConnection.h"
#include "db/OraQuery.h"
#include "db/SnapshotFile.h"
#include "db/ValueOrder.h"

namespace kestrel {

namespace {
// Returned by reference from CurrentValue when there is nothing to show, so it has to outlive
// every call.
const Variant kNullValue;

// The first `size` characters of a UTF-8 text (a cut never splits a character).
std::string CutToChars(const std::string& s, int size) {
  // A negative size counts as zero and gives an empty text.
  return s.substr(0, Utf8Prefix(s, static_cast<size_t>(std::max(size, 0))));
}
}  // namespace

// Reorder rebuilds `order` as a permutation of the indexes of `rows`, and Post keeps it one by
// inserting the new index; `cur` indexes `order`, not `rows`.
struct VirtualTable::Impl {
  bool keepRows;
  DataSetState state = DataSetState::Inactive;
  std::vector<ColumnInfo> defs;     // design-time definitions
  std::vector<ColumnInfo> columns;  // current definitions (loaded, copied or the design-time ones)
  std::vector<Row> rows;            // stored order
  std::string indexFieldNames;
  std::vector<size_t> order;  // visiting order: indexes into rows
  size_t cur = 0;             // position in `order`
  bool eof = true;
  // The row being appended, one value per current column; it only has meaning in Insert state.
  Row pending;

  // Splits indexFieldNames at ';', trims each part and finds it among the current columns with an
  // ASCII case-insensitive match; empty parts are skipped. Example: "Name ; ID" over columns {ID,
  // Name} gives {1, 0}. An unknown name throws std::runtime_error, which SetIndexFieldNames and
  // Replace rely on.
  std::vector<size_t> KeyColumns() const {
    std::vector<size_t> keys;
    std::string names = indexFieldNames;
    size_t start = 0;
    // The <= makes the part after the last ';', or an empty string as a whole, read once.
    while (start <= names.size()) {
      size_t semi = names.find(';', start);
      if (semi == std::string::npos) semi = names.size();
      std::string name = Trim(std::string_view(names).substr(start, semi - start));
      start = semi + 1;
      if (name.empty()) continue;
      auto it = std::find_if(columns.begin(), columns.end(),
                             [&](const ColumnInfo& c) { return SameTextAscii(c.name, name); });
      if (it == columns.end()) throw std::runtime_error("Field '" + name + "' not found");
      keys.push_back(static_cast<size_t>(it - columns.begin()));
    }
    return keys;
  }

  // Compares only the key columns, in key order; equal keys give false, the strict weak order that
  // stable_sort and upper_bound need. Each row must have a value at every key index.
  bool Less(const std::vector<size_t>& keys, size_t a, size_t b) const {
    for (size_t k : keys) {
      int c = CompareValues(rows[a][k], rows[b][k]);
      if (c != 0) return c < 0;
    }
    return false;
  }

  // Starts from the stored order 0..n-1 and sorts it stably, so rows with equal keys, and every
  // row when there are no keys, keep their stored order.
  void Reorder() {
    order.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) order[i] = i;
    std::vector<size_t> keys = KeyColumns();
    if (!keys.empty())
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return Less(keys, a, b); });
  }

  // eof is set only for an empty order, so First on a non-empty table lands on a row.
  void First() {
    cur = 0;
    eof = order.empty();
  }
};

VirtualTable::VirtualTable(bool keepRowsOnClose) : impl_(std::make_unique<Impl>()) {
  impl_->keepRows = keepRowsOnClose;
}

VirtualTable::~VirtualTable() = default;

// The current columns follow the definitions only while the table is closed and holds no rows, so
// loaded or copied columns are not replaced by a later definition.
void VirtualTable::AddFieldDef(const std::string& name, FieldType type, int size) {
  ColumnInfo info;
  info.name = name;
  info.type = type;
  info.size = size;
  impl_->defs.push_back(info);
  if (!Active() && impl_->rows.empty()) impl_->columns = impl_->defs;
}

// Rows kept from an earlier Close (keepRows) are reordered under the current index field names.
void VirtualTable::Open() {
  Impl& d = *impl_;
  if (Active()) return;
  if (d.columns.empty()) d.columns = d.defs;
  d.Reorder();
  SetFieldInfos(d.columns);
  d.state = DataSetState::Browse;
  d.First();
}

void VirtualTable::Close() {
  Impl& d = *impl_;
  if (!Active()) return;
  // With keepRows the rows and their order survive; a pending row is dropped unposted either way.
  if (!d.keepRows) {
    d.rows.clear();
    d.order.clear();
  }
  d.pending.clear();
  d.state = DataSetState::Inactive;
  d.eof = true;
  ClearFields();
}

DataSetState VirtualTable::State() const {
  return impl_->state;
}

int VirtualTable::RecordCount() {
  // Counts stored rows; a pending row is not among them until Post.
  return Active() ? static_cast<int>(impl_->rows.size()) : 0;
}

bool VirtualTable::Eof() const {
  return !Active() || impl_->eof;
}

void VirtualTable::First() {
  if (!Active()) return;
  if (impl_->state == DataSetState::Insert) Post();
  impl_->First();
}

void VirtualTable::Next() {
  Impl& d = *impl_;
  if (!Active()) return;
  if (d.state == DataSetState::Insert) Post();
  // At the last row the cursor stays where it is and only eof is set, so CurrentValue still shows
  // that row.
  if (d.cur + 1 < d.order.size())
    ++d.cur;
  else
    d.eof = true;
}

int VirtualTable::RecNo() const {
  const Impl& d = *impl_;
  // A 1-based position in the visiting order, not in the stored order; 0 while appending or when
  // the table is empty.
  if (d.state != DataSetState::Browse || d.order.empty()) return 0;
  return static_cast<int>(d.cur) + 1;
}

const Variant& VirtualTable::CurrentValue(int index) const {
  const Impl& d = *impl_;
  // A negative index wraps to a huge size_t and so falls out of range, giving the shared NULL.
  size_t i = static_cast<size_t>(index);
  if (d.state == DataSetState::Insert) return i < d.pending.size() ? d.pending[i] : kNullValue;
  if (d.state == DataSetState::Browse && d.cur < d.order.size()) {
    const Row& row = d.rows[d.order[d.cur]];
    if (i < row.size()) return row[i];
  }
  return kNullValue;
}

void VirtualTable::SetCurrentValue(int index, const Variant& v) {
  Impl& d = *impl_;
  if (d.state != DataSetState::Insert) throw std::runtime_error("Dataset not in edit or insert mode");
  size_t i = static_cast<size_t>(index);
  if (i >= d.pending.size()) throw std::out_of_range("Field index out of range");
  d.pending[i] = v;
}

void VirtualTable::SetIndexFieldNames(const std::string& names) {
  Impl& d = *impl_;
  if (d.state == DataSetState::Insert) Post();
  std::string previous = d.indexFieldNames;
  d.indexFieldNames = names;
  // While closed the names are only stored; Reorder checks them at Open. While open, an unknown
  // name restores the previous names and rethrows.
  if (!Active()) return;
  try {
    d.Reorder();
  } catch (...) {
    d.indexFieldNames = previous;
    throw;
  }
  d.First();
}

const std::string& VirtualTable::IndexFieldNames() const {
  return impl_->indexFieldNames;
}

void VirtualTable::Append() {
  Impl& d = *impl_;
  if (!Active()) throw std::runtime_error("Cannot perform this operation on a closed dataset");
  if (d.state == DataSetState::Insert) Post();
  // One NULL per current column: with 3 columns SetCurrentValue accepts indexes 0 to 2.
  d.pending.assign(d.columns.size(), Variant());
  d.state = DataSetState::Insert;
}

void VirtualTable::Post() {
  Impl& d = *impl_;
  if (d.state != DataSetState::Insert) throw std::runtime_error("Dataset not in edit or insert mode");
  for (size_t i = 0; i < d.pending.size(); ++i) {
    const ColumnInfo& c = d.columns[i];
    Variant& v = d.pending[i];
    // Only text values in String or FixedChar columns with a positive size are cut, counting
    // characters: size 3 turns "héllo" into "hél".
    if ((c.type == FieldType::String || c.type == FieldType::FixedChar) && c.size > 0 &&
        v.kind() == Variant::Kind::Text)
      v = Variant(CutToChars(v.text(), c.size));
  }
  d.rows.push_back(std::move(d.pending));
  d.pending.clear();
  d.state = DataSetState::Browse;
  // The new row goes where the index order puts it (after rows of equal keys); the cursor stands on it.
  size_t added = d.rows.size() - 1;
  std::vector<size_t> keys = d.KeyColumns();
  // upper_bound places the new index after every row whose keys it does not precede, i.e. after
  // its equals; with no keys Less is false for all and the row goes to the end.
  auto pos = std::upper_bound(d.order.begin(), d.order.end(), added,
                              [&](size_t a, size_t b) { return d.Less(keys, a, b); });
  d.cur = static_cast<size_t>(d.order.insert(pos, added) - d.order.begin());
  d.eof = false;
}

void VirtualTable::Cancel() {
  Impl& d = *impl_;
  // Append left cur alone, so the cursor is back where it stood before Append.
  if (d.state != DataSetState::Insert) return;
  d.pending.clear();
  d.state = DataSetState::Browse;
}

// Works on a closed table too: state stays Inactive and Eof still reports true through Active().
void VirtualTable::EmptyTable() {
  Impl& d = *impl_;
  d.rows.clear();
  d.order.clear();
  d.pending.clear();
  if (d.state == DataSetState::Insert) d.state = DataSetState::Browse;
  d.First();
}

void VirtualTable::CopyFrom(DataSet& source) {
  if (!source.Active()) throw std::runtime_error("Cannot copy from a closed dataset");
  // Only these two source types are rewound; any other is read from its current row on.
  if (auto* q = dynamic_cast<OraQuery*>(&source)) q->First();
  if (auto* t = dynamic_cast<VirtualTable*>(&source)) t->First();
  std::vector<ColumnInfo> columns;
  for (int i = 0; i < source.FieldCount(); ++i) columns.push_back(source.Fields(i).Info());
  std::vector<Row> rows;
  // Values are taken row by row through CurrentValue, in the source's visiting order.
  for (; !source.Eof(); source.Next()) {
    Row row;
    row.reserve(columns.size());
    for (int i = 0; i < source.FieldCount(); ++i) row.push_back(source.CurrentValue(i));
    rows.push_back(std::move(row));
  }
  Replace(std::move(columns), std::move(rows));
}

void VirtualTable::SaveToFile(const std::string& path) const {
  WriteSnapshotFile(path, impl_->columns, impl_->rows);
}

void VirtualTable::LoadFromFile(const std::string& path) {
  // The file is read in full before anything changes, so a failing read leaves the table as it
  // was.
  SnapshotTable table = ReadSnapshotFile(path);
  Replace(std::move(table.columns), std::move(table.rows));
  Origin = "snapshot file \"" + path + "\"";
}

void VirtualTable::Replace(std::vector<ColumnInfo> columns, std::vector<Row> rows) {
  Impl& d = *impl_;
  d.columns = std::move(columns);
  d.rows = std::move(rows);
  d.pending.clear();
  // Closed: only columns and rows change, and Open builds the order. Open: the state is forced
  // back to Browse, dropping any pending row, and the field infos are reset before reordering.
  if (!Active()) return;
  d.state = DataSetState::Browse;
  SetFieldInfos(d.columns);
  try {
    d.Reorder();
  } catch (const std::runtime_error&) {
    // The index names columns the new table lacks: visit it in stored order.
    d.indexFieldNames.clear();
    d.Reorder();
  }
  d.First();
}

const std::vector<ColumnInfo>& VirtualTable::Columns() const {
  return impl_->columns;
}

}  // namespace kestrel
