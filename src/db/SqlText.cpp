#include "db/SqlText.h"

#include <string_view>
#include <vector>

#include "base/TextUtil.h"

namespace kestrel {

namespace {

bool IsWordChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' || c == '$' ||
         c == '#' || u >= 0x80;
}

struct Word {
  size_t begin;
  size_t end;
  int depth;  // parenthesis depth
};

// The words of the text outside quotes and comments, with their parenthesis depth.
std::vector<Word> WordsOf(std::string_view t) {
  std::vector<Word> words;
  int depth = 0;
  size_t i = 0;
  const size_t n = t.size();
  while (i < n) {
    char c = t[i];
    if (c == '-' && i + 1 < n && t[i + 1] == '-') {
      size_t e = t.find_first_of("\r\n", i);
      i = e == std::string_view::npos ? n : e;
    } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
      size_t e = t.find("*/", i + 2);
      i = e == std::string_view::npos ? n : e + 2;
    } else if (c == '\'' || c == '"') {
      size_t e = t.find(c, i + 1);
      i = e == std::string_view::npos ? n : e + 1;
    } else if (c == '(') {
      ++depth, ++i;
    } else if (c == ')') {
      --depth, ++i;
    } else if (IsWordChar(c)) {
      size_t b = i;
      while (i < n && IsWordChar(t[i])) ++i;
      words.push_back({b, i, depth});
    } else {
      ++i;
    }
  }
  return words;
}

}  // namespace

std::string TableOfQuery(const std::string& sql) {
  std::string_view t(sql);
  for (const Word& w : WordsOf(t)) {
    if (!SameTextAscii(t.substr(w.begin, w.end - w.begin), "from")) continue;
    size_t i = w.end;
    while (i < t.size() && static_cast<unsigned char>(t[i]) <= ' ') ++i;
    size_t b = i;
    while (i < t.size() && (IsWordChar(t[i]) || t[i] == '.' || t[i] == '"')) ++i;
    return std::string(t.substr(b, i - b));
  }
  return {};
}

std::string WithoutFinalOrderBy(const std::string& sql) {
  std::string_view t(sql);
  std::vector<Word> words = WordsOf(t);
  for (size_t k = words.size(); k-- > 1;) {
    const Word& by = words[k];
    const Word& order = words[k - 1];
    if (by.depth == 0 && order.depth == 0 && SameTextAscii(t.substr(by.begin, by.end - by.begin), "by") &&
        SameTextAscii(t.substr(order.begin, order.end - order.begin), "order"))
      return std::string(t.substr(0, order.begin));
  }
  return sql;
}

std::string MaskPasswords(const std::string& sql) {
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  auto wordAt = [&](size_t pos, std::string_view word) {
    return pos + word.size() <= sql.size() && SameTextAscii(std::string_view(sql).substr(pos, word.size()), word) &&
           (pos + word.size() == sql.size() || isBlank(sql[pos + word.size()]));
  };
  std::string out;
  size_t copied = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    if (!wordAt(i, "IDENTIFIED") || (i > 0 && !isBlank(sql[i - 1]))) continue;
    size_t j = i + 10;
    while (j < sql.size() && isBlank(sql[j])) ++j;
    if (!wordAt(j, "BY")) continue;
    j += 2;
    while (j < sql.size() && isBlank(sql[j])) ++j;
    size_t end = j;
    if (end < sql.size() && sql[end] == '"') {
      size_t close = sql.find('"', end + 1);
      end = close == std::string::npos ? sql.size() : close + 1;
    } else {
      while (end < sql.size() && !isBlank(sql[end]) && sql[end] != ';') ++end;
    }
    if (end == j) continue;
    out.append(sql, copied, j - copied);
    out += kMaskedPassword;
    copied = end;
    i = end - 1;
  }
  out.append(sql, copied, std::string::npos);
  return out;
}

std::string ColumnErrorMessage(const std::string& table, const std::string& column,
                               const std::string& error) {
  return "Table " + table + ", column " + column + ": " + error;
}

}  // namespace kestrel
