#include "shell/RefusedRow.h"

namespace kestrel {

namespace {
// The first `chars` characters of a UTF-8 text, never splitting one.
std::string CutChars(const std::string& text, size_t chars) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A byte that does not continue a character begins one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == chars) return text.substr(0, i);
  }
  return text;
}
}  // namespace

std::string RefusedRowLine(const std::vector<std::string>& key,
                           const std::function<const Variant*(const std::string& column)>& valueOf) {
  std::string parts;
  for (const std::string& column : key) {
    const Variant* value = valueOf(column);
    if (value == nullptr) continue;
    if (!parts.empty()) parts += ", ";
    parts +=
        column + "=" + (value->IsNull() ? std::string("NULL") : CutChars(value->AsString(), kRowValueChars));
  }
  return parts.empty() ? std::string() : "Row: " + parts;
}

}  // namespace kestrel
