#include "check/CheckScan.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "base/TextUtil.h"
#include "check/BinaryCi.h"
#include "check/KeySorter.h"
#include "check/OracleColumns.h"
#include "shell/Context.h"
#include "tables/CopyRules.h"
#include "tables/CopyValues.h"
#include "tables/ForeignKeyStatements.h"
#include "tables/KeyStatements.h"

namespace kestrel {

namespace {

constexpr const char* kLabel = "Check";
constexpr uint8_t kParentTag = 0;
constexpr uint8_t kChildTag = 1;

using Record = std::map<std::string, std::string>;

// The rows of a snapshot file in the order the steps read them.
std::vector<Record> ReadSnapshot(Context& ctx, const std::string& name, const std::string& order,
                                 const std::vector<std::string>& columns) {
  std::vector<Record> rows;
  ctx.OpenSnapshot(name, order);
  VirtualTable& vt = ctx.vtMetaData;
  while (!vt.Eof()) {
    Record r;
    for (const std::string& c : columns) r[c] = vt.FieldByName(c).AsString();
    rows.push_back(std::move(r));
    vt.Next();
  }
  ctx.CloseSnapshot();
  return rows;
}

std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    pieces.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return pieces;
    start = comma + 1;
  }
}

// A source column and the Oracle column it is copied to.
struct Pair {
  const Field* src;
  const OracleColumn* dst;
  CopyRule rule;
};

// A primary key or unique index of the index snapshot.
struct KeyPlan {
  std::string table;  // upper case
  std::string name;   // upper case, as created
  std::string fields;
  std::vector<std::string> columns;   // as Oracle reads them: trimmed, upper case
  std::vector<std::string> fillWith;  // primary key: the fill-up block's literal per column
  std::vector<bool> caseInsensitive;  // unique index: NLSSORT(...,'NLS_SORT=BINARY_CI') entries
  bool primary = false;
  std::unique_ptr<KeySorter> sorter;
  std::optional<std::string> failure;  // Oracle's error when the statement fails
  std::optional<std::string> nameRefusal;  // ORA-00972 for a name longer than the server takes
  Finding finding{FindingKind::DuplicateKey, "", "", 0, {}};
};

// A foreign key of the RI snapshot.
struct ForeignPlan {
  std::string table, parent;  // upper case
  std::string name;           // upper case, as created
  std::vector<std::string> columns, parentColumns;
  std::unique_ptr<KeySorter> sorter;
  const KeyPlan* parentKey = nullptr;
  const KeyPlan* childKey = nullptr;  // the child table's primary key, whose fill-up reaches its columns
  std::optional<std::string> failure;
  Finding finding{FindingKind::OrphanRows, "", "", 0, {}};
};

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ",") + s;
  return out;
}

// Equal tuples give equal texts: each entry is NULL or its bytes with their length.
void AppendKeyPart(std::string& key, const std::optional<std::string>& value) {
  if (!value) {
    key += '\0';
    return;
  }
  key += '\1';
  const auto n = static_cast<uint32_t>(value->size());
  key.append(reinterpret_cast<const char*>(&n), sizeof n);
  key += *value;
}

class Scan {
 public:
  Scan(Context& ctx, const CheckOptions& options) : ctx_(ctx), options_(options) {}

  CheckResult Run() {
    LoadCatalogue();
    ctx_.FLog.StepStart(kLabel);
    ctx_.sb.Visible = true;
    ctx_.sb.PanelStep = kLabel;
    ctx_.sb.CountVisible = true;
    ctx_.sb.DetailVisible = true;
    ctx_.sb.pb.Reset(0, static_cast<int>(tables_.size()));
    KeepOneBlank keepOneBlank(ctx_.msqQuery);
    for (const std::string& table : tables_) {
      ctx_.sb.PanelObject = table;
      ctx_.ui.Repaint(UiPart::StatusBar);
      ScanTable(table);
      ++ctx_.sb.pb.Position;
      ctx_.ui.Repaint(UiPart::Pb);
    }
    for (ForeignPlan& fk : foreign_) FinishForeignKey(fk);
    ctx_.sb.Visible = false;
    ctx_.FLog.StepFinish(kLabel);
    return std::move(result_);
  }

