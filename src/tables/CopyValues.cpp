#include "tables/CopyValues.h"

#include "base/TextUtil.h"
#include "tables/CopyRules.h"

namespace kestrel {

CopyRule CopyRuleFor(const std::string& table, const Field& src) {
  if (src.DataType() == FieldType::Integer) return CopyRule::Clamp;
  if (src.DataType() == FieldType::Memo && SameTextAscii(table, "tRX_SQLiStep") &&
      SameTextAscii(src.FieldName(), "acSQLExp"))
    return CopyRule::PlSql;
  return CopyRule::Value;
}

const Variant& CopiedValue(CopyRule rule, const Field& src, DataSet& source, Variant& scratch,
                           ValueChange& change) {
  change = ValueChange::None;
  switch (rule) {
    case CopyRule::Clamp: {
      // NULL reads as 0 here and so falls through to the plain copy below.
      const int64_t v = src.AsInteger();
      if (v != ClampToNineDigits(v)) {
        scratch = Variant(ClampToNineDigits(v));
        change = ValueChange::Clamped;
        return scratch;
      }
      break;
    }
    case CopyRule::PlSql:
      if (KeyTakesPlSql(source.FieldByName("acKey").AsString())) {
        scratch = Variant("PL/SQL");
        change = ValueChange::PlSql;
        return scratch;
      }
      break;
    case CopyRule::Value:
      break;
  }
  return src.AsVariant();
}

bool IsKeptBlank(const Field& src, const Variant& value) {
  return src.DataType() == FieldType::String && value.kind() == Variant::Kind::Text && value.text() == " ";
}

}  // namespace kestrel
