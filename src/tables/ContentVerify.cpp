#include "tables/ContentVerify.h"

#include <algorithm>
#include <map>

#include "base/TextUtil.h"
#include "shell/Context.h"
#include "tables/CopyRules.h"
#include "tables/CopyTable.h"
#include "tables/RowKeys.h"
#include "tables/WindowOutlet.h"

namespace kestrel {

namespace {

constexpr const char* kIndexSnapshot = "MigrateTableIndexes.vtd";
// Differences named in the run log one by one; the rest are counted.
constexpr int64_t kNamedDifferences = 10;
constexpr uint64_t kBuckets = 1024;
// Rows of the Oracle table brought per round trip: the whole table is read, so in large arrays.
constexpr int kFetchRows = 2000;
// Rows between two looks at a stop request.
constexpr int64_t kStopCheckRows = 4096;

std::string Framed(const std::vector<std::optional<std::string>>& values) {
  std::string out;
  for (const auto& v : values) {
    if (!v) {
      out += '\0';
      continue;
    }
    out += '\1' + std::to_string(v->size()) + ':' + *v;
  }
  return out;
}

}  // namespace

ContentCheck::ContentCheck(const std::string& table, const DataSet& source, const DataSet& target)
    : table_(table) {
  DataSet& src = const_cast<DataSet&>(source);
  DataSet& dst = const_cast<DataSet&>(target);
  for (int i = 0; i < src.FieldCount(); ++i) {
    const Field& s = src.Fields(i);
    const Field* d = dst.FindField(s.FieldName());
    if (d == nullptr || SameTextAscii(s.FieldName(), "ROWID")) continue;
    columns_.push_back({s.FieldName(), d->FieldName(), i, CanonicalRuleFor(s.Info(), d->Info())});
  }
  std::string names;
  for (const Column& c : columns_) names += (names.empty() ? "" : ",") + c.oracleName;
  oracleQuery_ = "select " + (names.empty() ? std::string("1") : names) + " from " + table_;
}

ContentCheck::ContentCheck(const std::string& table, const DataSet& target,
                           const std::string& generatedColumn)
    : table_(table), generated_(true) {
  const Field* d = const_cast<DataSet&>(target).FindField(generatedColumn);
  ColumnInfo generatedInfo;
  generatedInfo.type = FieldType::LargeInt;
  const ColumnInfo oracleInfo = d != nullptr ? d->Info() : generatedInfo;
  columns_.push_back({generatedColumn, d != nullptr ? d->FieldName() : generatedColumn, -1,
                      CanonicalRuleFor(generatedInfo, oracleInfo)});
  oracleQuery_ = "select " + columns_.front().oracleName + " from " + table_;
}

void ContentCheck::Canonicalize(const std::vector<const Variant*>& sourceValues, Values& out) const {
  out.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) out[i] = Canonical(columns_[i].rule, *sourceValues[i], true);
  // The rule of tRX_SQLiStep: the copy writes "PL/SQL" where the key is at most "9999999".
  if (!SameTextAscii(table_, "tRX_SQLiStep")) return;
  const Variant* key = nullptr;
  for (size_t i = 0; i < columns_.size(); ++i)
    if (SameTextAscii(columns_[i].sourceName, "acKey")) key = sourceValues[i];
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Column& c = columns_[i];
    if (SameTextAscii(c.sourceName, "acSQLExp") && c.rule.kind == CanonicalRule::Kind::LongText &&
        key != nullptr && KeyTakesPlSql(key->AsString()))
      out[i] = Canonical(c.rule, Variant("PL/SQL"), true);
  }
}

void ContentCheck::FromOracle(const Row& row, Values& out) const {
  out.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i)
    out[i] = i < row.size() ? Canonical(columns_[i].rule, row[i], false) : std::nullopt;
}

