#include "db/ScriptSplitter.h"

#include <string_view>

#include "base/TextUtil.h"

namespace kestrel {

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsWordChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' || c == '$' ||
         c == '#' || u >= 0x80;
}

bool IsLineBlank(char c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

char ClosingDelimiter(char open) {
  switch (open) {
    case '[':
      return ']';
    case '{':
      return '}';
    case '(':
      return ')';
    case '<':
      return '>';
    default:
      return open;
  }
}

// When a quoted text or a comment starts at i, returns the index just after it (the end of the
// text when it is not closed); otherwise returns i.
size_t SkipQuotedOrComment(std::string_view t, size_t i) {
  const size_t n = t.size();
  const char c = t[i];
  if (c == '-' && i + 1 < n && t[i + 1] == '-') {
    size_t e = t.find_first_of("\r\n", i + 2);
    return e == npos ? n : e;
  }
  if (c == '/' && i + 1 < n && t[i + 1] == '*') {
    size_t e = t.find("*/", i + 2);
    return e == npos ? n : e + 2;
  }
  if (i == 0 || !IsWordChar(t[i - 1])) {
    // q'<d>...<d>' and nq'<d>...<d>'
    size_t q = (c == 'n' || c == 'N') ? i + 1 : i;
    if (q + 2 < n && (t[q] == 'q' || t[q] == 'Q') && t[q + 1] == '\'' &&
        static_cast<unsigned char>(t[q + 2]) > ' ') {
      char close = ClosingDelimiter(t[q + 2]);
      for (size_t j = q + 3; j + 1 < n; ++j)
        if (t[j] == close && t[j + 1] == '\'') return j + 2;
      return n;
    }
  }
  if (c == '\'') {
    size_t j = i + 1;
    while (j < n) {
      if (t[j] != '\'') {
        ++j;
      } else if (j + 1 < n && t[j + 1] == '\'') {
        j += 2;
      } else {
        return j + 1;
      }
    }
    return n;
  }
  if (c == '"') {
    size_t e = t.find('"', i + 1);
    return e == npos ? n : e + 1;
  }
  return i;
}

// At the start of a line: does it hold only "/" (blanks around allowed)? Sets `next` to the start
// of the following line.
bool IsSlashLine(std::string_view t, size_t i, size_t& next) {
  const size_t n = t.size();
  while (i < n && IsLineBlank(t[i])) ++i;
  if (i >= n || t[i] != '/') return false;
  ++i;
  while (i < n && IsLineBlank(t[i])) ++i;
  if (i < n && t[i] != '\r' && t[i] != '\n') return false;
  if (i < n && t[i] == '\r') ++i;
  if (i < n && t[i] == '\n') ++i;
  next = i;
  return true;
}

// Skips blanks and comments from i; returns the next significant index.
size_t SkipBlanksAndComments(std::string_view t, size_t i) {
  while (i < t.size()) {
    if (static_cast<unsigned char>(t[i]) <= ' ') {
      ++i;
    } else if (t.substr(i, 2) == "--" || t.substr(i, 2) == "/*") {
      i = SkipQuotedOrComment(t, i);
    } else {
      break;
    }
  }
  return i;
}

std::string NextWord(std::string_view t, size_t& i) {
  i = SkipBlanksAndComments(t, i);
  size_t b = i;
  while (i < t.size() && IsWordChar(t[i])) ++i;
  return UpperAscii(t.substr(b, i - b));
}

bool StartsPlsqlUnit(std::string_view t, size_t i) {
  std::string w = NextWord(t, i);
  if (w == "DECLARE" || w == "BEGIN") return true;
  if (w != "CREATE") return false;
  w = NextWord(t, i);
  if (w == "OR") {
    if (NextWord(t, i) != "REPLACE") return false;
    w = NextWord(t, i);
  }
  if (w == "EDITIONABLE" || w == "NONEDITIONABLE") w = NextWord(t, i);
  return w == "PROCEDURE" || w == "FUNCTION" || w == "PACKAGE" || w == "TRIGGER" || w == "TYPE";
}

bool IsCommentOnly(std::string_view piece) {
  return SkipBlanksAndComments(piece, 0) >= piece.size();
}

}  // namespace

std::vector<std::string> SplitScript(const std::string& text) {
  std::string_view t(text);
  const size_t n = t.size();
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < n) {
    const size_t start = pos;
    const bool unit = StartsPlsqlUnit(t, pos);
    size_t end = n, next = n;
    size_t i = pos;
    while (i < n) {
      size_t after = 0;
      bool lineStart = i == 0 || t[i - 1] == '\n' || t[i - 1] == '\r';
      if (lineStart && IsSlashLine(t, i, after)) {
        end = i;
        next = after;
        break;
      }
      if (!unit && t[i] == ';') {
        end = i;
        next = i + 1;
        break;
      }
      size_t skipped = SkipQuotedOrComment(t, i);
      i = skipped > i ? skipped : i + 1;
    }
    std::string piece = Trim(t.substr(start, end - start));
    if (!piece.empty() && !IsCommentOnly(piece)) out.push_back(std::move(piece));
    pos = next;
  }
  return out;
}

}  // namespace kestrel
