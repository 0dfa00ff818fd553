#include "db/oci/OciResultSet.h"

#include <algorithm>
#include <cstring>

#include "db/oci/OciErrors.h"
#include "db/oci/OciNumber.h"

namespace kestrel::oci {

namespace {
// Bytes one character can take in AL32UTF8.
constexpr size_t kMaxCharBytes = 4;
// Buffer of ROWID, UROWID and types fetched as their text.
constexpr size_t kTextFallbackBytes = 4000 * kMaxCharBytes;
// Characters (CLOB) or bytes (BLOB) asked for in one LOB read.
constexpr oraub8 kLobChunk = 1 << 20;

template <class T>
T ParamAttr(const OciSessionCore& c, void* param, ub4 attribute, const char* what) {
  T value{};
  c.Check(c.Api().OCIAttrGet(param, OCI_DTYPE_PARAM, &value, nullptr, attribute, c.Err()), what);
  return value;
}
}  // namespace

OciResultSet::OciResultSet(std::shared_ptr<OciStmtHolder> holder, bool select) : holder_(std::move(holder)) {
  if (!select) {
    done_ = true;
    return;
  }
  const OciSessionCore& c = *holder_->core;
  const OciApi& api = c.Api();
  OCIStmt* stmt = holder_->stmt;
  ub4 count = 0;
  c.Check(api.OCIAttrGet(stmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, c.Err()),
          "OCIAttrGet(OCI_ATTR_PARAM_COUNT)");
  for (ub4 position = 1; position <= count; ++position) {
    void* raw = nullptr;
    c.Check(api.OCIParamGet(stmt, OCI_HTYPE_STMT, c.Err(), &raw, position), "OCIParamGet");
    OciHandle param(&api, raw, OCI_DTYPE_PARAM, true);

    ColumnInfo info;
    OraText* name = nullptr;
    ub4 nameLength = 0;
    c.Check(api.OCIAttrGet(raw, OCI_DTYPE_PARAM, &name, &nameLength, OCI_ATTR_NAME, c.Err()),
            "OCIAttrGet(OCI_ATTR_NAME)");
    if (name) info.name.assign(reinterpret_cast<const char*>(name), nameLength);
    const ub2 type = ParamAttr<ub2>(c, raw, OCI_ATTR_DATA_TYPE, "OCIAttrGet(OCI_ATTR_DATA_TYPE)");
    const ub2 dataSize = ParamAttr<ub2>(c, raw, OCI_ATTR_DATA_SIZE, "OCIAttrGet(OCI_ATTR_DATA_SIZE)");

    auto slot = std::make_unique<Slot>();
    size_t bufferSize = 0;
    switch (type) {
      case SQLT_NUM: {
        info.precision = ParamAttr<sb2>(c, raw, OCI_ATTR_PRECISION, "OCIAttrGet(OCI_ATTR_PRECISION)");
        info.scale = ParamAttr<sb1>(c, raw, OCI_ATTR_SCALE, "OCIAttrGet(OCI_ATTR_SCALE)");
        if (info.scale == 0 && info.precision >= 1 && info.precision <= 9) {
          info.type = FieldType::Integer;
          slot->dty = SQLT_INT;
          bufferSize = sizeof(int32_t);
        } else {
          info.type = FieldType::Decimal;
          slot->dty = SQLT_VNU;
          bufferSize = kVarnumSize;
        }
        break;
      }
      case SQLT_IBFLOAT:
      case SQLT_IBDOUBLE:
        info.type = FieldType::Float;
        slot->dty = SQLT_BDOUBLE;
        bufferSize = sizeof(double);
        break;
      case SQLT_CHR:
      case SQLT_AFC: {
        const ub2 chars = ParamAttr<ub2>(c, raw, OCI_ATTR_CHAR_SIZE, "OCIAttrGet(OCI_ATTR_CHAR_SIZE)");
        info.type = type == SQLT_AFC ? FieldType::FixedChar : FieldType::String;
        info.size = chars ? chars : dataSize;
        slot->dty = SQLT_CHR;
        bufferSize = std::clamp<size_t>(std::max<size_t>(chars, dataSize) * kMaxCharBytes, 1, 65535);
        break;
      }
      case SQLT_RID:
      case SQLT_RDD:
      case SQLT_UROWID:
        info.type = FieldType::String;
        slot->dty = SQLT_CHR;
        bufferSize = kTextFallbackBytes;
        break;
      case SQLT_DAT:
      case SQLT_DATE:
      case SQLT_TIMESTAMP:
      case SQLT_TIMESTAMP_TZ:
      case SQLT_TIMESTAMP_LTZ:
      case SQLT_TIMESTAMP_INTERNAL:
      case SQLT_TIMESTAMP_TZ_INTERNAL:
      case SQLT_TIMESTAMP_LTZ_INTERNAL:
        info.type = FieldType::DateTime;
        // Size 7 is a DATE (whole seconds); a TIMESTAMP's scale is the digits of its fraction.
        info.size = dataSize;
        if (type != SQLT_DAT && type != SQLT_DATE)
          info.scale = ParamAttr<sb1>(c, raw, OCI_ATTR_SCALE, "OCIAttrGet(OCI_ATTR_SCALE)");
        slot->dty = SQLT_TIMESTAMP;
        slot->descriptor = AllocDescriptor(api, c.Env(), OCI_DTYPE_TIMESTAMP);
        break;
      case SQLT_CLOB:
      case SQLT_BLOB:
        info.type = type == SQLT_CLOB ? FieldType::Memo : FieldType::Blob;
        slot->dty = type;
        slot->descriptor = AllocDescriptor(api, c.Env(), OCI_DTYPE_LOB);
        break;
      case SQLT_BIN:
      case SQLT_LBI:
        info.type = FieldType::Blob;
        info.size = dataSize;
        slot->dty = SQLT_BIN;
        bufferSize = type == SQLT_LBI ? 65535 : std::max<size_t>(dataSize, 1);
        break;
      case SQLT_LNG:
        info.type = FieldType::Memo;
        slot->dty = SQLT_CHR;
        bufferSize = 65535;
        break;
      default:  // intervals and the like: Oracle's text form
        info.type = FieldType::String;
        slot->dty = SQLT_CHR;
        bufferSize = kTextFallbackBytes;
        break;
    }
    void* value;
    sb4 valueSize;
    if (slot->descriptor) {
      slot->descriptorPointer = slot->descriptor.Get();
      value = &slot->descriptorPointer;
      valueSize = sizeof(void*);
    } else {
      slot->buffer.assign(bufferSize, 0);
      value = slot->buffer.data();
      valueSize = static_cast<sb4>(bufferSize);
    }
    if (holder_->defines.size() < position) holder_->defines.resize(position, nullptr);
    c.Check(api.OCIDefineByPos(stmt, &holder_->defines[position - 1], c.Err(), position, value, valueSize,
                               slot->dty, &slot->indicator, &slot->length, &slot->returnCode, OCI_DEFAULT),
            "OCIDefineByPos");
    columns_.push_back(std::move(info));
    slots_.push_back(std::move(slot));
  }
}

bool OciResultSet::Next(Row& row) {
  if (done_) return false;
  const OciSessionCore& c = *holder_->core;
  const sword status = c.Api().OCIStmtFetch2(holder_->stmt, c.Err(), 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
  if (status == OCI_NO_DATA) {
    done_ = true;
    return false;
  }
  c.Check(status, "OCIStmtFetch2");
  if (status == OCI_SUCCESS_WITH_INFO) {
    for (const auto& slot : slots_) {
      if (slot->returnCode == ORA_FETCH_TRUNCATED)
        throw ReadError(c.Api(), c.Err(), OCI_HTYPE_ERROR, "OCIStmtFetch2");
    }
  }
  row.clear();
  row.reserve(slots_.size());
  for (auto& slot : slots_) row.push_back(Read(*slot));
  return true;
}

Variant OciResultSet::Read(Slot& slot) {
  if (slot.indicator == -1) return Variant();
  const OciSessionCore& c = *holder_->core;
  switch (slot.dty) {
    case SQLT_INT: {
      int32_t value;
      std::memcpy(&value, slot.buffer.data(), sizeof value);
      return Variant(static_cast<int64_t>(value));
    }
    case SQLT_VNU:
      return Variant(Decimal{VarnumToText(reinterpret_cast<const ub1*>(slot.buffer.data()))});
    case SQLT_BDOUBLE: {
      double value;
      std::memcpy(&value, slot.buffer.data(), sizeof value);
      return Variant(value);
    }
    case SQLT_BIN:
      return Variant(Bytes{std::string(slot.buffer.data(), slot.length)});
    case SQLT_TIMESTAMP: {
      auto* stamp = slot.descriptor.As<OCIDateTime>();
      sb2 year = 0;
      ub1 month = 0, day = 0, hour = 0, minute = 0, second = 0;
      ub4 fraction = 0;
      c.Check(c.Api().OCIDateTimeGetDate(c.Env(), c.Err(), stamp, &year, &month, &day), "OCIDateTimeGetDate");
      c.Check(c.Api().OCIDateTimeGetTime(c.Env(), c.Err(), stamp, &hour, &minute, &second, &fraction),
              "OCIDateTimeGetTime");
      return Variant(DateTime{year, month, day, hour, minute, second, static_cast<int>(fraction)});
    }
    case SQLT_CLOB:
      return Variant(ReadLob(slot.descriptor.As<OCILobLocator>(), true));
    case SQLT_BLOB:
      return Variant(Bytes{ReadLob(slot.descriptor.As<OCILobLocator>(), false)});
    default:
      return Variant(std::string(slot.buffer.data(), slot.length));
  }
}

std::string OciResultSet::ReadLob(OCILobLocator* lob, bool characters) {
  const OciSessionCore& c = *holder_->core;
  const OciApi& api = c.Api();
  oraub8 length = 0;  // characters for a CLOB, bytes for a BLOB
  c.Check(api.OCILobGetLength2(c.Svc(), c.Err(), lob, &length), "OCILobGetLength2");
  // Each piece is read straight into the value's own end: no second copy of a long value.
  std::string content;
  oraub8 offset = 1;
  while (offset <= length) {
    const oraub8 want = std::min(kLobChunk, length - offset + 1);
    const size_t at = content.size();
    content.resize(at + (characters ? want * kMaxCharBytes : want));
    oraub8 bytes = characters ? 0 : want;
    oraub8 chars = characters ? want : 0;
    c.Check(api.OCILobRead2(c.Svc(), c.Err(), lob, &bytes, &chars, offset, content.data() + at,
                            content.size() - at, OCI_ONE_PIECE, nullptr, nullptr, 0, SQLCS_IMPLICIT),
            "OCILobRead2");
    content.resize(at + bytes);
    if (bytes == 0) break;
    offset += characters ? (chars ? chars : want) : bytes;
  }
  return content;
}

}  // namespace kestrel::oci