uint64_t ContentCheck::AddSourceRow(const DataSet& source) {
  scratchSource_.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i)
    scratchSource_[i] = &source.CurrentValue(columns_[i].sourceIndex);
  Canonicalize(scratchSource_, scratch_);
  const uint64_t hash = HashCanonicalValues(scratch_);
  expected_.Add(hash);
  return hash;
}

uint64_t ContentCheck::AddGeneratedRow(int64_t number) {
  scratch_.assign(1, Canonical(columns_.front().rule, Variant(number), true));
  const uint64_t hash = HashCanonicalValues(scratch_);
  expected_.Add(hash);
  return hash;
}

void ContentCheck::ReadSourceAs(const CopyRange& range) {
  sourceWhere_ = range.where;
  sourceParams_ = range.params;
  sourceFirstRows_ = range.firstRows;
}

void ContentCheck::Refused(uint64_t rowHash) {
  expected_.Remove(rowHash);
  ++refused_[rowHash];
}

void ContentCheck::Merge(const ContentCheck& part) {
  // The part's digest has its refused rows taken out already.
  expected_.Merge(part.expected_);
  for (const auto& [hash, rows] : part.refused_) refused_[hash] += rows;
}

// Every source row that should be in Oracle (refused ones left out), as canonical values with
// their hash.
template <class Sink>
void ContentCheck::ReadSource(CopySession& s, Sink&& sink) const {
  std::unordered_map<uint64_t, int64_t> refused = refused_;
  Values values;
  int64_t n = 0;
  auto deliver = [&](uint64_t hash) {
    if (++n % kStopCheckRows == 0) s.stop.Check();
    if (auto it = refused.find(hash); it != refused.end() && it->second > 0) {
      --it->second;
      return;
    }
    sink(values, hash);
  };
  if (generated_) {
    for (int k = 1; k <= kSysNoRows; ++k) {
      values.assign(1, Canonical(columns_.front().rule, Variant(int64_t{k}), true));
      deliver(HashCanonicalValues(values));
    }
    return;
  }
  // The values as the copy read and bound them (trailing blanks of variable-length texts trimmed,
  // one kept of a value all blanks), so the search compares what the digest was made of.
  std::unique_ptr<MSQuery> q = s.sql.CreateQuery();
  q->TrimVarChar = true;
  q->TrimKeepsOneBlank = true;
  if (sourceWhere_.empty()) {
    q->SetSQL(CopySourceQuery(table_));
  } else {
    q->SetSQL(CopySourceQuery(table_) + " where " + sourceWhere_);
    q->SetParams(sourceParams_);
  }
  q->Open();
  std::vector<int> indices;
  for (const Column& c : columns_) {
    Field* f = q->FindField(c.sourceName);
    if (f == nullptr)
      throw std::runtime_error("Column " + c.sourceName + " of " + table_ + " is gone from SQL Server");
    indices.push_back(f->Index());
  }
  std::vector<const Variant*> raw(columns_.size());
  for (int64_t read = 0; !q->Eof() && (sourceFirstRows_ == 0 || read < sourceFirstRows_); ++read) {
    for (size_t i = 0; i < indices.size(); ++i) raw[i] = &q->CurrentValue(indices[i]);
    Canonicalize(raw, values);
    deliver(HashCanonicalValues(values));
    q->Next();
  }
}

template <class Sink>
void ContentCheck::ReadOracle(CopySession& s, Sink&& sink) const {
  // The driver fetches the result in arrays (prefetched rows), not a round trip per row.
  std::unique_ptr<Statement> statement = s.ora.Conn().Prepare(oracleQuery_);
  statement->SetFetchRows(kFetchRows);
  std::unique_ptr<ResultSet> result = statement->Query();
  Row row;
  Values values;
  int64_t n = 0;
  while (result->Next(row)) {
    if (++n % kStopCheckRows == 0) s.stop.Check();
    if (columns_.empty()) row.clear();
    FromOracle(row, values);
    sink(values, HashCanonicalValues(values));
  }
}

