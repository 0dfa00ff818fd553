// Division as Oracle's NUMBER does it: SQLite divides two integers as integers (7/2 is 3) and
// gives NULL for a zero divisor, where Oracle gives 3.5 and ORA-01476. Every division of a
// statement becomes STANDIN_QUOTIENT(dividend, divisor): the exact quotient held as a NUMBER holds
// it (Oracle Database SQL Language Reference, "Data Types", NUMBER Data Type: 20 base-100 digits,
// ORA-01426 from 1e126 on).

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "StandinNumber.h"
#include "StandinObjects.h"

namespace standin {

namespace {

void Quotient(sqlite3_context* c, int, sqlite3_value** v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL)
    return sqlite3_result_null(c);
  const std::optional<Rational> dividend = SqliteNumber(v[0]), divisor = SqliteNumber(v[1]);
  if (!dividend || !divisor) return sqlite3_result_error(c, "ORA-01722: invalid number", -1);
  if (sgn(*divisor) == 0) return sqlite3_result_error(c, "ORA-01476: divisor is equal to zero", -1);
  Rational quotient = *dividend / *divisor;
  if (HoldAsNumber(quotient) == NumberRange::Overflow)
    return sqlite3_result_error(c, "ORA-01426: numeric overflow", -1);
  if (const auto whole = WholeInt64(quotient)) return sqlite3_result_int64(c, *whole);
  // A quotient that a double holds exactly stays a number for SQLite's comparisons and arithmetic;
  // any other is exact text, as a NUMBER column keeps its decimals.
  const std::string text = NumberText(quotient);
  const double near = std::strtod(text.c_str(), nullptr);
  if (NumberFromDouble(near) == quotient) return sqlite3_result_double(c, near);
  sqlite3_result_text(c, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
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

// ---- Backwards, over the statement rewritten so far: where the dividend starts. ----

size_t SkipBlanksBack(const std::string& s, size_t i) {
  while (i > 0) {
    if (std::isspace(static_cast<unsigned char>(s[i - 1]))) {
      --i;
    } else if (i >= 2 && s.compare(i - 2, 2, "*/") == 0 && s.rfind("/*", i - 2) != std::string::npos) {
      i = s.rfind("/*", i - 2);
    } else {
      break;
    }
  }
  return i;
}

// The start of the quoted text that ends just before `i`; a doubled quote stays inside.
size_t QuoteStartBack(const std::string& s, size_t i) {
  const char quote = s[i - 1];
  for (size_t j = i - 1; j > 0; --j) {
    if (s[j - 1] != quote) continue;
    if (j >= 2 && s[j - 2] == quote) {
      --j;
      continue;
    }
    return j - 1;
  }
  return 0;
}

// Steps back over one character, or over the whole quoted text that ends there.
size_t StepBack(const std::string& s, size_t i) {
  return s[i - 1] == '\'' || s[i - 1] == '"' ? QuoteStartBack(s, i) : i - 1;
}

// The start of the bracket that opens the one just before `i`.
size_t BracketStartBack(const std::string& s, size_t i) {
  int depth = 0;
  while (i > 0) {
    if (s[i - 1] == ')') ++depth;
    if (s[i - 1] == '(' && --depth == 0) return i - 1;
    i = StepBack(s, i);
  }
  return 0;
}

// The start of a name with its qualifiers, or of a number, ending just before `i`.
size_t NameStartBack(const std::string& s, size_t i) {
  size_t j = i;
  while (j > 0) {
    if (IsNameChar(s[j - 1]) || s[j - 1] == '.') {
      --j;
    } else if (s[j - 1] == '"' && j < i && s[j] == '.') {
      j = QuoteStartBack(s, j);
    } else if ((s[j - 1] == '-' || s[j - 1] == '+') && j >= 3 && (s[j - 2] == 'e' || s[j - 2] == 'E') &&
               (std::isdigit(static_cast<unsigned char>(s[j - 3])) || s[j - 3] == '.')) {
      // A number's exponent, when what stands before it is a number.
      size_t k = j - 2;
      while (k > 0 && (std::isdigit(static_cast<unsigned char>(s[k - 1])) || s[k - 1] == '.')) --k;
      if (k > 0 && IsNameChar(s[k - 1])) break;
      j = k;
    } else {
      break;
    }
  }
  if (j > 0 && (s[j - 1] == '?' || s[j - 1] == ':')) --j;
  return j;
}

// The start of the CASE whose END ends just before `i`.
size_t CaseStartBack(const std::string& s, size_t i) {
  int depth = 0;
  while (i > 0) {
    if (IsNameChar(s[i - 1])) {
      size_t b = i;
      while (b > 0 && IsNameChar(s[b - 1])) --b;
      if (IsWord(s, b, i, "END")) ++depth;
      if (IsWord(s, b, i, "CASE") && --depth == 0) return b;
      i = b;
    } else {
      i = StepBack(s, i);
    }
  }
  return 0;
}

// The start of the term that ends just before `i`, or `i` when none does.
size_t TermStartBack(const std::string& s, size_t i) {
  if (i == 0) return i;
  const char c = s[i - 1];
  if (c == ')') {
    const size_t open = BracketStartBack(s, i);
    const size_t before = SkipBlanksBack(s, open);
    return before > 0 && (IsNameChar(s[before - 1]) || s[before - 1] == '"') ? NameStartBack(s, before)
                                                                             : open;
  }
  if (c == '\'') return QuoteStartBack(s, i);
  if (c == '"' || IsNameChar(c)) {
    const size_t start = c == '"' ? NameStartBack(s, QuoteStartBack(s, i)) : NameStartBack(s, i);
    return IsWord(s, start, i, "END") ? CaseStartBack(s, i) : start;
  }
  return i;
}

// The start of the dividend of a "/" that follows `s`: its terms joined by "*" and "/", which bind
// alike and from the left; a sign before it stays outside, as it changes no quotient's size.
size_t DividendStart(const std::string& s) {
  size_t i = SkipBlanksBack(s, s.size());
  for (;;) {
    const size_t start = TermStartBack(s, i);
    if (start == i) return std::string::npos;
    const size_t before = SkipBlanksBack(s, start);
    if (before == 0 || (s[before - 1] != '*' && s[before - 1] != '/')) return start;
    i = SkipBlanksBack(s, before - 1);
  }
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
      const size_t dividend = DividendStart(out);
      if (end > start && dividend != std::string::npos) {
        out.resize(SkipBlanksBack(out, out.size()));
        out.insert(dividend, "STANDIN_QUOTIENT(");
        out += ", " + RewriteDivisions(sql.substr(start, end - start)) + ")";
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
  sqlite3_create_function(db, "STANDIN_QUOTIENT", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Quotient,
                          nullptr, nullptr);
}

}  // namespace standin
