// How text compares, as the session's settings and the operands' types make Oracle compare it.
//
// SQL Language Reference, "Data Type Comparison Rules" / "Character Comparison Rules": blank-padded
// semantics only when both values are CHAR (or NCHAR) or text literals; nonpadded when one of them
// is VARCHAR2 (a bind of a VARCHAR2 value included). Database Globalization Support Guide,
// "Linguistic Sorting and Matching" / "NLS_COMP": with NLS_COMP=LINGUISTIC (or ANSI) the
// comparisons of a WHERE clause, IN, ORDER BY, DISTINCT and GROUP BY follow NLS_SORT, and
// BINARY_CI ignores letter case (Oracle documents no fold beyond letter case; the stand-in folds
// through Unicode's simple case folding, as the program does).
//
// SQLite picks the collation of a comparison from an explicit COLLATE first, then from a column:
// text columns get ORA_VARCHAR (nonpadded) or ORA_CHAR (blank-padded), and a bind of VARCHAR2 text
// carries ORA_VARCHAR explicitly, so that a CHAR column compared with it compares nonpadded. Keys
// and indexes are built with COLLATE BINARY: their order never depends on a session's settings.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>

#include "StandinObjects.h"
#include "base/CaseFold.h"

namespace standin {

namespace {

// Letters compared without case: ASCII at once, any other text through its fold.
int CompareFolded(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  for (; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 0x80 || y >= 0x80) break;
    const int fx = std::tolower(x), fy = std::tolower(y);
    if (fx != fy) return fx < fy ? -1 : 1;
  }
  if (i == n) return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
  const std::string fa = kestrel::FoldCaseText(a.substr(i)), fb = kestrel::FoldCaseText(b.substr(i));
  const int c = fa.compare(fb);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// CaseBlindComparisons() for the statement that runs, read once before it: a sort calls the
// collation for every pair it compares.
bool& CaseBlind() {
  static bool blind = false;
  return blind;
}

int Compare(std::string_view a, std::string_view b) {
  if (CaseBlind()) return CompareFolded(a, b);
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int NonPadded(void*, int na, const void* a, int nb, const void* b) {
  return Compare({static_cast<const char*>(a), static_cast<size_t>(na)},
                 {static_cast<const char*>(b), static_cast<size_t>(nb)});
}

// Blank-padded: the shorter value counts as padded with blanks to the longer one's length, which is
// the same as comparing both without their trailing blanks.
int BlankPadded(void*, int na, const void* a, int nb, const void* b) {
  std::string_view x(static_cast<const char*>(a), static_cast<size_t>(na));
  std::string_view y(static_cast<const char*>(b), static_cast<size_t>(nb));
  while (!x.empty() && x.back() == ' ') x.remove_suffix(1);
  while (!y.empty() && y.back() == ' ') y.remove_suffix(1);
  return Compare(x, y);
}

// The running statement's session's own setting.
std::string Setting(const char* name) {
  return Upper(Trim(SessionSetting(Global().running, name)));
}

}  // namespace

bool CaseBlindComparisons() {
  const std::string comp = Setting("NLS_COMP");
  const std::string sort = Setting("NLS_SORT");
  return (comp == "LINGUISTIC" || comp == "ANSI") && sort.ends_with("_CI");
}

void BeginComparisons() {
  CaseBlind() = CaseBlindComparisons();
}

void OpenComparisons(sqlite3* db) {
  sqlite3_create_collation(db, "ORA_VARCHAR", SQLITE_UTF8, nullptr, NonPadded);
  sqlite3_create_collation(db, "ORA_CHAR", SQLITE_UTF8, nullptr, BlankPadded);
}

std::string TextCollation(bool fixed) {
  return fixed ? " COLLATE ORA_CHAR" : " COLLATE ORA_VARCHAR";
}

bool DeclaresKey(const std::string& columnDefinition) {
  static const std::regex key(R"(\b(PRIMARY\s+KEY|UNIQUE)\b)", std::regex::icase);
  return std::regex_search(columnDefinition, key);
}

std::string BinaryKeyColumns(const std::string& item) {
  static const std::regex key(R"(^(\s*(?:CONSTRAINT\s+\S+\s+)?(?:PRIMARY\s+KEY|UNIQUE)\s*\()([^)]*)\))",
                              std::regex::icase);
  std::smatch m;
  if (!std::regex_search(item, m, key)) return item;
  std::string columns;
  size_t start = 0;
  const std::string list = m[2];
  while (true) {
    const size_t comma = list.find(',', start);
    columns += (columns.empty() ? "" : ", ") + Trim(list.substr(start, comma - start)) + " COLLATE BINARY";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return m[1].str() + columns + ")" + m.suffix().str();
}

std::string NullForEmptyText(const std::string& sql) {
  if (sql.find("''") == std::string::npos) return sql;
  std::string out;
  out.reserve(sql.size());
  for (size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (c == '"') {
      const size_t end = sql.find('"', i + 1);
      const size_t stop = end == std::string::npos ? sql.size() : end + 1;
      out.append(sql, i, stop - i);
      i = stop;
    } else if (c == '\'') {
      // A literal runs to the quote that is not doubled.
      size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == '\'' && j + 1 < sql.size() && sql[j + 1] == '\'') {
          j += 2;
        } else if (sql[j] == '\'') {
          break;
        } else {
          ++j;
        }
      }
      const size_t stop = std::min(j + 1, sql.size());
      // SQL Language Reference, "Nulls": "Oracle Database currently treats a character value with
      // a length of zero as null".
      if (stop - i == 2 && j < sql.size())
        out += "NULL";
      else
        out.append(sql, i, stop - i);
      i = stop;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string BindMarker(const Stmt& stmt, ub4 position) {
  const auto found = stmt.binds.find(position);
  const std::string marker = "?" + std::to_string(position);
  if (found == stmt.binds.end()) return marker;
  switch (found->second->dty) {
    case SQLT_CHR:
    case SQLT_STR:
    case SQLT_LNG:
    case SQLT_CLOB:
      return "(" + marker + " COLLATE ORA_VARCHAR)";
    default:
      return marker;
  }
}

}  // namespace standin