 private:
  void LoadCatalogue() {
    for (const Record& r : ReadSnapshot(ctx_, "MigrateTables.vtd", "TableName", {"TableName"}))
      tables_.push_back(r.at("TableName"));
    std::map<std::string, std::vector<StructureRow>> structures;
    std::vector<std::string> order;
    for (const Record& r :
         ReadSnapshot(ctx_, "MigrateTableStructures.vtd", "TableName;ZapSt",
                      {"TableName", "FieldName", "ORADataType", "ORASize", "ORADec", "ORADefaultValue"})) {
      if (!structures.contains(r.at("TableName"))) order.push_back(r.at("TableName"));
      structures[r.at("TableName")].push_back(
          {r.at("FieldName"), r.at("ORADataType"), r.at("ORASize"), r.at("ORADec"), r.at("ORADefaultValue")});
    }
    for (const std::string& t : order) shapes_[UpperAscii(t)] = ShapeOfTable(t, structures[t], options_.names);

    for (const Record& r : ReadSnapshot(ctx_, "MigrateTableIndexes.vtd", "TableName;ZapSt",
                                        {"TableName", "FieldsName", "IndexName", "ixPrimary", "ixUnique"})) {
      const bool primary = r.at("ixPrimary") == "T";
      if (!primary && r.at("ixUnique") != "T") continue;  // a plain index refuses no data
      auto plan = std::make_unique<KeyPlan>();
      plan->table = UpperAscii(r.at("TableName"));
      plan->name = UpperAscii(r.at("IndexName"));
      plan->fields = r.at("FieldsName");
      plan->primary = primary;
      plan->nameRefusal = NameRefusal(plan->table, plan->name);
      // The fill-up block splits the trimmed list; the index list splits it as it stands.
      const std::vector<std::string> pieces = SplitAtCommas(primary ? Trim(plan->fields) : plan->fields);
      for (const std::string& piece : pieces) {
        plan->columns.push_back(UpperAscii(Trim(piece)));
        plan->fillWith.push_back(primary ? NullDefaultFor(piece) : "null");
        plan->caseInsensitive.push_back(!primary && IndexColumnExpr(piece) != piece);
      }
      plan->finding.column = Joined(plan->columns);
      plan->sorter = std::make_unique<KeySorter>(options_.keyMemoryLimit);
      keys_.push_back(std::move(plan));
    }

    const std::vector<Record> ris = ReadSnapshot(ctx_, "MigrateTableRIs.vtd", "TableName;RefID;RefNo",
                                                 {"TableName", "FieldName", "RefID", "RefTable", "RefField"});
    for (size_t i = 0; i < ris.size();) {
      ForeignPlan fk;
      const std::string table = ris[i].at("TableName");
      const std::string id = ris[i].at("RefID");
      fk.table = UpperAscii(table);
      fk.parent = UpperAscii(Trim(ris[i].at("RefTable")));
      fk.name = UpperAscii(ConstraintName(table, static_cast<int>(std::stol(id.empty() ? "0" : id))));
      for (; i < ris.size() && ris[i].at("TableName") == table && ris[i].at("RefID") == id; ++i) {
        fk.columns.push_back(UpperAscii(Trim(ris[i].at("FieldName"))));
        fk.parentColumns.push_back(UpperAscii(Trim(ris[i].at("RefField"))));
      }
      fk.finding.column = Joined(fk.columns);
      fk.failure = NameRefusal(fk.table, fk.name);
      fk.sorter = std::make_unique<KeySorter>(options_.keyMemoryLimit);
      // Only a primary key over exactly the referenced columns can be referenced.
      for (const auto& k : keys_)
        if (k->primary && k->table == fk.parent &&
            std::set(k->columns.begin(), k->columns.end()) ==
                std::set(fk.parentColumns.begin(), fk.parentColumns.end()))
          fk.parentKey = k.get();
      for (const auto& k : keys_)
        if (k->primary && k->table == fk.table) fk.childKey = k.get();
      foreign_.push_back(std::move(fk));
    }
  }

  // ORA-00972 for a key's name longer than the server takes; one a server before 12.2 would
  // refuse, while COMPATIBLE is not known, is noted as a warning of `table`.
  std::optional<std::string> NameRefusal(const std::string& table, const std::string& name) {
    if (name.size() > static_cast<size_t>(options_.names.bytes)) return "ORA-00972: identifier is too long";
    if (options_.names.Warns(name)) longKeyNames_[table].push_back(name);
    return std::nullopt;
  }

