#include "probe/EdgeProbe.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "base/TextUtil.h"
#include "db/DecimalDigits.h"
#include "probe/ProbeRows.h"
#include "probe/ScriptAnswer.h"
#include "probe/StructureColumns.h"
#include "shell/Context.h"
#include "tables/ContentCanonical.h"
#include "tables/TableScript.h"

namespace kestrel {

namespace {

// The column that numbers the rows of a probe table and names a refused one.
constexpr const char* kRowColumn = "anRow";
constexpr size_t kBlobBytes = size_t{1} << 20;
// What Oracle holds at most in a CHAR and a VARCHAR2 column (MAX_STRING_SIZE STANDARD), and the
// limits of the sizes it takes in a column's type.
constexpr int64_t kCharBytes = 2000;
constexpr int64_t kVarchar2Bytes = 4000;
constexpr int64_t kRawBytes = 2000;

struct EdgeValue {
  std::string label;
  Variant value;
};

struct EdgeType {
  std::string word;                          // the type word, lower case
  std::string text;                          // "VARCHAR2(50 CHAR)"
  std::string type, size, dec;               // as the snapshot writes them
  CreatedColumn created;                     // the column such a clause makes
  std::string column;                        // its column in the probe table
  FieldType sourceType = FieldType::String;  // as the copy reads such a value from SQL Server
  int columns = 0;                           // columns of the catalogue of this type
  std::string example;                       // "<table>.<column>" of the first of them
  std::vector<EdgeValue> values;             // NULL comes on a row of its own, for every type at once
};

// The type groups, each a probe table, in the order they are tried.
constexpr const char* kGroups[] = {"TEXT", "NUMBER", "DATE", "LOB", "RAW"};

const char* GroupOf(const std::string& word) {
  if (word == "char" || word == "varchar2") return "TEXT";
  if (word == "number" || word == "float") return "NUMBER";
  if (word == "date" || word == "timestamp") return "DATE";
  if (word == "clob" || word == "blob") return "LOB";
  return "RAW";
}

// `characters` letters cycling through 2-, 3- and 4-byte ones and ASCII, an ASCII letter in place
// of a longer one where the rest would no longer fit `byteLimit`.
std::string FullLengthText(int64_t characters, int64_t byteLimit) {
  static const char* const kLetters[] = {"\xC4\x8D", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", "a"};  // č € 𝄞 a
  std::string text;
  for (int64_t i = 0; i < characters; ++i) {
    const char* letter = kLetters[i % 4];
    const int64_t rest = characters - i - 1;
    if (static_cast<int64_t>(text.size() + std::strlen(letter)) + rest > byteLimit) letter = "a";
    text += letter;
  }
  return text;
}

std::string LongText(size_t bytes) {
  static const std::string kPiece =
      "\xC5\xBD"
      "abe \xE2\x82\xAC\xF0\x9D\x84\x9E ";  // "Žabe €𝄞 "
  std::string text;
  text.reserve(bytes);
  while (text.size() + kPiece.size() <= bytes) text += kPiece;
  text.append(bytes - text.size(), 'x');
  return text;
}

// "10 MB", "64 KB", "100 bytes".
std::string Size(size_t bytes) {
  if (bytes > 0 && bytes % (size_t{1} << 20) == 0) return fmt::format("{} MB", bytes >> 20);
  if (bytes > 0 && bytes % (size_t{1} << 10) == 0) return fmt::format("{} KB", bytes >> 10);
  return fmt::format("{} bytes", bytes);
}

std::string EveryByte(size_t bytes) {
  std::string data(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(i % 256);
  return data;
}

// The largest of NUMBER(p,s) (`least`: the least above zero), as plain text.
std::string NumberEdge(int64_t precision, int64_t scale, bool least) {
  DecimalDigits d;
  d.digits = least ? "1" : std::string(static_cast<size_t>(precision), '9');
  d.point = static_cast<int>(least ? 1 - scale : precision - scale);
  return DigitsText(d);
}

std::string Negated(const std::string& number) {
  return "-" + number;
}

// The edge values of a type, or false for a type Oracle would not make (its create table fails and
// Create Tables' probe says so).
bool FillValues(EdgeType& t, size_t clobBytes) {
  const CreatedColumn& c = t.created;
  const std::string& w = t.word;
  if (w == "char" || w == "varchar2") {
    const int64_t limit = w == "char" ? kCharBytes : kVarchar2Bytes;
    if (!c.length || *c.length < 1 || *c.length > limit) return false;
    t.sourceType = w == "char" ? FieldType::FixedChar : FieldType::String;
    const std::string text = FullLengthText(*c.length, limit);
    t.values = {
        {fmt::format("{} {} ({} bytes)", *c.length, *c.length == 1 ? "character" : "characters", text.size()),
         text},
        // What Copy Rows sends for a text of only blanks.
        {"only blanks", Variant(" ")}};
  } else if (w == "number") {
    if (!c.precision || !c.scale || *c.precision < 1 || *c.precision > 38 || *c.scale < -84 || *c.scale > 127)
      return false;
    t.sourceType = FieldType::Decimal;
    const std::string largest = NumberEdge(*c.precision, *c.scale, false);
    const std::string least = NumberEdge(*c.precision, *c.scale, true);
    for (const std::string& n : {largest, Negated(largest), least, Negated(least)})
      t.values.push_back({n, Variant(Decimal{n})});
  } else if (w == "float") {
    t.sourceType = FieldType::Float;
    for (double x : {1e125, -1e125, 1e-129, -1e-129}) t.values.push_back({fmt::format("{}", x), Variant(x)});
  } else if (w == "date" || w == "timestamp") {
    t.sourceType = FieldType::DateTime;
    for (const DateTime& d : {DateTime{1, 1, 1, 0, 0, 0, 0}, DateTime{9999, 12, 31, 23, 59, 59, 0},
                              DateTime{2024, 2, 29, 23, 59, 59, 997000000}})
      t.values.push_back({d.ToString(), Variant(d)});
  } else if (w == "clob") {
    t.sourceType = FieldType::Memo;
    t.values.push_back({Size(clobBytes) + " of text with 2-, 3- and 4-byte letters", Variant(LongText(clobBytes))});
  } else if (w == "blob") {
    t.sourceType = FieldType::Blob;
    t.values.push_back({Size(kBlobBytes) + " holding every byte value", Variant(Bytes{EveryByte(kBlobBytes)})});
  } else if (w == "raw") {
    if (!c.length || *c.length < 1 || *c.length > kRawBytes) return false;
    t.sourceType = FieldType::Blob;
    t.values = {
        {fmt::format("{} bytes", *c.length), Variant(Bytes{EveryByte(static_cast<size_t>(*c.length))})}};
  } else {
    return false;
  }
  return true;
}

std::string ColumnName(const EdgeType& t) {
  std::string name = "E_" + UpperAscii(t.word);
  const CreatedColumn& c = t.created;
  for (const std::optional<int64_t>& n : {c.length, c.precision, c.scale})
    if (n) name += "_" + (*n < 0 ? "M" + std::to_string(-*n) : std::to_string(*n));
  return name;
}

// The distinct types of the snapshot, in the order of their word, size and scale.
std::vector<EdgeType> TypesOf(const std::vector<StructureColumn>& columns, size_t clobBytes) {
  std::map<std::string, EdgeType> byText;
  for (const StructureColumn& col : columns) {
    const std::string text = UpperAscii(ColumnTypeText(col.type, col.size, col.dec));
    if (text.empty()) continue;
    auto [it, added] = byText.try_emplace(text);
    EdgeType& t = it->second;
    if (added) {
      t.word = LowerAscii(Trim(col.type));
      t.text = text;
      t.type = col.type;
      t.size = col.size;
      t.dec = col.dec;
      t.created = ColumnAsCreated(col.field, col.type, col.size, col.dec);
      t.example = col.table + "." + Trim(col.field);
    }
    ++t.columns;
  }
  std::vector<EdgeType> types;
  for (auto& [text, t] : byText) {
    if (!FillValues(t, clobBytes)) continue;
    t.column = ColumnName(t);
    types.push_back(std::move(t));
  }
  const auto key = [](const EdgeType& t) {
    const CreatedColumn& c = t.created;
    return std::make_tuple(t.word, c.length.value_or(0), c.precision.value_or(0), c.scale.value_or(0));
  };
  std::sort(types.begin(), types.end(),
            [&key](const EdgeType& a, const EdgeType& b) { return key(a) < key(b); });
  return types;
}

bool IsText(const CanonicalRule& rule) {
  return rule.kind == CanonicalRule::Kind::Text || rule.kind == CanonicalRule::Kind::LongText;
}

// A canonical value as a difference names it: as the content verification shows it, with its
// length for texts and binary values.
std::string Shown(const CanonicalRule& rule, const std::optional<std::string>& c) {
  std::string text = ShownCanonical(rule, c);
  if (c && IsText(rule)) text += fmt::format(" ({} characters)", Utf8Length(*c));
  if (c && rule.kind == CanonicalRule::Kind::Binary) text += fmt::format(" ({} bytes)", c->size());
  return text;
}

// The same, short: a long text or binary value by its length alone, a number of many digits with
// an exponent (1e125).
std::string Brief(const CanonicalRule& rule, const std::optional<std::string>& c) {
  if (c && IsText(rule) && Utf8Length(*c) > 12) return fmt::format("{} characters", Utf8Length(*c));
  if (c && rule.kind == CanonicalRule::Kind::Binary) return fmt::format("{} bytes", c->size());
  if (c && rule.kind == CanonicalRule::Kind::Number && c->size() > 41) {
    if (const std::optional<DecimalDigits> d = ParseDigits(*c); d && !d->digits.empty()) {
      const std::string rest = d->digits.substr(1);
      return fmt::format("{}{}{}{}e{}", d->negative ? "-" : "", d->digits[0], rest.empty() ? "" : ".", rest,
                         d->point - 1);
    }
  }
  return ShownCanonical(rule, c);
}

std::string Listed(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return out;
}

void ProbeGroup(Context& ctx, const std::string& table, const std::vector<const EdgeType*>& types,
                ProbeResult& result) {
  std::vector<std::string> clauses = {ColumnClause(kRowColumn, "number", "9", "0", "")};
  std::vector<ProbeColumn> columns = {{kRowColumn, FieldType::Integer}};
  for (const EdgeType* t : types) {
    clauses.push_back(ColumnClause(t->column, t->type, t->size, t->dec, ""));
    columns.push_back({t->column, t->sourceType});
  }
  // A row per value, its type's column holding it and every other NULL; then a row of NULL.
  std::vector<Row> rows;
  std::vector<std::vector<int64_t>> rowOf(types.size());
  for (size_t m = 0; m < types.size(); ++m) {
    for (const EdgeValue& v : types[m]->values) {
      Row row(columns.size());
      row[0] = Variant(static_cast<int64_t>(rows.size() + 1));
      row[m + 1] = v.value;
      rowOf[m].push_back(static_cast<int64_t>(rows.size() + 1));
      rows.push_back(std::move(row));
    }
  }
  Row nulls(columns.size());
  const int64_t nullRow = static_cast<int64_t>(rows.size() + 1);
  nulls[0] = Variant(nullRow);
  rows.push_back(std::move(nulls));

  const std::string created = RunScriptAnswer(ctx, UpperAscii(TableScript(table, clauses)));
  const WrittenRows w = created.empty() ? WriteProbeRows(ctx, table, columns, rows, true) : WrittenRows{};

  for (size_t m = 0; m < types.size(); ++m) {
    const EdgeType& t = *types[m];
    Probe p;
    p.area = kEdgesArea;
    p.subject = t.text;
    std::vector<std::string> labels;
    for (const EdgeValue& v : t.values) labels.push_back(v.label);
    labels.push_back("NULL");
    p.tried = fmt::format(
        "{} written into {} as Copy Rows writes them, in an array, and read back; the type of "
        "{} {}, such as {}",
        Listed(labels), table, t.columns, t.columns == 1 ? "column" : "columns", t.example);
    p.expects = "each value stored as sent: the same under the content verification's canonical form";
    p.rows = static_cast<int64_t>(labels.size());
    if (!created.empty()) {
      p.answered = "the probe table was not created: " + created;
      p.holds = false;
      result.probes.push_back(std::move(p));
      continue;
    }
    if (!w.readError.empty()) {
      p.answered = "not read back: " + w.readError;
      p.holds = false;
      result.probes.push_back(std::move(p));
      continue;
    }
    const CanonicalRule rule =
        CanonicalRuleFor(ColumnInfo{t.column, t.sourceType}, w.oracleColumns.at(m + 1));
    std::vector<std::string> stored;
    for (size_t v = 0; v < labels.size(); ++v) {
      const int64_t number = v < t.values.size() ? rowOf[m][v] : nullRow;
      const Variant sent = v < t.values.size() ? t.values[v].value : Variant();
      const std::string what = t.text + ", " + labels[v] + ": ";
      if (auto refused = w.refused.find(number); refused != w.refused.end()) {
        p.details.push_back(what + "refused: " + refused->second.error);
        continue;
      }
      const auto found = w.stored.find(number);
      if (found == w.stored.end()) {
        p.details.push_back(what + "not found when read back");
        continue;
      }
      const std::optional<std::string> sentForm = Canonical(rule, sent, true);
      const std::optional<std::string> storedForm = Canonical(rule, found->second.at(m + 1), false);
      stored.push_back(Brief(rule, storedForm));
      if (sentForm != storedForm)
        p.details.push_back(what + Shown(rule, sentForm) + " sent, " + Shown(rule, storedForm) +
                            " stored in Oracle");
    }
    p.holds = p.details.empty() && w.tableError.empty();
    if (p.details.empty())
      p.answered = "stored as sent: " + Listed(stored);
    else
      p.answered = fmt::format("{} of {} values not stored as sent", p.details.size(), labels.size());
    if (!w.tableError.empty()) p.answered += "; " + w.tableError;
    result.probes.push_back(std::move(p));
  }
}

}  // namespace

void ProbeColumnEdges(Context& ctx, ProbeResult& result, size_t clobBytes) {
  ctx.FLog.StepStart(kEdgesArea);
  const std::vector<EdgeType> types = TypesOf(ReadStructureColumns(ctx), clobBytes);
  for (const char* group : kGroups) {
    std::vector<const EdgeType*> members;
    for (const EdgeType& t : types)
      if (std::string(GroupOf(t.word)) == group) members.push_back(&t);
    if (members.empty()) continue;
    ctx.stop.Check();
    ProbeGroup(ctx, kEdgeTablePrefix + std::string(group), members, result);
  }
  ctx.FLog.StepFinish(kEdgesArea);
}

}  // namespace kestrel
