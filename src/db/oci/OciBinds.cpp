#include "db/oci/OciBinds.h"

#include <fmt/format.h>

#include <cstring>
#include <stdexcept>

#include "db/oci/OciErrors.h"
#include "db/oci/OciNumber.h"

namespace kestrel::oci {

namespace {

enum class Kind { Null, Integer, Float, Decimal, Text, Clob, DateTime, Raw, Blob };

Kind KindOf(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Null:
      return Kind::Null;
    case Variant::Kind::Integer:
    case Variant::Kind::Boolean:
      return Kind::Integer;
    case Variant::Kind::Float:
      return Kind::Float;
    case Variant::Kind::Decimal:
      return Kind::Decimal;
    case Variant::Kind::Text:
      return Kind::Text;
    case Variant::Kind::DateTime:
      return Kind::DateTime;
    case Variant::Kind::Bytes:
      return Kind::Raw;
  }
  return Kind::Text;
}

bool IsNumeric(Kind k) {
  return k == Kind::Integer || k == Kind::Float || k == Kind::Decimal;
}

Kind Merge(Kind a, Kind b) {
  if (a == Kind::Null) return b;
  if (b == Kind::Null || a == b) return a;
  if (IsNumeric(a) && IsNumeric(b)) return Kind::Decimal;
  return Kind::Text;
}

size_t ValueLength(const Variant& v) {
  if (v.kind() == Variant::Kind::Text) return v.text().size();
  if (v.kind() == Variant::Kind::Bytes) return v.bytes().data.size();
  return v.AsString().size();
}

std::string NumberText(const Variant& v) {
  return v.kind() == Variant::Kind::Decimal ? v.decimal().text : v.AsString();
}

}  // namespace

OciBindSet::OciBindSet(const OciSessionCore& core, const Row* rows, size_t count) : core_(core) {
  if (count == 0) return;
  const size_t width = rows[0].size();
  for (size_t r = 1; r < count; ++r) {
    if (rows[r].size() != width)
      throw std::invalid_argument(
          fmt::format("row {} has {} parameters, the first row {}", r + 1, rows[r].size(), width));
  }
  params_.resize(width);
  for (size_t p = 0; p < width; ++p) Fill(params_[p], p, rows, count);
}

OciBindSet::TemporaryLobs::~TemporaryLobs() {
  for (OCILobLocator* lob : lobs) core.Api().OCILobFreeTemporary(core.Svc(), core.Err(), lob);
}

