#include "live/LiveValues.h"

#include <charconv>
#include <cstdio>

namespace kestrel::live {

namespace {

std::string PlainDecimal(std::string t) {
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  if (t.rfind("-.", 0) == 0) t.insert(1, "0");
  if (t.rfind(".", 0) == 0) t.insert(0, "0");
  if (t == "-0") t = "0";
  return t;
}

}  // namespace

std::string Plain(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Null:
      return "NULL";
    case Variant::Kind::Integer:
      return std::to_string(v.integer());
    case Variant::Kind::Decimal:
      return PlainDecimal(v.decimal().text);
    case Variant::Kind::Float: {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, v.floating());
      return std::string(buf, r.ptr);
    }
    case Variant::Kind::Boolean:
      return v.boolean() ? "1" : "0";
    case Variant::Kind::Text:
      return v.text();
    case Variant::Kind::DateTime: {
      const DateTime& d = v.datetime();
      char buf[64];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                    d.minute, d.second);
      std::string out = buf;
      if (d.nanosecond != 0) {
        std::snprintf(buf, sizeof buf, ".%09d", d.nanosecond);
        std::string fraction = buf;
        while (fraction.back() == '0') fraction.pop_back();
        out += fraction;
      }
      return out;
    }
    case Variant::Kind::Bytes: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string out;
      for (unsigned char b : v.bytes().data) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
      return out;
    }
  }
  return "?";
}

std::string TenMegabyteMemo() {
  std::string s;
  const std::string piece = kMemoPiece;
  s.reserve(piece.size() * kMemoRepeats);
  for (int i = 0; i < kMemoRepeats; ++i) s += piece;
  return s;
}

void ScratchSchema::Drop(Connection& dba, const std::string& name) {
  dba.Execute("BEGIN EXECUTE IMMEDIATE 'DROP USER " + name +
              " CASCADE'; EXCEPTION WHEN OTHERS THEN IF SQLCODE != -1918 THEN RAISE; END IF; END;");
}

ScratchSchema::ScratchSchema(Connection& dba, std::string name, const std::string& password)
    : dba_(dba), name_(std::move(name)) {
  Drop(dba_, name_);
  dba_.Execute("CREATE USER " + name_ + " IDENTIFIED BY \"" + password +
               "\" DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS");
  dba_.Execute("GRANT CREATE SESSION TO " + name_);
}

ScratchSchema::~ScratchSchema() {
  try {
    Drop(dba_, name_);
  } catch (const std::exception&) {  // left for the next run, which drops it first
  }
}

void DropSqlServerTable(Connection& c, const std::string& table) {
  c.Execute("IF OBJECT_ID(N'" + table + "', N'U') IS NOT NULL DROP TABLE " + table);
}

}  // namespace kestrel::live