std::vector<size_t> ContentCheck::KeyColumns(const RowKeys& keys) const {
  if (generated_) return {0};
  std::vector<size_t> key;
  for (const std::string& name : keys.Primary(table_)) {
    auto found = std::find_if(columns_.begin(), columns_.end(),
                              [&name](const Column& c) { return SameTextAscii(c.sourceName, name); });
    if (found == columns_.end()) return {};  // a key column that is not compared: no key
    key.push_back(static_cast<size_t>(found - columns_.begin()));
  }
  return key;
}

// The differences found so far: the first ones as error entries, all of them counted.
class ContentCheck::Differences {
 public:
  Differences(CopyOutlet& out, const ContentCheck& check) : out_(out), check_(check) {}
  void Name(const std::string& message) {
    if (++count_ > kNamedDifferences) return;
    if (check_.OnDifference) check_.OnDifference(message);
    out_.Log([&](RunLog& log, bool& scriptOK) {
      scriptOK = false;
      log.ErrorEntry(check_.oracleQuery_, message);
    });
  }
  int64_t Count() const { return count_; }

 private:
  CopyOutlet& out_;
  const ContentCheck& check_;
  int64_t count_ = 0;
};

void ContentCheck::FindDifferences(CopySession& s, CopyOutlet& out, const RowKeys& keys,
                                   TableAccount& account, int64_t oracleRows) const {
  const std::vector<size_t> key = KeyColumns(keys);
  const bool keyed = !key.empty();
  auto keyOf = [&key](const Values& v) {
    Values k;
    for (size_t i : key) k.push_back(v[i]);
    return k;
  };
  auto bucketOf = [&](const Values& v, uint64_t rowHash) {
    return (keyed ? HashCanonicalValues(keyOf(v)) : rowHash) % kBuckets;
  };

  // Which buckets differ, and how many rows each holds; one bucket when all rows fit in memory.
  std::vector<ContentDigest> sourceBuckets(kBuckets), oracleBuckets(kBuckets);
  std::vector<bool> differs(kBuckets, true);
  const bool fitsAtOnce = expected_.rows + oracleRows <= rowsHeldAtOnce_;
  if (!fitsAtOnce) {
    ReadSource(s, [&](const Values& v, uint64_t h) { sourceBuckets[bucketOf(v, h)].Add(h); });
    ReadOracle(s, [&](const Values& v, uint64_t h) { oracleBuckets[bucketOf(v, h)].Add(h); });
    for (uint64_t b = 0; b < kBuckets; ++b) differs[b] = !(sourceBuckets[b] == oracleBuckets[b]);
  }
  // Passes over groups of differing buckets, each within the rows held at once.
  std::vector<std::vector<bool>> passes;
  int64_t held = 0;
  for (uint64_t b = 0; b < kBuckets; ++b) {
    if (!differs[b]) continue;
    const int64_t rows = sourceBuckets[b].rows + oracleBuckets[b].rows;
    if (passes.empty() || (held > 0 && held + rows > rowsHeldAtOnce_)) {
      passes.emplace_back(kBuckets, false);
      held = 0;
    }
    passes.back()[b] = true;
    held += rows;
  }

  Differences found(out, *this);
  auto shownKey = [&](const Values& k) {
    std::string out;
    for (size_t i = 0; i < key.size(); ++i)
      out += (i ? ", " : "") + ShownCanonical(columns_[key[i]].rule, k[i]);
    return "Table " + table_ + ", key (" + out + "): ";
  };
  int64_t sourceOnly = 0, oracleOnly = 0;  // rows of a table without a key
  for (const std::vector<bool>& pass : passes) {
    if (keyed) {
      // Per source row of the pass: each value's hash and its shown form, by the key's framing.
      struct Held {
        Values key;
        std::vector<uint64_t> hashes;
        std::vector<std::string> shown;
      };
      std::map<std::string, Held> source;
      ReadSource(s, [&](const Values& v, uint64_t h) {
        if (!pass[bucketOf(v, h)]) return;
        Held r{keyOf(v), {}, {}};
        for (size_t i = 0; i < v.size(); ++i) {
          r.hashes.push_back(HashCanonicalValue(v[i]));
          r.shown.push_back(ShownCanonical(columns_[i].rule, v[i]));
        }
        source.insert_or_assign(Framed(r.key), std::move(r));
      });
      ReadOracle(s, [&](const Values& v, uint64_t h) {
        if (!pass[bucketOf(v, h)]) return;
        const Values k = keyOf(v);
        auto it = source.find(Framed(k));
        if (it == source.end()) {
          found.Name(shownKey(k) + "a row in Oracle, no row in SQL Server");
          return;
        }
        for (size_t i = 0; i < v.size(); ++i) {
          if (HashCanonicalValue(v[i]) == it->second.hashes[i]) continue;
          found.Name(shownKey(k) + "column " + columns_[i].oracleName + " is " +
                     ShownCanonical(columns_[i].rule, v[i]) + " in Oracle, " + it->second.shown[i] +
                     " in SQL Server");
          break;
        }
        source.erase(it);
      });
      for (const auto& [framed, r] : source)
        found.Name(shownKey(r.key) + "no row in Oracle, a row in SQL Server");
    } else {
      std::unordered_map<uint64_t, int64_t> rows;
      ReadSource(s, [&](const Values& v, uint64_t h) {
        if (pass[bucketOf(v, h)]) ++rows[h];
      });
      ReadOracle(s, [&](const Values& v, uint64_t h) {
        if (!pass[bucketOf(v, h)]) return;
        auto it = rows.find(h);
        if (it != rows.end() && it->second > 0)
          --it->second;
        else
          ++oracleOnly;
      });
      for (const auto& [h, n] : rows) sourceOnly += n;
    }
  }
  // Without a key a changed row is one row missing and one row too many: counted once.
  const int64_t differing = keyed ? found.Count() : std::max(sourceOnly, oracleOnly);
  account.rowsDiffering = differing;
  // The digests differ: a search that names no row has missed it, the content still differs.
  account.content = TableAccount::Content::Differs;
  const std::string message =
      differing == 0 ? "Table " + table_ + ": its content differs between Oracle and SQL Server, rows not located"
                     : "Table " + table_ + ": " + std::to_string(differing) +
                           (differing == 1 ? " row differs" : " rows differ") + " between Oracle and SQL Server";
  out.Log([&](RunLog& log, bool& scriptOK) {
    scriptOK = false;
    log.ErrorEntry(oracleQuery_, message);
  });
}

void ContentCheck::Verify(CopySession& s, CopyOutlet& out, const RowKeys& keys, TableAccount& account) {
  account.content = TableAccount::Content::NotVerified;
  account.rowsDiffering = 0;
  try {
    ContentDigest oracle;
    ReadOracle(s, [&oracle](const Values&, uint64_t h) { oracle.Add(h); });
    if (oracle == expected_) {
      account.content = TableAccount::Content::Verified;
      return;
    }
    FindDifferences(s, out, keys, account, oracle.rows);
  } catch (const std::exception& e) {
    account.content = TableAccount::Content::NotVerified;
    account.verifyError = e.what();
    out.Log([&](RunLog& log, bool& scriptOK) {
      scriptOK = false;
      log.ErrorEntry(oracleQuery_, e.what());
    });
  }
}

void ContentCheck::Verify(Context& ctx, TableAccount& account) {
  CopySession s{ctx.orasORA, ctx.orasScript, ctx.orasqQuery, ctx.mscSQL, ctx.msqQuery, ctx.stop};
  WindowOutlet out(ctx);
  Verify(s, out, RowKeys::Read(ctx.ExeDir + kIndexSnapshot), account);
}

}  // namespace kestrel
