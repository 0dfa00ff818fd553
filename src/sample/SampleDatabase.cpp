#include "sample/SampleDatabase.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <variant>

#include "db/CivilDays.h"
#include "sample/SampleSchema.h"

namespace kestrel::sample {

namespace {

// splitmix64: the same numbers on every platform, unlike the standard distributions.
struct Rng {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int64_t Below(int64_t n) { return n <= 0 ? 0 : static_cast<int64_t>(Next() % static_cast<uint64_t>(n)); }
  bool OneIn(int n) { return Below(n) == 0; }
};

// Where each table's generator starts, from its name (FNV-1a), so a table's rows do not depend on
// the others'.
uint64_t StartOf(const std::string& name) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// At this many document lines (the default size) and above, the documents' memos and files are
// full size (memos of 1 to 3 MB); smaller samples shrink them in proportion.
constexpr int64_t kBigMoveItems = 114000;

using Blob = SampleBytes;
using Value = SampleValue;

// Words in the scripts a TESSARON site's texts come in.
constexpr const char* kWords[] = {
    "Kestrel", "steel",    "bolt",    "pallet", "invoice", "Müller",   "Ærø",      "café",     "Škoda",
    "čevapi",  "Łódź",     "Øresund", "Ελλάδα", "σκρίνιο", "Москва",   "склад",    "накладна", "東京",
    "倉庫",    "請求書",   "서울",    "창고",   "القاهرة", "مخزن",     "ירושלים",  "मुंबई",      "ไทย",
    "Ağrı",    "İstanbul", "Þór",     "naïve",  "€uro",    "“quoted”", "tab\there"};

size_t Utf8Chars(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// At most `chars` characters of `s`, cut between characters.
std::string CutChars(const std::string& s, size_t chars) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == chars) return s.substr(0, i);
  }
  return s;
}

std::string Words(Rng& rng, size_t chars) {
  std::string out;
  const size_t words = 1 + rng.Below(5);
  for (size_t w = 0; w < words; ++w) {
    if (!out.empty()) out += ' ';
    out += kWords[rng.Below(std::size(kWords))];
  }
  if (rng.OneIn(15)) out += "   ";  // trailing blanks, as users leave them
  return Utf8Chars(out) > chars ? CutChars(out, chars) : out;
}

std::string Date(int64_t days, int64_t seconds) {
  int y = 0, m = 0, d = 0;
  CivilFromDays(days, y, m, d);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, m, d, seconds / 3600, seconds / 60 % 60,
                     seconds % 60);
}

std::string Decimal(Rng& rng, int precision, int scale) {
  const int whole = std::min(precision - scale, 6);
  int64_t limit = 1;
  for (int i = 0; i < whole; ++i) limit *= 10;
  std::string out = std::to_string(rng.Below(limit));
  if (scale > 0) {
    out += '.';
    for (int i = 0; i < scale; ++i) out += static_cast<char>('0' + rng.Below(10));
  }
  return rng.OneIn(20) ? "-" + out : out;
}

std::string Bytes(Rng& rng, size_t n) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(rng.Next() & 0xFF);
  return out;
}

// Sizes in parentheses of a declared type: "decimal(19,4)" gives 19 and 4.
std::pair<int, int> Sizes(const std::string& type) {
  const size_t open = type.find('(');
  if (open == std::string::npos) return {0, 0};
  const int first = std::stoi(type.substr(open + 1));
  const size_t comma = type.find(',', open);
  return {first, comma == std::string::npos ? 0 : std::stoi(type.substr(comma + 1))};
}

void Check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}
void Exec(sqlite3* db, const std::string& sql) {
  Check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
}

// Creates a table in the database, with the columns the source has as it declares them, and
// inserts rows into it.
class TableWriter {
 public:
  TableWriter(sqlite3* db, const SampleTable& t) : db_(db), name_(t.name) {
    std::string columns, marks, ddl;
    for (const SampleColumn& c : t.columns) {
      if (c.sourceType.empty()) continue;
      columns += (columns.empty() ? "" : ",") + c.name;
      marks += marks.empty() ? "?" : ",?";
      ddl += (ddl.empty() ? "" : ", ") + c.name + " " + c.sourceType;
      ++width_;
    }
    Exec(db, "CREATE TABLE " + t.name + " (" + ddl + ")");
    sqlite3_stmt* raw = nullptr;
    Check(db, sqlite3_prepare_v2(
                  db, ("INSERT INTO " + t.name + " (" + columns + ") VALUES (" + marks + ")").c_str(), -1,
                  &raw, nullptr));
    insert_.reset(raw);
  }

