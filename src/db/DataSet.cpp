#include "db/DataSet.h"

#include <fmt/format.h>

#include <stdexcept>

#include "base/TextUtil.h"
#include "db/NumberFormat.h"

namespace kestrel {

const Variant& Field::AsVariant() const {
  return owner_->CurrentValue(index_);
}

int64_t Field::AsInteger() const {
  try {
    return AsVariant().AsInteger();
  } catch (const std::out_of_range& e) {
    throw std::out_of_range("Field '" + FieldName() + "': " + e.what());
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument("Field '" + FieldName() + "': " + e.what());
  }
}

void Field::SetAsVariant(const Variant& v) {
  owner_->SetCurrentValue(index_, v);
}

std::string Field::DisplayText() const {
  const Variant& v = AsVariant();
  if (displayFormat_.empty() || v.IsNull()) return v.AsString();
  switch (v.kind()) {
    case Variant::Kind::Integer:
    case Variant::Kind::Decimal:
    case Variant::Kind::Float:
      return FormatNumber(v, displayFormat_);
    default:
      return v.AsString();
  }
}

Field& DataSet::Fields(int index) {
  if (index < 0 || index >= FieldCount())
    throw std::out_of_range(fmt::format("Field index {} out of range (0..{})", index, FieldCount() - 1));
  return *fields_[static_cast<size_t>(index)];
}

Field& DataSet::FieldByName(const std::string& name) {
  if (Field* f = FindField(name)) return *f;
  throw std::runtime_error("Field '" + name + "' not found" + (Origin.empty() ? "" : " in " + Origin));
}

Field* DataSet::FindField(const std::string& name) {
  for (auto& f : fields_)
    if (SameTextAscii(f->FieldName(), name)) return f.get();
  return nullptr;
}

void DataSet::SetFieldInfos(const std::vector<ColumnInfo>& columns) {
  fields_.clear();
  fields_.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i)
    fields_.push_back(std::make_unique<Field>(*this, static_cast<int>(i), columns[i]));
}

}  // namespace kestrel
