#include "db/odbc/OdbcConnectionString.h"

#include "base/TextUtil.h"

namespace kestrel::odbc {

std::string EscapeValue(std::string_view value) {
  bool wrap = value.find_first_of(";{}") != std::string_view::npos ||
              (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!wrap) return std::string(value);
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

std::string ExpandTemplate(std::string_view connectionTemplate, const ConnectParams& params) {
  struct Placeholder {
    std::string_view name;
    const std::string* value;
  };
  const Placeholder placeholders[] = {{"$(server)", &params.server},
                                      {"$(database)", &params.database},
                                      {"$(username)", &params.username},
                                      {"$(password)", &params.password}};
  std::string out;
  size_t i = 0;
  while (i < connectionTemplate.size()) {
    bool replaced = false;
    if (connectionTemplate[i] == '$') {
      for (const auto& p : placeholders) {
        if (connectionTemplate.substr(i, p.name.size()) == p.name) {
          out += EscapeValue(*p.value);
          i += p.name.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += connectionTemplate[i++];
  }
  return out;
}

std::string DescribeTarget(std::string_view connectionTemplate, const ConnectParams& params) {
  if (!params.server.empty()) return params.server;
  // A template without a server placeholder is named by its own text, passwords hidden.
  std::string full = ExpandTemplate(connectionTemplate, params), out;
  size_t i = 0;
  while (i < full.size()) {
    size_t eq = full.find('=', i);
    if (eq == std::string::npos) {
      out += full.substr(i);
      break;
    }
    std::string key = full.substr(i, eq - i);
    size_t end = eq + 1;
    if (end < full.size() && full[end] == '{') {
      for (++end; end < full.size(); ++end) {
        if (full[end] == '}') {
          if (end + 1 < full.size() && full[end + 1] == '}')
            ++end;
          else
            break;
        }
      }
      end = full.find(';', end);
    } else {
      end = full.find(';', end);
    }
    if (end == std::string::npos) end = full.size();
    bool secret = SameTextAscii(Trim(key), "PWD") || SameTextAscii(Trim(key), "Password");
    out += secret ? key + "=***" : full.substr(i, end - i);
    if (end < full.size()) out += ';';
    i = end + 1;
  }
  return out;
}

}  // namespace kestrel::odbc