  // `values`: one for each column the source has, in order.
  void Insert(const std::vector<Value>& values) {
    if (values.size() != width_)
      throw std::runtime_error(
          fmt::format("a row of {} values for the {} columns of {}", values.size(), width_, name_));
    for (size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i) + 1, values[i]);
    Check(db_, sqlite3_step(insert_.get()));
    sqlite3_reset(insert_.get());
  }

 private:
  void Bind(int i, const Value& v) {
    sqlite3_stmt* q = insert_.get();
    if (const auto* n = std::get_if<int64_t>(&v)) {
      sqlite3_bind_int64(q, i, *n);
    } else if (const auto* d = std::get_if<double>(&v)) {
      sqlite3_bind_double(q, i, *d);
    } else if (const auto* s = std::get_if<std::string>(&v)) {
      sqlite3_bind_text(q, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else if (const auto* b = std::get_if<Blob>(&v)) {
      sqlite3_bind_blob(q, i, b->bytes.data(), static_cast<int>(b->bytes.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(q, i);
    }
  }

  sqlite3* db_;
  std::string name_;
  size_t width_ = 0;
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> insert_{nullptr, sqlite3_finalize};
};

class Writer {
 public:
  explicit Writer(std::vector<SampleTable> tables) : tables_(std::move(tables)) {
    for (const SampleTable& t : tables_) rows_[t.name] = t.rows;
  }

  // The key of row `i` of a table whose key is one text or number column.
  std::string Key(const std::string& table, int64_t i) const {
    if (table == "tHE_Move") return fmt::format("26-{:010}", i + 1);
    if (table == "tHE_SetSubj") return fmt::format("S{:06}", i + 1);
    if (table == "tHE_SetItem") return fmt::format("I{:06}", i + 1);
    if (table == "tHE_SetEmployee") return fmt::format("W{:05}", i + 1);
    return fmt::format("K{:04}", i + 1);
  }
  std::string AnyKey(const std::string& table, Rng& rng) const {
    return Key(table, rng.Below(rows_.at(table)));
  }

  Value Generated(const SampleTable& t, const SampleColumn& c, int64_t i, Rng& rng) const {
    const std::string& n = c.name;
    if (t.name == "tHE_SetItemPrice") {
      const int64_t items = rows_.at("tHE_SetItem");
      if (n == "acIdent") return Key("tHE_SetItem", i % items);
      if (n == "acPriceType") return Key("tHE_SetPriceType", i / items);
    }
    if (t.name == "tHE_MoveItem") {
      const int64_t moves = rows_.at("tHE_Move");
      if (n == "acKey") return Key("tHE_Move", i % moves);
      if (n == "anNo") return i / moves + 1;
    }
    if (t.name == "tHE_Calendar" && n == "adDate") {
      // From 1753-01-01 to 9999-12-31, the range SQL Server's datetime holds.
      const int64_t first = DaysFromCivil(1753, 1, 1), last = DaysFromCivil(9999, 12, 31);
      return Date(first + (last - first) * i / std::max<int64_t>(1, t.rows - 1), 0);
    }
    if (!t.indexes.empty() && t.indexes[0].primary && t.indexes[0].fields == n)
      return c.sourceType == "int" ? Value(i + 1) : Value(Key(t.name, i));
    for (const SampleForeignKey& fk : t.foreignKeys)
      if (fk.field == n) return rng.OneIn(25) ? Value() : Value(AnyKey(fk.refTable, rng));
    const auto [size, scale] = Sizes(c.sourceType);
    if (c.sourceType.starts_with("varchar")) return rng.OneIn(30) ? Value() : Value(Words(rng, size));
    if (c.sourceType.starts_with("char"))
      return std::string(1, "TF"[rng.Below(2)]) + std::string(size - 1, ' ');
    if (c.sourceType == "int" || c.sourceType == "smallint") return rng.Below(30000);
    // Numbers that fit their Oracle column: only the planted ones do not.
    if (c.sourceType.starts_with("decimal")) return Decimal(rng, std::stoi(c.oraSize), std::stoi(c.oraDec));
    if (c.sourceType == "datetime") {
      if (rng.OneIn(40)) return Value();
      const int64_t from = DaysFromCivil(n == "adBirth" ? 1940 : 1995, 1, 1);
      return Date(from + rng.Below(11000), n == "adBirth" ? 0 : rng.Below(86400));
    }
    if (c.sourceType == "text") {
      if (t.name == "tHE_Document") {
        // Memos of a few MB, and some short ones.
        const size_t large = static_cast<size_t>(
            (i + 1) * 1024 * 1024 * std::min(rows_.at("tHE_MoveItem"), kBigMoveItems) / kBigMoveItems);
        const size_t bytes = i < 3 ? std::max<size_t>(large, 4000) : 2000 + rng.Below(60000);
        std::string memo;
        while (memo.size() < bytes) memo += Words(rng, 80) + (rng.OneIn(8) ? "\r\n" : " ");
        return memo;
      }
      if (rng.OneIn(3)) return Value();
      std::string memo;
      for (int64_t k = rng.Below(40); k >= 0; --k) memo += Words(rng, 80) + " ";
      return memo;
    }
    if (c.sourceType == "blob") {
      if (t.name == "tHE_Document")
        return Blob{Bytes(rng, (50000 + rng.Below(400000)) *
                                   std::min(rows_.at("tHE_MoveItem"), kBigMoveItems) / kBigMoveItems)};
      return rng.OneIn(4) ? Value(Blob{Bytes(rng, 16 + rng.Below(3000))}) : Value();
    }
    return Value();
  }

  // Rows beyond the generated ones, by table: one problem of each kind the check names, and the
  // rows a table needs as they are.
  std::vector<std::map<std::string, Value>> Planted(const std::string& table) const {
    // Names too long, the longest between the others in the order of rows and of keys, one key
    // with the characters HTML and CSV must escape.
    if (table == "tHE_SetSubj")
      return {{{"acSubject", "S-LONG-A"}, {"acName2", std::string(40, 'x') + " Handel GmbH"}},
              {{"acSubject", "S-LONG-B<&>"}, {"acName2", std::string(60, 'x') + " GmbH & Co. KG"}},
              {{"acSubject", "S-LONG-C"}, {"acName2", std::string(45, 'x') + " d.o.o. Ljubljana"}}};
    if (table == "tHE_MoveItem")
      return {{{"acKey", Key("tHE_Move", 0)}, {"anNo", 100001}, {"anQty", "1234567890123.5"}},
              {{"acKey", Key("tHE_Move", 0)}, {"anNo", 100002}, {"anRebate", "1.555"}},
              {{"acKey", "26-9999999991"}, {"anNo", 1}, {"acName", "line of no document"}},
              {{"acKey", "26-9999999991"}, {"anNo", 2}, {"acName", "line of no document"}}};
    if (table == "tHE_Move") return {{{"acKey", "26-0000000000"}, {"adDateValid", "1582-10-10 00:00:00"}}};
    if (table == "tHE_SetColour")
      return {{{"acCode", "Red"}, {"acName", "red"}}, {{"acCode", "RED"}, {"acName", "RED"}}};
    if (table == "tHE_SetSize")
      return {{{"acCode", ""}, {"acName", "no size"}}, {{"acCode", "   "}, {"acName", "blank"}}};
    if (table == "tRX_User")
      return {{{"acUserID", "ADMIN"}, {"acName", "Administrator"}},
              {{"acUserID", "carla"}, {"acName", "Carla Ž."}},
              {{"acUserID", "2nd.shift"}, {"acName", "the night shift's common log-on"}}};
    if (table == "tRX_SQLiStep")
      return {{{"acKey", "PRT0001"},
               {"anNo", 1},
               {"acView", "V"},
               {"acSetOf", "S"},
               {"acDescr", "Invoices"},
               {"acSQLExp", "select * from tHE_Move where acDocType = :DocType"}},
              {{"acKey", "PRT0002"},
               {"anNo", 1},
               {"acView", "V"},
               {"acSetOf", "S"},
               {"acDescr", "Stock"},
               {"acSQLExp", "select acIdent, sum(anQty) from tHE_Stock group by acIdent"}}};
    return {};
  }

  void Write(sqlite3* db) {
    Exec(db, "BEGIN");
    std::vector<Value> row;
    for (const SampleTable& t : tables_) {
      TableWriter table(db, t);
      Rng rng{StartOf(t.name)};
      const int64_t generated = t.name == "tRX_User" || t.name == "tRX_SQLiStep" ? 0 : t.rows;
      for (int64_t i = 0; i < generated; ++i) {
        row.clear();
        for (const SampleColumn& c : t.columns)
          if (!c.sourceType.empty()) row.push_back(Generated(t, c, i, rng));
        table.Insert(row);
      }
      for (const auto& planted : Planted(t.name)) {
        row.clear();
        for (const SampleColumn& c : t.columns) {
          if (c.sourceType.empty()) continue;
          auto found = planted.find(c.name);
          row.push_back(found != planted.end() ? found->second : Value());
        }
        table.Insert(row);
      }
    }
    Exec(db, "COMMIT");
  }

 private:
  std::vector<SampleTable> tables_;
  std::map<std::string, int64_t> rows_;
};

}  // namespace

void WriteSampleDatabase(const std::string& path, int64_t rows) {
  const std::string partial = path + ".partial";
  std::filesystem::remove(partial);
  sqlite3* db = nullptr;
  if (sqlite3_open(partial.c_str(), &db) != SQLITE_OK) {
    const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("Cannot write the sample database \"" + path + "\": " + reason);
  }
  try {
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    Writer(SampleTables(rows)).Write(db);
  } catch (const std::exception& e) {
    sqlite3_close(db);
    std::filesystem::remove(partial);
    throw std::runtime_error("Cannot write the sample database \"" + path + "\": " + e.what());
  }
  sqlite3_close(db);
  std::filesystem::rename(partial, path);
}

void AddToSampleDatabase(const std::string& path, const std::vector<AddedTable>& tables) {
  sqlite3* db = nullptr;
  try {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error(db ? sqlite3_errmsg(db) : "out of memory");
    Exec(db, "BEGIN");
    for (const AddedTable& added : tables) {
      TableWriter table(db, added.table);
      for (const std::vector<Value>& row : added.rows) table.Insert(row);
    }
    Exec(db, "COMMIT");
  } catch (const std::exception& e) {
    sqlite3_close(db);  // a transaction left open is rolled back
    throw std::runtime_error("Cannot add to the sample database \"" + path + "\": " + e.what());
  }
  sqlite3_close(db);
}

}  // namespace kestrel::sample
