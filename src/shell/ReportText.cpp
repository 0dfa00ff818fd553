/*
 * Escapes text for the reports' HTML and CSV output; each function makes one pass over its input
 * and builds a new string.
 */
#include "shell/ReportText.h"

namespace kestrel {

std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Control characters other than tab and line breaks are not allowed in the markup.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
          out += ' ';
        else
          out += c;
    }
  }
  return out;
}

std::string CsvField(std::string_view raw) {
  std::string defused;
  // The apostrophe goes in before the quoting test: "-5, x" becomes "'-5, x", which holds a comma
  // and so is quoted whole.
  if (!raw.empty() && std::string_view("=+-@\t\r").find(raw.front()) != std::string_view::npos) {
    defused = "'" + std::string(raw);
    raw = defused;
  }
  const std::string_view text = raw;
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (char c : text) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    // Each quote is doubled: a"b comes out as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace kestrel
