// How text compares, as the session's settings and the operands' types make Oracle compare it.
//
// SQL Language Reference, "Data Type Comparison Rules" / "Character Comparison Rules": blank-padded
// semantics only when both values are CHAR (or NCHAR), text literals or values USER returns;
// nonpadded when one of them is VARCHAR2 (a bind of a VARCHAR2 value included). Database
// Globalization Support Guide, "Linguistic Sorting and Matching" / "NLS_COMP" and "NLS_SORT": with
// NLS_COMP=LINGUISTIC (or ANSI) the comparisons of a WHERE clause, IN, DISTINCT and GROUP BY follow
// NLS_SORT, and BINARY_CI ignores letter case (Oracle documents no fold beyond letter case; the
// stand-in folds through Unicode's simple case folding, as the program does); ORDER BY follows
// NLS_SORT whatever NLS_COMP says.
//
// SQLite picks the collation of a comparison from an explicit COLLATE first (the left operand's
// before the right's), then from a column (the left's before the right's): text columns get
// ORA_VARCHAR (nonpadded) or ORA_CHAR (blank-padded), and a bind of VARCHAR2 text carries
// ORA_VARCHAR explicitly, so that a CHAR column compared with it compares nonpadded. What the
// column rule cannot see is written into the statement (TypedComparisons): a CHAR column compared
// with a VARCHAR2 column, two text literals compared, and ORDER BY under a case-blind NLS_SORT.
// Keys and indexes are built with COLLATE BINARY: their order never depends on a session's
// settings.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <regex>
#include <set>
#include <vector>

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
// collation for every pair it compares. And whether its ORDER BY ignores letter case.
bool& CaseBlind() {
  static bool blind = false;
  return blind;
}
bool& SortCaseBlind() {
  static bool blind = false;
  return blind;
}

int Compare(std::string_view a, std::string_view b, bool caseBlind) {
  if (caseBlind) return CompareFolded(a, b);
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int NonPadded(void*, int na, const void* a, int nb, const void* b) {
  return Compare({static_cast<const char*>(a), static_cast<size_t>(na)},
                 {static_cast<const char*>(b), static_cast<size_t>(nb)}, CaseBlind());
}

// An ORDER BY's key: NLS_SORT's order.
int Sorted(void*, int na, const void* a, int nb, const void* b) {
  return Compare({static_cast<const char*>(a), static_cast<size_t>(na)},
                 {static_cast<const char*>(b), static_cast<size_t>(nb)}, SortCaseBlind());
}

// Blank-padded: the shorter value counts as padded with blanks to the longer one's length, which is
// the same as comparing both without their trailing blanks.
int BlankPadded(void*, int na, const void* a, int nb, const void* b) {
  std::string_view x(static_cast<const char*>(a), static_cast<size_t>(na));
  std::string_view y(static_cast<const char*>(b), static_cast<size_t>(nb));
  while (!x.empty() && x.back() == ' ') x.remove_suffix(1);
  while (!y.empty() && y.back() == ' ') y.remove_suffix(1);
  return Compare(x, y, CaseBlind());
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
  SortCaseBlind() = Setting("NLS_SORT").ends_with("_CI");
}

void OpenComparisons(sqlite3* db) {
  sqlite3_create_collation(db, "ORA_VARCHAR", SQLITE_UTF8, nullptr, NonPadded);
  sqlite3_create_collation(db, "ORA_CHAR", SQLITE_UTF8, nullptr, BlankPadded);
  sqlite3_create_collation(db, "ORA_SORT", SQLITE_UTF8, nullptr, Sorted);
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

namespace {

// A statement's tokens, as far as its comparisons and its ORDER BY need them.
struct Token {
  enum class Kind { Name, Text, Number, Compare, Open, Close, Comma, Other };
  Kind kind = Kind::Other;
  size_t begin = 0, end = 0;
  std::string column;     // Name: its last part, upper case unless quoted
  std::string qualifier;  // Name: the parts before it
};

bool NameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '"';
}

// One part of a name at `i` (plain or quoted); where it ends.
size_t NamePart(const std::string& sql, size_t i) {
  if (sql[i] == '"') {
    const size_t close = sql.find('"', i + 1);
    return close == std::string::npos ? sql.size() : close + 1;
  }
  size_t end = i;
  while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_' ||
                              sql[end] == '$' || sql[end] == '#'))
    ++end;
  return end;
}

std::string Kept(const std::string& part) {
  return part.size() >= 2 && part.front() == '"' ? part.substr(1, part.size() - 2) : Upper(part);
}