  // One finding per kind, column and error; an ORA-12899 of any length joins the others of its
  // column and keeps the longest value's text, the limit an administrator must widen to.
  Finding& FindingOf(TableResult& t, FindingKind kind, const std::string& column, const std::string& error) {
    const std::string shared = WithoutActual(error);
    for (Finding& f : t.findings)
      if (f.kind == kind && f.column == column && WithoutActual(f.error) == shared) {
        if (ActualOf(error) > ActualOf(f.error)) f.error = error;
        return f;
      }
    t.findings.push_back({kind, column, error, 0, {}});
    return t.findings.back();
  }

  // The statement of a key on `shape` fails before looking at rows: the table or a column is not
  // there.
  static std::optional<std::string> MissingColumn(const TableShape* shape,
                                                  const std::vector<std::string>& columns) {
    if (!shape || shape->refusal) return "ORA-00942: table or view does not exist";
    for (const std::string& c : columns)
      if (!shape->Find(c)) return "ORA-00904: \"" + c + "\": invalid identifier";
    return std::nullopt;
  }

  void ScanTable(const std::string& table) {
    const auto started = std::chrono::steady_clock::now();
    TableResult t;
    t.name = table;
    const std::string upper = UpperAscii(table);
    auto shapeIt = shapes_.find(upper);
    const TableShape* shape = shapeIt == shapes_.end() ? nullptr : &shapeIt->second;

    std::vector<KeyPlan*> keys;
    for (auto& k : keys_)
      if (k->table == upper) keys.push_back(k.get());
    std::vector<std::pair<ForeignPlan*, bool>> sides;  // the plan, and whether this is its parent
    for (ForeignPlan& fk : foreign_) {
      if (fk.table == upper) sides.emplace_back(&fk, false);
      if (fk.parent == upper) sides.emplace_back(&fk, true);
    }
    for (KeyPlan* k : keys) k->failure = k->nameRefusal ? k->nameRefusal : MissingColumn(shape, k->columns);
    for (auto& [fk, parent] : sides)
      if (!fk->failure) fk->failure = MissingColumn(shape, parent ? fk->parentColumns : fk->columns);

    if (SameTextAscii(table, "tRX_SysNo")) {
      // Generated, not read: Copy Rows writes the numbers 1 to 32760 whatever the source holds.
      ctx_.sb.PanelCount = "0";
      FinishKeys(t, keys);
      result_.tables.push_back(std::move(t));
      return;
    }
    MSQuery& src = ctx_.msqQuery;
    int rows = 0;
    try {
      src.SetSQL(CopySourceQuery(table));
      src.Open();
      const int count = src.RecordCount();
      const int step = CopyProgressStep(count);
      ctx_.sb.pbDet.Reset(0, count);
      if (!shape || shape->refusal) {
        // Create Tables fails for the whole table: no row of it can arrive.
        t.rowsScanned = t.rowsRefused = count;
        const std::string error = shape ? *shape->refusal : "ORA-00942: table or view does not exist";
        FindingOf(t, FindingKind::TableRefused, shape ? shape->refusedColumn : "", error).rows = count;
        rows = count;
      } else {
        ScanRows(t, *shape, keys, sides, step, rows);
      }
    } catch (const std::exception& e) {
      // A table Copy Rows could not read either: the run log says why, the check goes on.
      ctx_.FLog.LogLine(table + ": " + e.what());
      ctx_.FLog.CountFailure(table + ": " + e.what());
      FindingOf(t, FindingKind::TableRefused, "", e.what());
    }
    src.Close();
    ctx_.sb.PanelCount = std::to_string(rows);
    ctx_.sb.pbDet.Position = ctx_.sb.pbDet.Max;
    ctx_.ui.Repaint(UiPart::StatusBar);
    FinishKeys(t, keys);
    ParkForeignKeys();
    std::vector<std::string> longNames = shape ? shape->longNames : std::vector<std::string>{};
    const std::vector<std::string>& keyNames = longKeyNames_[upper];
    longNames.insert(longNames.end(), keyNames.begin(), keyNames.end());
    for (const std::string& name : longNames) t.findings.push_back({FindingKind::LongName, name, kLongNameWarning, 0, {}});
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result_.tables.push_back(std::move(t));
  }

