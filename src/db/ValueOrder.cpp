#include "db/ValueOrder.h"

#include <string>

namespace kestrel {

namespace {

bool IsNumber(Variant::Kind k) {
  return k == Variant::Kind::Integer || k == Variant::Kind::Decimal || k == Variant::Kind::Float;
}

// Splits a plain decimal text into sign, integer digits without leading zeros and fraction
// digits without trailing zeros.
void SplitDecimal(const std::string& s, bool& negative, std::string& whole, std::string& frac) {
  size_t i = 0;
  negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  size_t dot = s.find('.', i);
  whole = s.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
  frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
  whole.erase(
      0, whole.find_first_not_of('0') == std::string::npos ? whole.size() : whole.find_first_not_of('0'));
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (whole.empty() && frac.empty()) negative = false;
}

int CompareDecimalTexts(const std::string& a, const std::string& b) {
  bool na, nb;
  std::string wa, fa, wb, fb;
  SplitDecimal(a, na, wa, fa);
  SplitDecimal(b, nb, wb, fb);
  if (na != nb) return na ? -1 : 1;
  int c;
  if (wa.size() != wb.size())
    c = wa.size() < wb.size() ? -1 : 1;
  else if (int w = wa.compare(wb); w != 0)
    c = w < 0 ? -1 : 1;
  else if (int f = fa.compare(fb); f != 0)
    c = f < 0 ? -1 : 1;
  else
    c = 0;
  return na ? -c : c;
}

template <typename T>
int Cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int CompareValues(const Variant& a, const Variant& b) {
  using K = Variant::Kind;
  K ka = a.kind(), kb = b.kind();
  if (ka == K::Null || kb == K::Null) return Cmp(ka != K::Null, kb != K::Null);
  if (IsNumber(ka) && IsNumber(kb)) {
    if (ka == K::Integer && kb == K::Integer) return Cmp(a.integer(), b.integer());
    if (ka == K::Float || kb == K::Float) return Cmp(a.AsFloat(), b.AsFloat());
    return CompareDecimalTexts(a.AsString(), b.AsString());
  }
  if (ka != kb) return Cmp(static_cast<int>(ka), static_cast<int>(kb));
  switch (ka) {
    case K::Text: {
      int c = a.text().compare(b.text());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case K::DateTime:
      return Cmp(a.datetime(), b.datetime());
    case K::Boolean:
      return Cmp(a.boolean(), b.boolean());
    case K::Bytes:
      return Cmp(a.bytes().data, b.bytes().data);
    default:
      return 0;
  }
}

}  // namespace kestrel