std::vector<Token> Tokens(const std::string& sql) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (sql.compare(i, 2, "--") == 0) {
      i = std::min(sql.find('\n', i), sql.size());
      continue;
    }
    if (sql.compare(i, 2, "/*") == 0) {
      const size_t close = sql.find("*/", i + 2);
      i = close == std::string::npos ? sql.size() : close + 2;
      continue;
    }
    Token t;
    t.begin = i;
    if (c == '\'') {
      size_t j = i + 1;
      while (j < sql.size() && !(sql[j] == '\'' && (j + 1 >= sql.size() || sql[j + 1] != '\'')))
        j += sql[j] == '\'' ? 2 : 1;
      t.kind = Token::Kind::Text;
      i = std::min(j + 1, sql.size());
    } else if (NameStart(c)) {
      t.kind = Token::Kind::Name;
      size_t end = NamePart(sql, i);
      std::string last = sql.substr(i, end - i);
      while (end + 1 < sql.size() && sql[end] == '.' && NameStart(sql[end + 1])) {
        t.qualifier += (t.qualifier.empty() ? "" : ".") + Kept(last);
        const size_t next = NamePart(sql, end + 1);
        last = sql.substr(end + 1, next - end - 1);
        end = next;
      }
      t.column = Kept(last);
      i = end;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      t.kind = Token::Kind::Number;
      while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) ++i;
    } else if (c == '=' || c == '<' || c == '>' || (c == '!' && i + 1 < sql.size() && sql[i + 1] == '=')) {
      t.kind = Token::Kind::Compare;
      i += (i + 1 < sql.size() && (sql[i + 1] == '=' || (c == '<' && sql[i + 1] == '>'))) ? 2 : 1;
    } else {
      t.kind = c == '('   ? Token::Kind::Open
               : c == ')' ? Token::Kind::Close
               : c == ',' ? Token::Kind::Comma
                          : Token::Kind::Other;
      ++i;
      // A bind marker "?N" is one token.
      if (c == '?')
        while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
    }
    t.end = i;
    tokens.push_back(std::move(t));
  }
  return tokens;
}

bool IsWord(const Token& t, const char* word) {
  return t.kind == Token::Kind::Name && t.qualifier.empty() && t.column == word;
}

// Words that end or begin an operand of a comparison, and never name a column.
bool Keyword(const Token& t) {
  static const std::set<std::string> words = {
      "WHERE",  "AND",    "OR",       "NOT",       "ON",      "WHEN",  "HAVING", "THEN",
      "ELSE",   "SELECT", "SET",      "END",       "ORDER",   "GROUP", "UNION",  "MINUS",
      "EXCEPT", "FROM",   "CASE",     "INTERSECT", "INTO",    "AS",    "IS",     "IN",
      "LIKE",   "NULL",   "EXISTS",   "BETWEEN",   "ALL",     "ANY",   "SOME",   "BY",
      "ASC",    "DESC",   "DISTINCT", "LIMIT",     "OFFSET",  "FETCH", "USING",  "VALUES",
      "TRUE",   "FALSE",  "COLLATE",  "RETURNING", "CONNECT", "START", "PRIOR"};
  return t.kind == Token::Kind::Name && t.qualifier.empty() && words.contains(t.column);
}

// Whether the tokens around `at`'s operand leave it whole: nothing that binds tighter (|| + - * / a
// call, a COLLATE) beside it.
bool OperandEndsBefore(const std::vector<Token>& tokens, size_t at) {
  if (at == 0) return true;
  const Token& t = tokens[at - 1];
  return t.kind == Token::Kind::Open || t.kind == Token::Kind::Comma || Keyword(t);
}
bool OperandEndsAfter(const std::vector<Token>& tokens, size_t at, const std::string& sql) {
  if (at + 1 >= tokens.size()) return true;
  const Token& t = tokens[at + 1];
  return t.kind == Token::Kind::Close || t.kind == Token::Kind::Comma ||
         (Keyword(t) && !IsWord(t, "COLLATE")) || (t.kind == Token::Kind::Other && sql[t.begin] == ';');
}

struct ColumnRead {
  std::string table, column;  // upper case
};

int Collect(void* data, int action, const char* table, const char* column, const char*, const char*) {
  if (action == SQLITE_READ && table && column)
    static_cast<std::vector<ColumnRead>*>(data)->push_back({Upper(table), Upper(column)});
  return SQLITE_OK;
}

enum class Padding { Blank, None, Unknown };

// How the column `t` names compares by its collation, over the columns of that name the statement
// reads (of the table its qualifier names, when it names one of them).
Padding ColumnPadding(const std::vector<ColumnRead>& reads, const Token& t) {
  std::vector<const ColumnRead*> named, ofTable;
  for (const ColumnRead& r : reads) {
    if (r.column != Upper(t.column)) continue;
    named.push_back(&r);
    if (!t.qualifier.empty() && Upper(PlainTableName(r.table)) == Upper(t.qualifier)) ofTable.push_back(&r);
  }
  std::optional<Padding> padding;
  for (const ColumnRead* r : ofTable.empty() ? named : ofTable) {
    const char* collation = nullptr;
    sqlite3_table_column_metadata(Db(), "main", r->table.c_str(), r->column.c_str(), nullptr, &collation,
                                  nullptr, nullptr, nullptr);
    const Padding p = collation && std::strcmp(collation, "ORA_CHAR") == 0      ? Padding::Blank
                      : collation && std::strcmp(collation, "ORA_VARCHAR") == 0 ? Padding::None
                                                                                : Padding::Unknown;
    if (padding && *padding != p) return Padding::Unknown;
    padding = p;
  }
  return padding.value_or(Padding::Unknown);
}

}  // namespace

