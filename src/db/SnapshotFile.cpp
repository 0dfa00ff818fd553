#include "db/SnapshotFile.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/FileIO.h"

namespace kestrel {

using nlohmann::json;

namespace {

constexpr const char* kFormatName = "kestrel-snapshot";
constexpr const char* kBase64Chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::string& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kBase64Chars[(v >> s) & 63];
  }
  if (i < in.size()) {
    uint32_t v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += kBase64Chars[(v >> 18) & 63];
    out += kBase64Chars[(v >> 12) & 63];
    out += i + 1 < in.size() ? kBase64Chars[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(const std::string& in, std::string& out) {
  if (in.size() % 4 != 0) return false;
  out.clear();
  uint32_t v = 0;
  int bits = 0;
  size_t pad = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '=') {
      if (i + 2 < in.size()) return false;
      ++pad;
      continue;
    }
    if (pad) return false;
    const char* p = std::strchr(kBase64Chars, c);
    if (!p || c == '\0') return false;
    v = (v << 6) | static_cast<uint32_t>(p - kBase64Chars);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return true;
}

bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

json ValueToJson(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Null:
      return nullptr;
    case Variant::Kind::Integer:
      return v.integer();
    case Variant::Kind::Text:
      if (IsValidUtf8(v.text())) return v.text();
      return json{{"t", "text"}, {"b64", Base64Encode(v.text())}};
    case Variant::Kind::Decimal:
      return json{{"t", "dec"}, {"v", v.decimal().text}};
    case Variant::Kind::Float:
      return json{{"t", "float"}, {"v", fmt::format("{}", v.floating())}};
    case Variant::Kind::DateTime: {
      const DateTime& d = v.datetime();
      return json{{"t", "date"}, {"v", {d.year, d.month, d.day, d.hour, d.minute, d.second, d.nanosecond}}};
    }
    case Variant::Kind::Boolean:
      return json{{"t", "bool"}, {"v", v.boolean()}};
    case Variant::Kind::Bytes:
      return json{{"t", "bytes"}, {"b64", Base64Encode(v.bytes().data)}};
  }
  return nullptr;
}

struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Variant ValueFromJson(const json& j) {
  if (j.is_null()) return Variant();
  if (j.is_number_integer()) return Variant(j.get<int64_t>());
  if (j.is_string()) return Variant(j.get<std::string>());
  if (!j.is_object() || !j.contains("t") || !j["t"].is_string())
    throw Malformed("holds a value of unknown form");
  const std::string t = j["t"].get<std::string>();
  auto b64 = [&]() {
    std::string out;
    if (!j.contains("b64") || !j["b64"].is_string() || !Base64Decode(j["b64"].get<std::string>(), out))
      throw Malformed("holds a broken " + t + " value");
    return out;
  };
  if (t == "text") return Variant(b64());
  if (t == "bytes") return Variant(Bytes{b64()});
  if (!j.contains("v")) throw Malformed("holds a " + t + " value without its value");
  const json& v = j["v"];
  if (t == "dec" && v.is_string()) return Variant(Decimal{v.get<std::string>()});
  if (t == "float" && v.is_string()) {
    const std::string s = v.get<std::string>();
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size()) throw Malformed("holds a broken float value");
    return Variant(d);
  }
  if (t == "bool" && v.is_boolean()) return Variant(v.get<bool>());
  if (t == "date" && v.is_array() && v.size() == 7) {
    int parts[7];
    for (size_t k = 0; k < 7; ++k) {
      if (!v[k].is_number_integer()) throw Malformed("holds a broken date value");
      parts[k] = v[k].get<int>();
    }
    return Variant(DateTime{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]});
  }
  throw Malformed("holds a value of unknown form");
}

FieldType FieldTypeFromName(const std::string& name) {
  for (int t = static_cast<int>(FieldType::Unknown); t <= static_cast<int>(FieldType::Blob); ++t)
    if (name == FieldTypeName(static_cast<FieldType>(t))) return static_cast<FieldType>(t);
  throw Malformed("has a column of unknown type \"" + name + "\"");
}

}  // namespace