void OciBindSet::Fill(Param& param, size_t index, const Row* rows, size_t count) {
  const OciApi& api = core_.Api();
  Kind kind = Kind::Null;
  size_t longest = 0;
  for (size_t r = 0; r < count; ++r) {
    const Variant& v = rows[r][index];
    kind = Merge(kind, KindOf(v));
    if (!v.IsNull()) longest = std::max(longest, ValueLength(v));
  }
  if (kind == Kind::Decimal) {
    // A value NUMBER cannot hold exactly (more than 40 digits) goes as text, for Oracle to judge.
    for (size_t r = 0; r < count && kind == Kind::Decimal; ++r) {
      if (!rows[r][index].IsNull() && !TextToVarnum(NumberText(rows[r][index]))) kind = Kind::Text;
    }
  }
  if (kind == Kind::Text && longest > kMaxInlineText) kind = Kind::Clob;
  if (kind == Kind::Raw && longest > kMaxInlineBinary) kind = Kind::Blob;

  switch (kind) {
    case Kind::Null:
    case Kind::Text:
      param.dty = SQLT_CHR;
      param.width = static_cast<sb4>(std::max<size_t>(longest, 1));
      break;
    case Kind::Raw:
      param.dty = SQLT_BIN;
      param.width = static_cast<sb4>(std::max<size_t>(longest, 1));
      break;
    case Kind::Integer:
      param.dty = SQLT_INT;
      param.width = sizeof(int64_t);
      break;
    case Kind::Float:
      param.dty = SQLT_FLT;
      param.width = sizeof(double);
      break;
    case Kind::Decimal:
      param.dty = SQLT_VNU;
      param.width = kVarnumSize;
      break;
    case Kind::DateTime:
      param.dty = SQLT_TIMESTAMP;
      param.width = sizeof(void*);
      break;
    case Kind::Clob:
    case Kind::Blob:
      param.dty = kind == Kind::Clob ? SQLT_CLOB : SQLT_BLOB;
      param.width = sizeof(void*);
      break;
  }
  param.data.assign(count * param.width, 0);
  param.indicators.assign(count, 0);
  if (param.dty == SQLT_CHR || param.dty == SQLT_BIN) param.lengths.assign(count, 0);

  for (size_t r = 0; r < count; ++r) {
    const Variant& v = rows[r][index];
    char* slot = param.data.data() + r * param.width;
    if (v.IsNull()) {
      param.indicators[r] = -1;
      continue;
    }
    switch (kind) {
      case Kind::Null:
        break;
      case Kind::Text:
      case Kind::Raw: {
        const std::string text = v.kind() == Variant::Kind::Bytes ? v.bytes().data : v.AsString();
        std::memcpy(slot, text.data(), text.size());
        param.lengths[r] = static_cast<ub2>(text.size());
        break;
      }
      case Kind::Integer: {
        const int64_t n = v.AsInteger();
        std::memcpy(slot, &n, sizeof n);
        break;
      }
      case Kind::Float: {
        const double d = v.floating();
        std::memcpy(slot, &d, sizeof d);
        break;
      }
      case Kind::Decimal: {
        const Varnum number = *TextToVarnum(NumberText(v));
        std::memcpy(slot, number.data(), number.size());
        break;
      }
      case Kind::DateTime: {
        OciHandle descriptor = AllocDescriptor(api, core_.Env(), OCI_DTYPE_TIMESTAMP);
        const DateTime& t = v.datetime();
        core_.Check(api.OCIDateTimeConstruct(core_.Env(), core_.Err(), descriptor.As<OCIDateTime>(),
                                             static_cast<sb2>(t.year), static_cast<ub1>(t.month),
                                             static_cast<ub1>(t.day), static_cast<ub1>(t.hour),
                                             static_cast<ub1>(t.minute), static_cast<ub1>(t.second),
                                             static_cast<ub4>(t.nanosecond), nullptr, 0),
                    "OCIDateTimeConstruct");
        void* pointer = descriptor.Get();
        std::memcpy(slot, &pointer, sizeof pointer);
        param.descriptors.push_back(std::move(descriptor));
        break;
      }
      case Kind::Clob:
      case Kind::Blob: {
        OciHandle descriptor = AllocDescriptor(api, core_.Env(), OCI_DTYPE_LOB);
        auto* lob = descriptor.As<OCILobLocator>();
        void* pointer = descriptor.Get();
        param.descriptors.push_back(std::move(descriptor));
        core_.Check(api.OCILobCreateTemporary(core_.Svc(), core_.Err(), lob, 0, SQLCS_IMPLICIT,
                                              kind == Kind::Clob ? OCI_TEMP_CLOB : OCI_TEMP_BLOB, 0,
                                              OCI_DURATION_SESSION),
                    "OCILobCreateTemporary");
        temporaryLobs_.lobs.push_back(lob);
        std::memcpy(slot, &pointer, sizeof pointer);
        const std::string converted = v.kind() == Variant::Kind::Text || v.kind() == Variant::Kind::Bytes
                                          ? std::string()
                                          : v.AsString();
        const std::string& content = v.kind() == Variant::Kind::Text    ? v.text()
                                     : v.kind() == Variant::Kind::Bytes ? v.bytes().data
                                                                        : converted;
        if (!content.empty()) {
          oraub8 bytes = content.size();
          oraub8 chars = 0;
          core_.Check(api.OCILobWrite2(core_.Svc(), core_.Err(), lob, &bytes, &chars, 1,
                                       const_cast<char*>(content.data()), content.size(), OCI_ONE_PIECE,
                                       nullptr, nullptr, 0, SQLCS_IMPLICIT),
                      "OCILobWrite2");
        }
        break;
      }
    }
  }
}

void OciBindSet::BindTo(OCIStmt* stmt, std::vector<OCIBind*>& handles) {
  if (handles.size() < params_.size()) handles.resize(params_.size(), nullptr);
  for (size_t p = 0; p < params_.size(); ++p) {
    Param& param = params_[p];
    core_.Check(core_.Api().OCIBindByPos(stmt, &handles[p], core_.Err(), static_cast<ub4>(p + 1),
                                         param.data.data(), param.width, param.dty, param.indicators.data(),
                                         param.lengths.empty() ? nullptr : param.lengths.data(), nullptr, 0,
                                         nullptr, OCI_DEFAULT),
                "OCIBindByPos");
  }
}

}  // namespace kestrel::oci