std::string TypedComparisons(const std::string& sql) {
  const bool sortBlind = SortCaseBlind();
  const bool charColumns = AnyFixedTextColumn();
  if (!sortBlind && !charColumns && sql.find('\'') == std::string::npos) return sql;
  const std::vector<Token> tokens = Tokens(sql);
  std::vector<std::pair<size_t, const char*>> inserts;  // position, text
  std::vector<size_t> columnPairs;                      // the comparison tokens between two columns
  for (size_t i = 1; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind != Token::Kind::Compare) continue;
    const Token &left = tokens[i - 1], &right = tokens[i + 1];
    if (!OperandEndsBefore(tokens, i - 1) || !OperandEndsAfter(tokens, i + 1, sql)) continue;
    // Two text literals compare blank-padded: the left one says so explicitly.
    if (left.kind == Token::Kind::Text && right.kind == Token::Kind::Text)
      inserts.emplace_back(left.end, " COLLATE ORA_CHAR");
    if (charColumns && left.kind == Token::Kind::Name && right.kind == Token::Kind::Name && !Keyword(left) &&
        !Keyword(right) &&
        (FixedTextColumnNamed(Upper(left.column)) || FixedTextColumnNamed(Upper(right.column))))
      columnPairs.push_back(i);
  }
  if (!columnPairs.empty()) {
    // The columns the statement reads, as SQLite resolves its names.
    std::vector<ColumnRead> reads;
    sqlite3_set_authorizer(Db(), Collect, &reads);
    sqlite3_stmt* q = nullptr;
    const bool prepared = sqlite3_prepare_v2(Db(), sql.c_str(), -1, &q, nullptr) == SQLITE_OK;
    sqlite3_finalize(q);
    sqlite3_set_authorizer(Db(), nullptr, nullptr);
    // A CHAR column compared with a VARCHAR2 one: the right side's ORA_VARCHAR made explicit.
    for (const size_t i : prepared ? columnPairs : std::vector<size_t>{}) {
      const Padding left = ColumnPadding(reads, tokens[i - 1]), right = ColumnPadding(reads, tokens[i + 1]);
      if ((left == Padding::Blank && right == Padding::None) ||
          (left == Padding::None && right == Padding::Blank))
        inserts.emplace_back(tokens[i + 1].end, " COLLATE ORA_VARCHAR");
    }
  }
  if (sortBlind) {
    // Each key of an ORDER BY in NLS_SORT's order, before its ASC, DESC or NULLS FIRST / LAST.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (!IsWord(tokens[i], "ORDER") || !IsWord(tokens[i + 1], "BY")) continue;
      int depth = 0;
      size_t begin = i + 2;
      bool collated = false;
      for (size_t k = begin;; ++k) {
        const bool last = k >= tokens.size();
        const Token* t = last ? nullptr : &tokens[k];
        bool ends = last;
        if (t && t->kind == Token::Kind::Open) ++depth;
        if (t && t->kind == Token::Kind::Close && depth-- == 0) ends = true;
        if (t && depth == 0 &&
            (IsWord(*t, "LIMIT") || IsWord(*t, "OFFSET") || IsWord(*t, "FETCH") || IsWord(*t, "FOR") ||
             IsWord(*t, "UNION") || IsWord(*t, "INTERSECT") || IsWord(*t, "MINUS") || IsWord(*t, "EXCEPT")))
          ends = true;
        if (t && t->kind == Token::Kind::Other && sql[t->begin] == ';') ends = true;
        const bool item = ends || (t->kind == Token::Kind::Comma && depth == 0);
        if (t && IsWord(*t, "COLLATE")) collated = true;
        if (item) {
          size_t stop = k;
          if (stop >= begin + 2 && (IsWord(tokens[stop - 1], "FIRST") || IsWord(tokens[stop - 1], "LAST")) &&
              IsWord(tokens[stop - 2], "NULLS"))
            stop -= 2;
          if (stop > begin && (IsWord(tokens[stop - 1], "ASC") || IsWord(tokens[stop - 1], "DESC"))) --stop;
          if (stop > begin && !collated) inserts.emplace_back(tokens[stop - 1].end, " COLLATE ORA_SORT");
          begin = k + 1;
          collated = false;
        }
        if (ends) break;
      }
    }
  }
  if (inserts.empty()) return sql;
  std::sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string out = sql;
  for (const auto& [at, text] : inserts) out.insert(at, text);
  return out;
}

}  // namespace standin