  // Foreign keys wait for the other table's rows. What they hold between tables stays within the
  // memory limit: the largest go to disk until it does.
  void ParkForeignKeys() {
    while (true) {
      size_t held = 0;
      KeySorter* largest = nullptr;
      for (ForeignPlan& fk : foreign_) {
        if (!fk.sorter) continue;
        held += fk.sorter->HeldBytes();
        if (!largest || fk.sorter->HeldBytes() > largest->HeldBytes()) largest = fk.sorter.get();
      }
      if (held <= options_.keyMemoryLimit || !largest) return;
      largest->Spill();
    }
  }

  void ScanRows(TableResult& t, const TableShape& shape, const std::vector<KeyPlan*>& keys,
                const std::vector<std::pair<ForeignPlan*, bool>>& sides, int step, int& rows) {
    MSQuery& src = ctx_.msqQuery;
    std::vector<Pair> pairs;
    std::map<std::string, size_t> position;  // Oracle column name -> index in pairs
    for (int i = 0; i < src.FieldCount(); ++i) {
      const Field& f = src.Fields(i);
      const OracleColumn* dst = shape.Find(f.FieldName());
      if (!dst) {
        FindingOf(t, FindingKind::DroppedColumn, f.FieldName(), "");
        continue;
      }
      position[dst->name] = pairs.size();
      pairs.push_back({&f, dst, CopyRuleFor(t.name, f)});
    }
    for (const OracleColumn& c : shape.columns)
      if (!position.contains(c.name)) FindingOf(t, FindingKind::UnsetColumn, c.name, "");

    // The row's label: its primary key's values, or its number.
    const KeyPlan* primary = nullptr;
    for (const KeyPlan* k : keys)
      if (k->primary) primary = k;
    std::vector<const Field*> labelFields;
    if (primary)
      for (const std::string& c : primary->columns) labelFields.push_back(src.FindField(c));

    const ColumnPlace place{options_.schema, t.name};
    std::vector<Variant> values(pairs.size());
    std::vector<Variant> scratch(pairs.size());
    int64_t rowNumber = 0;
    while (!src.Eof()) {
      ++rowNumber;
      std::optional<std::string> label;
      const auto labelOf = [&]() -> const std::string& {
        if (!label) label = RowLabel(labelFields, rowNumber);
        return *label;
      };
      bool refused = false;
      for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        ValueChange change;
        const Variant& value = CopiedValue(p.rule, *p.src, src, scratch[i], change);
        if (change == ValueChange::Clamped) Change(t, FindingKind::Clamped, p.dst->name, labelOf());
        if (IsKeptBlank(*p.src, value)) Change(t, FindingKind::BlankKept, p.dst->name, labelOf());
        const ValueVerdict verdict = JudgeValue(*p.dst, value, options_.charset, place);
        if (verdict.Refused()) {
          FindingOf(t,
                    verdict.finding == ValueFinding::TooLong         ? FindingKind::TooLong
                    : verdict.finding == ValueFinding::TooManyDigits ? FindingKind::TooManyDigits
                                                                     : FindingKind::InvalidDate,
                    p.dst->name, verdict.error)
              .Add(labelOf());
          refused = true;
        } else if (verdict.finding == ValueFinding::LostCharacters) {
          Change(t, FindingKind::LostCharacters, p.dst->name, labelOf());
        } else if (verdict.finding == ValueFinding::Rounded) {
          Change(t, FindingKind::Rounded, p.dst->name, labelOf());
        } else if (verdict.finding == ValueFinding::FractionsCut) {
          Change(t, FindingKind::FractionsCut, p.dst->name, labelOf());
        }
        bool lob = false;
        const int64_t bytes = StoredBytes(*p.dst, value, options_.charset, lob);
        (lob ? t.lobBytes : t.rowBytes) += bytes;
        if (lob) t.rowBytes += 40;  // the locator
        values[i] = value;
      }
      t.rowBytes += 3;  // row header
      ++t.rowsScanned;
      if (refused) {
        ++t.rowsRefused;
      } else {
        for (KeyPlan* k : keys) AddKey(*k, shape, position, values, labelOf);
        for (auto& [fk, parent] : sides) AddForeign(*fk, parent, shape, position, values, labelOf);
      }
      ++rows;
      if (rows % step == 0) {
        ctx_.sb.PanelCount = std::to_string(rows);
        ctx_.sb.pbDet.Position = rows;
        ctx_.ui.Repaint(UiPart::StatusBar);
        ctx_.ui.PumpMessages();
      }
      src.Next();
    }
    for (Finding& f : t.findings) {
      if (ChangesValues(f.kind)) t.valuesChanged += f.rows;
      // A column without its counterpart concerns every row.
      if (f.kind == FindingKind::DroppedColumn || f.kind == FindingKind::UnsetColumn) f.rows = t.rowsScanned;
    }
  }

  // "ORA-12899: value too large for column ... (actual: 5, maximum: 4)" names the row's own
  // length; the text without it is what the rows of one finding share.
  static constexpr std::string_view kActual = " (actual: ";
  static std::string WithoutActual(const std::string& error) {
    const size_t at = error.find(kActual);
    if (at == std::string::npos) return error;
    const size_t end = error.find(", ", at);
    return end == std::string::npos ? error : error.substr(0, at + 2) + error.substr(end + 2);
  }
  static int64_t ActualOf(const std::string& error) {
    const size_t at = error.find(kActual);
    return at == std::string::npos ? 0 : std::strtoll(error.c_str() + at + kActual.size(), nullptr, 10);
  }

  void Change(TableResult& t, FindingKind kind, const std::string& column, const std::string& label) {
    FindingOf(t, kind, column, "").Add(label);
  }

  static std::string RowLabel(const std::vector<const Field*>& fields, int64_t rowNumber) {
    if (fields.empty() || std::find(fields.begin(), fields.end(), nullptr) != fields.end())
      return "row " + std::to_string(rowNumber);
    std::string label;
    for (const Field* f : fields) {
      std::string v = f->AsString();
      v.resize(Utf8Prefix(v, kExampleValueChars));  // never inside a character
      // A key value nobody could read otherwise.
      if (f->IsNull())
        v = "(null)";
      else if (v.empty())
        v = "(empty)";
      else if (v.find_first_not_of(' ') == std::string::npos)
        v = v.size() == 1 ? "(1 blank)" : "(" + std::to_string(v.size()) + " blanks)";
      label += (label.empty() ? "" : ", ") + v;
    }
    return label;
  }

  // The Oracle column `name` of the table and the value the row gives it (NULL for a column no
  // source column fills).
  struct Cell {
    const OracleColumn* column;
    const Variant* value;
  };
  static Cell CellOf(const std::string& name, const TableShape& shape,
                     const std::map<std::string, size_t>& position, const std::vector<Variant>& values) {
    static const Variant kNull;
    auto at = position.find(name);
    return {shape.Find(name), at == position.end() ? &kNull : &values[at->second]};
  }

  template <typename LabelOf>
  void AddKey(KeyPlan& k, const TableShape& shape, const std::map<std::string, size_t>& position,
              const std::vector<Variant>& values, LabelOf& labelOf) {
    if (k.failure) return;
    std::string key;
    bool allNull = true;
    for (size_t i = 0; i < k.columns.size(); ++i) {
      const Cell cell = CellOf(k.columns[i], shape, position, values);
      std::optional<std::string> stored = StoredForm(*cell.column, *cell.value);
      if (!stored && k.primary) {
        // The fill-up block ran before the key: ' ' for "ac" columns, 0 for "an" ones.
        if (k.fillWith[i] == "' '") stored = StoredForm(*cell.column, Variant(" "));
        if (k.fillWith[i] == "0") stored = StoredForm(*cell.column, Variant(int64_t{0}));
        if (!stored) {
          k.failure = "ORA-01449: column contains NULL values; cannot alter to NOT NULL";
          k.finding.error = *k.failure;
          k.finding.Add(labelOf());
          return;
        }
      }
      if (stored && k.caseInsensitive[i]) stored = FoldBinaryCi(*stored);
      allNull = allNull && !stored;
      AppendKeyPart(key, stored);
    }
    // A unique index leaves out rows whose entries are all NULL.
    if (allNull) return;
    k.sorter->Add(std::move(key), 0, labelOf());
  }

  template <typename LabelOf>
  void AddForeign(ForeignPlan& fk, bool parent, const TableShape& shape,
                  const std::map<std::string, size_t>& position, const std::vector<Variant>& values,
                  LabelOf& labelOf) {
    if (fk.failure) return;
    std::string key;
    const std::vector<std::string>& columns = parent ? fk.parentColumns : fk.columns;
    for (size_t i = 0; i < columns.size(); ++i) {
      const Cell cell = CellOf(columns[i], shape, position, values);
      std::optional<std::string> stored = StoredForm(*cell.column, *cell.value);
      // A primary key's columns were filled up before it was made, in the parent as in the child:
      // a child's NULL filled up may then find no parent.
      const KeyPlan* filled = parent ? fk.parentKey : fk.childKey;
      if (!stored && filled) {
        const auto c = std::find(filled->columns.begin(), filled->columns.end(), columns[i]);
        const std::string fill =
            c == filled->columns.end() ? std::string() : filled->fillWith[c - filled->columns.begin()];
        if (fill == "' '") stored = StoredForm(*cell.column, Variant(" "));
        if (fill == "0") stored = StoredForm(*cell.column, Variant(int64_t{0}));
      }
      // A child whose key has a NULL references nothing; a parent's NULL matches nothing.
      if (!stored) return;
      AppendKeyPart(key, stored);
    }
    fk.sorter->Add(std::move(key), parent ? kParentTag : kChildTag, parent ? std::string() : labelOf());
  }

  void FinishKeys(TableResult& t, const std::vector<KeyPlan*>& keys) {
    for (KeyPlan* k : keys) {
      result_.spilledRuns += k->sorter->Runs();
      if (!k->failure) {
        // Every row of a key value that stands more than once.
        std::optional<KeyRecord> first;
        bool counted = false;
        k->sorter->ForEach([&](const KeyRecord& r, bool firstOfKey) {
          if (firstOfKey) {
            first = r;
            counted = false;
            return;
          }
          if (!counted) k->finding.Add(first->label);
          counted = true;
          k->finding.Add(r.label);
        });
        if (k->finding.rows > 0)
          k->failure = k->primary ? "ORA-02437: cannot validate (" + UpperAscii(options_.schema) + "." +
                                        k->name + ") - primary key violated"
                                  : "ORA-01452: cannot CREATE UNIQUE INDEX; duplicate keys found";
      }
      k->sorter.reset();
      if (!k->failure) continue;
      k->finding.error = *k->failure;
      k->finding.column = k->name + " (" + Joined(k->columns) + ")";
      t.findings.push_back(k->finding);
      ++t.keysFailing;
    }
  }

  void FinishForeignKey(ForeignPlan& fk) {
    if (!fk.failure && (!fk.parentKey || fk.parentKey->failure))
      fk.failure = "ORA-02270: no matching unique or primary key for this column-list";
    result_.spilledRuns += fk.sorter->Runs();
    if (!fk.failure) {
      bool parentFound = false;
      fk.sorter->ForEach([&](const KeyRecord& r, bool firstOfKey) {
        if (firstOfKey) parentFound = r.tag == kParentTag;
        if (r.tag == kChildTag && !parentFound) fk.finding.Add(r.label);
      });
      if (fk.finding.rows > 0)
        fk.failure = "ORA-02298: cannot validate (" + UpperAscii(options_.schema) + "." + fk.name +
                     ") - parent keys not found";
    }
    fk.sorter.reset();
    if (!fk.failure) return;
    TableResult* t = nullptr;
    for (TableResult& r : result_.tables)
      if (UpperAscii(r.name) == fk.table) t = &r;
    if (!t) {
      result_.tables.push_back(TableResult{});
      t = &result_.tables.back();
      t->name = fk.table;
    }
    fk.finding.error = *fk.failure;
    fk.finding.column = fk.name + " (" + Joined(fk.columns) + ")";
    t->findings.push_back(fk.finding);
    ++t->foreignKeysFailing;
  }

  Context& ctx_;
  const CheckOptions& options_;
  CheckResult result_;
  std::vector<std::string> tables_;
  std::map<std::string, TableShape> shapes_;  // by upper-case name
  std::vector<std::unique_ptr<KeyPlan>> keys_;
  std::vector<ForeignPlan> foreign_;
  std::map<std::string, std::vector<std::string>> longKeyNames_;  // by upper-case table name
};

}  // namespace

CheckResult ScanSource(Context& ctx, const CheckOptions& options) {
  return Scan(ctx, options).Run();
}

}  // namespace kestrel