std::string SnapshotToText(const std::vector<ColumnInfo>& columns, const std::vector<Row>& rows) {
  json cols = json::array();
  for (const ColumnInfo& c : columns)
    cols.push_back({{"name", c.name},
                    {"type", FieldTypeName(c.type)},
                    {"size", c.size},
                    {"precision", c.precision},
                    {"scale", c.scale}});
  std::string out = fmt::format("{{\"format\":\"{}\",\"version\":{},\n\"columns\":{},\n\"rows\":[",
                                kFormatName, kSnapshotVersion, cols.dump());
  for (size_t r = 0; r < rows.size(); ++r) {
    json row = json::array();
    for (const Variant& v : rows[r]) row.push_back(ValueToJson(v));
    out += r == 0 ? "\n" : ",\n";
    out += row.dump();
  }
  out += "]}\n";
  return out;
}

void WriteSnapshotFile(const std::string& path, const std::vector<ColumnInfo>& columns,
                       const std::vector<Row>& rows) {
  std::string text;
  try {
    text = SnapshotToText(columns, rows);
  } catch (const json::exception& e) {
    throw std::runtime_error("Cannot create file \"" + path + "\". " + e.what());
  }
  WriteFileAtomically(path, text);
}

SnapshotTable SnapshotFromText(const std::string& text, const std::string& name) {
  const std::string prefix = "Snapshot file \"" + name + "\" ";
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) throw std::runtime_error(prefix + "is empty");
  // The parser's own message quotes the bytes it read: a file of another kind must not land in the log.
  if (text[start] != '{') throw std::runtime_error(prefix + "is not a snapshot file");
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    if (e.byte >= text.size())
      throw std::runtime_error(prefix + "is truncated (it ends before its last row)");
    throw std::runtime_error(prefix + fmt::format("is malformed at byte {}", e.byte));
  }
  try {
    if (!doc.is_object() || doc.value("format", json()) != kFormatName)
      throw Malformed("is not a snapshot file");
    if (!doc.contains("version") || !doc["version"].is_number_integer()) throw Malformed("has no version");
    int version = doc["version"].get<int>();
    if (version != kSnapshotVersion)
      throw Malformed(
          fmt::format("has version {}; this program reads version {}", version, kSnapshotVersion));
    if (!doc.contains("columns") || !doc["columns"].is_array()) throw Malformed("has no column list");
    if (!doc.contains("rows") || !doc["rows"].is_array()) throw Malformed("has no row list");
    SnapshotTable table;
    for (const json& c : doc["columns"]) {
      if (!c.is_object() || !c.contains("name") || !c["name"].is_string() || !c.contains("type") ||
          !c["type"].is_string())
        throw Malformed("has a column without name or type");
      ColumnInfo info;
      info.name = c["name"].get<std::string>();
      info.type = FieldTypeFromName(c["type"].get<std::string>());
      auto number = [&](const char* key) {
        if (!c.contains(key)) return 0;
        if (!c[key].is_number_integer()) throw Malformed(std::string("has a column with a broken ") + key);
        return c[key].get<int>();
      };
      info.size = number("size");
      info.precision = number("precision");
      info.scale = number("scale");
      table.columns.push_back(std::move(info));
    }
    const json& rows = doc["rows"];
    table.rows.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      const json& row = rows[r];
      if (!row.is_array() || row.size() != table.columns.size())
        throw Malformed(fmt::format("has a row {} of {} values; the file has {} columns", r + 1,
                                    row.is_array() ? row.size() : 0, table.columns.size()));
      Row values;
      values.reserve(row.size());
      for (size_t k = 0; k < row.size(); ++k) {
        try {
          values.push_back(ValueFromJson(row[k]));
        } catch (const Malformed& e) {
          throw Malformed(fmt::format("row {}, column {}: {}", r + 1, table.columns[k].name, e.what()));
        } catch (const json::exception& e) {
          throw Malformed(fmt::format("row {}, column {}: {}", r + 1, table.columns[k].name, e.what()));
        }
      }
      table.rows.push_back(std::move(values));
    }
    return table;
  } catch (const Malformed& e) {
    throw std::runtime_error(prefix + e.what());
  } catch (const json::exception& e) {
    throw std::runtime_error(prefix + "is malformed: " + e.what());
  }
}

SnapshotTable ReadSnapshotFile(const std::string& path) {
  return SnapshotFromText(ReadWholeFile(path), path);
}

}  // namespace kestrel
