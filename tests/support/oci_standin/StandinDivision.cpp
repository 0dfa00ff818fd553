// Division as Oracle's NUMBER does it: SQLite divides two integers as integers (7/2 is 3) and
// gives NULL for a zero divisor, where Oracle gives 3.5 and ORA-01476. Every divisor of a
// statement is passed through STANDIN_DIVISOR, which makes it a double, so the quotient is exact
// where a double carries it and a whole quotient still reads as a whole number.

#include <cctype>
#include <cstring>

#include "StandinObjects.h"

namespace standin {

namespace {

void Divisor(sqlite3_context* c, int, sqlite3_value** v) {
  switch (sqlite3_value_numeric_type(v[0])) {
    case SQLITE_NULL:
      return sqlite3_result_null(c);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
      const double d = sqlite3_value_double(v[0]);
      if (d == 0) return sqlite3_result_error(c, "ORA-01476: divisor is equal to zero", -1);
      return sqlite3_result_double(c, d);
    }
    default:
      return sqlite3_result_error(c, "ORA-01722: invalid number", -1);
  }
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// The index after the quoted text that starts at `i`; a doubled quote stays inside.
size_t AfterQuote(const std::string& s, size_t i) {
  const char quote = s[i];
  for (++i; i < s.size(); ++i) {
    if (s[i] != quote) continue;
    if (i + 1 < s.size() && s[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return s.size();
}

// The index after the comment that starts at `i`, or `i` when none does.
size_t AfterComment(const std::string& s, size_t i) {
  if (s.compare(i, 2, "--") == 0) {
    const size_t end = s.find('\n', i);
    return end == std::string::npos ? s.size() : end + 1;
  }
  if (s.compare(i, 2, "/*") == 0) {
    const size_t end = s.find("*/", i + 2);
    return end == std::string::npos ? s.size() : end + 2;
  }
  return i;
}

size_t SkipBlanks(const std::string& s, size_t i) {
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
    } else if (const size_t after = AfterComment(s, i); after != i) {
      i = after;
    } else {
      break;
    }
  }
  return i;
}

// The index after the bracket that closes the one at `i`.
size_t AfterBrackets(const std::string& s, size_t i) {
  int depth = 0;
  while (i < s.size()) {
    if (s[i] == '\'' || s[i] == '"') {
      i = AfterQuote(s, i);
      continue;
    }
    if (const size_t after = AfterComment(s, i); after != i) {
      i = after;
      continue;
    }
    if (s[i] == '(') ++depth;
    if (s[i] == ')' && --depth == 0) return i + 1;
    ++i;
  }
  return s.size();
}

size_t AfterName(const std::string& s, size_t i) {
  while (i < s.size() && IsNameChar(s[i])) ++i;
  return i;
}

bool IsWord(const std::string& s, size_t from, size_t to, const char* word) {
  if (to - from != std::strlen(word)) return false;
  for (size_t k = from; k < to; ++k)
    if (std::toupper(static_cast<unsigned char>(s[k])) != word[k - from]) return false;
  return true;
}

// The index after the END that closes the CASE at `i`.
size_t AfterCase(const std::string& s, size_t i) {
  int depth = 0;
  while (i < s.size()) {
    if (s[i] == '\'' || s[i] == '"') {
      i = AfterQuote(s, i);
    } else if (IsNameChar(s[i])) {
      const size_t end = AfterName(s, i);
      if (IsWord(s, i, end, "CASE")) ++depth;
      if (IsWord(s, i, end, "END") && --depth == 0) return end;
      i = end;
    } else {
      ++i;
    }
  }
  return s.size();
}

// The end of the divisor that starts at `i`, or `i` when none is there: its signs, then a number,
// a bind, a quoted text, a name with its qualifiers and arguments, a bracketed expression or a
// CASE ... END. Nothing binds tighter than division in Oracle, so that is the whole divisor.
size_t OperandEnd(const std::string& s, size_t i) {
  i = SkipBlanks(s, i);
  while (i < s.size() && (s[i] == '-' || s[i] == '+')) i = SkipBlanks(s, i + 1);
  if (i >= s.size()) return i;
  if (s[i] == '(') return AfterBrackets(s, i);
  if (s[i] == '\'') return AfterQuote(s, i);
  if (s[i] == '?' || s[i] == ':') return AfterName(s, i + 1);
  if (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.') {
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    }
    return i;
  }
  if (s[i] != '"' && !IsNameChar(s[i])) return i;
  size_t end = s[i] == '"' ? AfterQuote(s, i) : AfterName(s, i);
  if (IsWord(s, i, end, "CASE")) return AfterCase(s, i);
  while (end < s.size() && s[end] == '.' && end + 1 < s.size())
    end = s[end + 1] == '"' ? AfterQuote(s, end + 1) : AfterName(s, end + 1);
  if (const size_t open = SkipBlanks(s, end); open < s.size() && s[open] == '(')
    return AfterBrackets(s, open);
  return end;
}

}  // namespace

std::string RewriteDivisions(const std::string& sql) {
  if (sql.find('/') == std::string::npos) return sql;
  std::string out;
  size_t i = 0;
  while (i < sql.size()) {
    size_t next = i + 1;
    if (sql[i] == '\'' || sql[i] == '"') {
      next = AfterQuote(sql, i);
    } else if (const size_t after = AfterComment(sql, i); after != i) {
      next = after;
    } else if (sql[i] == '/') {
      const size_t start = SkipBlanks(sql, i + 1);
      const size_t end = OperandEnd(sql, start);
      if (end > start) {
        out += "/ STANDIN_DIVISOR(" + RewriteDivisions(sql.substr(start, end - start)) + ")";
        i = end;
        continue;
      }
    }
    out.append(sql, i, next - i);
    i = next;
  }
  return out;
}

std::string RewriteExpressions(const std::string& sql) {
  return RewriteDivisions(RewriteSequenceCalls(sql));
}

void OpenDivision(sqlite3* db) {
  sqlite3_create_function(db, "STANDIN_DIVISOR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Divisor,
                          nullptr, nullptr);
}

}  // namespace standin
