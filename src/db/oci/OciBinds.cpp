/*
 * Turns rows of Variant values into OCI array binds: each parameter position gets one buffer of
 * fixed-width slots, one slot per row, with indicator, length and descriptor arrays beside it. A
 * position's bind type comes either from the target column's describe (BindFormFor) or, when no
 * form is given, from the kinds and lengths of its values (ChooseFromValues). The constructor
 * sizes every buffer first and then appends row by row; a row with a value that cannot be
 * converted is rolled back across every parameter and recorded with its error, so the arrays hold
 * only the included rows, in order. Refusals carry ORA- messages, and BindTo hands the finished
 * buffers to OCIBindByPos.
 */
#include "db/oci/OciBinds.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "db/oci/OciErrors.h"
#include "db/oci/OciNumber.h"

namespace kestrel::oci {

namespace {

// Bytes one character can take in AL32UTF8.
constexpr size_t kMaxCharBytes = 4;
// Oracle describes a DATE column with 7 bytes.
constexpr int kOracleDateBytes = 7;

// Coarse kinds used only to choose a bind from the values; booleans count as integers.
enum class Kind { Null, Integer, Float, Decimal, Text, DateTime, Raw };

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
  // NULL takes the other side's kind; mixed numbers widen to Decimal and any other mix falls to
  // Text, which then stays Text. Example: Integer then Float gives Decimal; Decimal then DateTime
  // gives Text.
  if (a == Kind::Null) return b;
  if (b == Kind::Null || a == b) return a;
  if (IsNumeric(a) && IsNumeric(b)) return Kind::Decimal;
  return Kind::Text;
}

// The bytes a text or binary bind sends for the value.
// (A converted form is kept in `scratch`.)
std::string_view Payload(const Variant& v, std::string& scratch) {
  // Text, bytes and decimals are viewed in place; other kinds go through AsString into scratch, so
  // the view lives only as long as both v and scratch.
  if (v.kind() == Variant::Kind::Text) return v.text();
  if (v.kind() == Variant::Kind::Bytes) return v.bytes().data;
  if (v.kind() == Variant::Kind::Decimal) return v.decimal().text;
  scratch = v.AsString();
  return scratch;
}

size_t PayloadLength(const Variant& v) {
  // Text and bytes are measured without building a copy.
  if (v.kind() == Variant::Kind::Text) return v.text().size();
  if (v.kind() == Variant::Kind::Bytes) return v.bytes().data.size();
  std::string scratch;
  return Payload(v, scratch).size();
}

size_t Utf8Chars(std::string_view s) {
  size_t n = 0;
  // Counts the bytes that are not continuation bytes (10xxxxxx), one per character of valid UTF-8:
  // "é" (two bytes) counts 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The decimal text a value is sent as to a NUMBER; nothing for a value that is no number. An
// infinite double is beyond NUMBER's top, as Oracle finds it.
std::optional<std::string> NumberText(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Integer:
    case Variant::Kind::Boolean:
      return std::to_string(v.AsInteger());
    case Variant::Kind::Decimal:
      return v.decimal().text;
    case Variant::Kind::Float:
      // NaN gives no text, which Append reports as an invalid number.
      if (std::isnan(v.floating())) return std::nullopt;
      if (std::isinf(v.floating())) return std::string(v.floating() > 0 ? "1e999" : "-1e999");
      return v.AsString();
    case Variant::Kind::Text: {
      const std::string& t = v.text();
      // Only spaces are trimmed; an all-space text is no number, and TextToVarnum judges the
      // trimmed rest.
      const size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
      if (b == std::string::npos) return std::nullopt;
      return t.substr(b, e - b + 1);
    }
    default:
      return std::nullopt;
  }
}

// Oracle's calendar is Julian before 15 October 1582 and Gregorian from then on: 1500-02-29
// exists, and 5 to 14 October 1582 do not.
bool LeapYear(int y) {
  // Every fourth year before 1582, negative ones included (-4 % 4 is 0); the Gregorian rule from
  // 1582 on.
  return y < 1582 ? y % 4 == 0 : (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Oracle's refusal of a date-time it cannot hold, or "" when it can.
std::string DateTimeProblem(const DateTime& t) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < -4712 || t.year > 9999 || t.year == 0)
    return "ORA-01841: (full) year must be between -4713 and +9999, and not be 0";
  if (t.month < 1 || t.month > 12) return "ORA-01843: not a valid month";
  // Adds 29 February in leap years; the ten days missing in October 1582 are checked separately on
  // the next line.
  const int days = kDays[t.month - 1] + (t.month == 2 && LeapYear(t.year) ? 1 : 0);
  if (t.day < 1 || t.day > days || (t.year == 1582 && t.month == 10 && t.day >= 5 && t.day <= 14))
    return "ORA-01839: date not valid for month specified";
  if (t.hour < 0 || t.hour > 23) return "ORA-01850: hour must be between 0 and 23";
  if (t.minute < 0 || t.minute > 59) return "ORA-01851: minutes must be between 0 and 59";
  if (t.second < 0 || t.second > 59) return "ORA-01852: seconds must be between 0 and 59";
  if (t.nanosecond < 0 || t.nanosecond > 999999999)
    return "ORA-01880: the fractional seconds must be between 0 and 999999999";
  return {};
}

// "yyyy-mm-dd", optionally " hh:nn:ss" and ".fffffffff": the form DateTime::ToString writes.
std::optional<DateTime> ParseDateTime(const std::string& text) {
  DateTime t;
  const char* p = text.data();
  const char* end = p + text.size();
  auto number = [&](int& out, size_t digits) {
    // Each field must have exactly its digit count, all consumed by from_chars, so "2024-1-05"
    // fails.
    if (static_cast<size_t>(end - p) < digits) return false;
    auto [q, ec] = std::from_chars(p, p + digits, out);
    if (ec != std::errc() || q != p + digits) return false;
    p = q;
    return true;
  };
  auto sep = [&](char c) { return p < end && *p++ == c; };
  if (!number(t.year, 4) || !sep('-') || !number(t.month, 2) || !sep('-') || !number(t.day, 2))
    return std::nullopt;
  if (p == end) return t;
  if (!sep(' ') || !number(t.hour, 2) || !sep(':') || !number(t.minute, 2) || !sep(':') ||
      !number(t.second, 2))
    return std::nullopt;
  if (p == end) return t;
  // One to nine fraction digits, with nothing after them.
  if (!sep('.') || p == end || end - p > 9) return std::nullopt;
  const size_t digits = static_cast<size_t>(end - p);
  if (!number(t.nanosecond, digits)) return std::nullopt;
  // Scales the fraction to nanoseconds: ".5" reads 5 and becomes 500000000.
  for (size_t i = digits; i < 9; ++i) t.nanosecond *= 10;
  return t;
}

// Carries the parameter's position; in the constructor the error leaves the current row out.
[[noreturn]] void Refuse(const std::string& message, size_t index) {
  throw ParamValueError(message, index);
}

}  // namespace

std::optional<BindForm> BindFormFor(const ColumnInfo& column) {
  BindForm form;
  switch (column.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Decimal:
    case FieldType::Boolean:
      form.dty = SQLT_VNU;
      form.width = kVarnumSize;
      return form;
    case FieldType::Float:
      form.dty = SQLT_FLT;
      form.width = sizeof(double);
      return form;
    case FieldType::String:
    case FieldType::FixedChar: {
      // A non-positive size means the length is not known: the slot takes the full kMaxInlineText
      // and maxChars 0 turns the character check off. Example: size 100 gives a width of min(400,
      // 4000) = 400 bytes and maxChars 100.
      const size_t chars = column.size > 0 ? static_cast<size_t>(column.size) : 0;
      form.dty = SQLT_CHR;
      form.width =
          static_cast<sb4>(chars > 0 ? std::min(chars * kMaxCharBytes, kMaxInlineText) : kMaxInlineText);
      form.maxChars = chars;
      return form;
    }
    case FieldType::DateTime:
      form.dty = SQLT_TIMESTAMP;
      // The slot holds a pointer to an OCIDateTime descriptor that Append allocates per row.
      form.width = sizeof(void*);
      // Whether Oracle cuts or rounds a fraction sent to a DATE is not documented: a rounding
      // server would make 23:59:59.997 the next day. Cut here, the result is the same on any.
      form.wholeSeconds = column.size == kOracleDateBytes;
      return form;
    case FieldType::Memo:
      form.dty = SQLT_LNG;
      // The width of a long-data bind is set by the constructor from the longest value of the
      // execute.
      form.longData = true;
      return form;
    case FieldType::Blob:
      if (IsLongColumn(column)) {
        form.dty = SQLT_LBI;
        form.longData = true;
      } else {
        form.dty = SQLT_BIN;
        // RAW is as wide as the column, capped at kMaxInlineBinary.
        form.width = static_cast<sb4>(std::min<size_t>(static_cast<size_t>(column.size), kMaxInlineBinary));
      }
      return form;
    case FieldType::Unknown:
      break;
  }
  return std::nullopt;
}

OciBindSet::OciBindSet(const OciSessionCore& core, const Row* rows, size_t count,
                       const std::vector<std::optional<BindForm>>* forms)
    : core_(core) {
  // No rows means no parameters at all.
  if (count == 0) return;
  const size_t width = rows[0].size();
  for (size_t r = 1; r < count; ++r) {
    if (rows[r].size() != width)
      throw std::invalid_argument(
          fmt::format("row {} has {} parameters, the first row {}", r + 1, rows[r].size(), width));
  }
  params_.resize(width);
  for (size_t p = 0; p < width; ++p) {
    Param& param = params_[p];
    // A given form wins only for the positions it covers; positions past its end and empty entries
    // are chosen from the values.
    if (forms && p < forms->size() && (*forms)[p]) {
      param.form = *(*forms)[p];
    } else {
      ChooseFromValues(param, p, rows, count);
    }
    if (param.form.longData) {
      // As wide as the longest value; lengths travel per row only up to what they can hold.
      size_t longest = 1;
      for (size_t r = 0; r < count; ++r)
        if (!rows[r][p].IsNull()) longest = std::max(longest, PayloadLength(rows[r][p]));
      // Lengths per row are ub2, so above kMaxArrayLongValue Append binds without a length array
      // and the bind takes the whole slot width, which fits only a value standing alone.
      if (longest > kMaxArrayLongValue && count > 1)
        throw std::invalid_argument("a long value over 64 KiB must be bound in a row of its own");
      param.form.width = static_cast<sb4>(longest);
    }
    // Every slot is written before it is bound, so the buffer needs no clearing.
    param.data = std::make_unique_for_overwrite<char[]>(
        std::max<size_t>(1, count * static_cast<size_t>(param.form.width)));
  }

  for (size_t r = 0; r < count; ++r) {
    // Marks taken before the row. Failed rows are trimmed away, so every parameter's indicators
    // hold exactly one entry per included row, and this count is also where the row's slots begin.
    const size_t bound = included_.size();
    const size_t lobMark = temporaryLobs_.lobs.size();
    std::vector<size_t> descriptorMarks;
    for (const Param& param : params_) descriptorMarks.push_back(param.descriptors.size());
    try {
      // A failure at parameter p may already have appended to parameters 0..p, which the rollback
      // below undoes; the data slots need no rollback because the next row writes over them.
      for (size_t p = 0; p < width; ++p) Append(params_[p], p, rows[r][p]);
      included_.push_back(r);
    } catch (const DatabaseError& e) {
      // The row is left out: every buffer goes back to the rows before it.
      temporaryLobs_.FreeFrom(lobMark);
      for (size_t p = 0; p < width; ++p) {
        Param& param = params_[p];
        param.indicators.resize(bound);
        if (!param.lengths.empty()) param.lengths.resize(bound);
        param.descriptors.resize(descriptorMarks[p]);
      }
      // Any exception other than DatabaseError leaves the constructor; temporaryLobs_'s destructor
      // then frees the LOBs made so far.
      rowErrors_.emplace_back(r, e);
    }
  }
}

void OciBindSet::TemporaryLobs::FreeFrom(size_t first) {
  // Frees lobs[first..] and keeps the ones before; a first past the end frees nothing.
  for (size_t i = first; i < lobs.size(); ++i)
    core.Api().OCILobFreeTemporary(core.Svc(), core.Err(), lobs[i]);
  lobs.resize(std::min(first, lobs.size()));
}

void OciBindSet::ChooseFromValues(Param& param, size_t index, const Row* rows, size_t count) {
  Kind kind = Kind::Null;
  size_t longest = 0;
  for (size_t r = 0; r < count; ++r) {
    const Variant& v = rows[r][index];
    kind = Merge(kind, KindOf(v));
    if (!v.IsNull()) longest = std::max(longest, PayloadLength(v));
  }
  if (kind == Kind::Decimal) {
    // A value NUMBER cannot hold exactly (more than 40 digits) goes as text, for Oracle to judge.
    for (size_t r = 0; r < count && kind == Kind::Decimal; ++r) {
      if (rows[r][index].IsNull()) continue;
      const std::optional<std::string> text = NumberText(rows[r][index]);
      if (!text || !TextToVarnum(*text)) kind = Kind::Text;
    }
  }
  BindForm& form = param.form;
  switch (kind) {
    case Kind::Null:
    case Kind::Text:
      form.dty = SQLT_CHR;
      // An all-NULL column binds as 1-byte text, with every indicator -1.
      form.width = static_cast<sb4>(std::max<size_t>(longest, 1));
      // Example: one 5000-byte text among the rows makes the whole parameter a CLOB with a
      // pointer-wide slot.
      param.lobLocator = longest > kMaxInlineText;
      break;
    case Kind::Raw:
      form.dty = SQLT_BIN;
      form.width = static_cast<sb4>(std::max<size_t>(longest, 1));
      param.lobLocator = longest > kMaxInlineBinary;
      break;
    case Kind::Integer:
      form.dty = SQLT_INT;
      // Booleans land here as well and are written through AsInteger.
      form.width = sizeof(int64_t);
      break;
    case Kind::Float:
      form.dty = SQLT_FLT;
      form.width = sizeof(double);
      break;
    case Kind::Decimal:
      form.dty = SQLT_VNU;
      form.width = kVarnumSize;
      break;
    case Kind::DateTime:
      form.dty = SQLT_TIMESTAMP;
      form.width = sizeof(void*);
      break;
  }
  if (param.lobLocator) {
    form.dty = form.dty == SQLT_CHR ? SQLT_CLOB : SQLT_BLOB;
    form.width = sizeof(void*);
  }
}

void OciBindSet::Append(Param& param, size_t index, const Variant& v) {
  const OciApi& api = core_.Api();
  const BindForm& form = param.form;
  const size_t width = static_cast<size_t>(form.width);
  const bool withLengths = form.dty == SQLT_CHR || form.dty == SQLT_BIN ||
                           ((form.dty == SQLT_LNG || form.dty == SQLT_LBI) && width <= kMaxArrayLongValue);
  // The row's slot is found from indicators.size(); this is why the constructor trims the
  // indicators on rollback.
  const size_t row = param.indicators.size();
  param.indicators.push_back(0);
  if (withLengths) param.lengths.push_back(0);
  char* slot = param.data.get() + row * width;
  if (v.IsNull()) {
    // The slot is left as it is; the indicator alone marks the NULL.
    param.indicators.back() = -1;
    return;
  }

  switch (form.dty) {
    case SQLT_CHR:
    case SQLT_BIN:
    case SQLT_LNG:
    case SQLT_LBI: {
      std::string scratch;
      const std::string_view bytes = Payload(v, scratch);
      // Too long in bytes. For a VARCHAR2 with a known character length, the message reports
      // characters when the character count is over too, and bytes otherwise. Example: maxChars 10
      // and width 40 with a 45-byte text of 12 characters report actual 12, maximum 10.
      if (bytes.size() > width) {
        if (form.dty == SQLT_CHR && form.maxChars > 0 && Utf8Chars(bytes) > form.maxChars)
          Refuse(fmt::format("ORA-12899: value too large for column (actual: {}, maximum: {})",
                             Utf8Chars(bytes), form.maxChars),
                 index);
        Refuse(fmt::format("ORA-12899: value too large for column (actual: {}, maximum: {})", bytes.size(),
                           width),
               index);
      }
      std::memcpy(slot, bytes.data(), bytes.size());
      if (withLengths) param.lengths.back() = static_cast<ub2>(bytes.size());
      // Oracle stores an empty text as NULL.
      if (bytes.empty() && form.dty == SQLT_LNG) param.indicators.back() = -1;
      break;
    }
    case SQLT_INT: {
      const int64_t n = v.AsInteger();
      std::memcpy(slot, &n, sizeof n);
      break;
    }
    case SQLT_FLT: {
      double d = 0;
      try {
        // Any kind other than Float goes through AsFloat; a failed conversion there becomes
        // ORA-01722.
        d = v.kind() == Variant::Kind::Float ? v.floating() : v.AsFloat();
      } catch (const std::exception&) {
        Refuse("ORA-01722: invalid number", index);
      }
      std::memcpy(slot, &d, sizeof d);
      break;
    }
    case SQLT_VNU: {
      const std::optional<std::string> text = NumberText(v);
      const std::optional<Varnum> number = text ? TextToVarnum(*text) : std::nullopt;
      if (!number) {
        // Order of refusals: a DateTime gets the datatype error, a number too large for NUMBER
        // gets the overflow, anything else is an invalid number.
        if (v.kind() == Variant::Kind::DateTime)
          Refuse("ORA-00932: inconsistent datatypes: expected NUMBER got DATE", index);
        if (text && NumberOverflows(*text)) Refuse("ORA-01426: numeric overflow", index);
        Refuse("ORA-01722: invalid number", index);
      }
      std::memcpy(slot, number->data(), number->size());
      break;
    }
    case SQLT_TIMESTAMP: {
      std::optional<DateTime> t;
      if (v.kind() == Variant::Kind::DateTime) {
        t = v.datetime();
      } else if (v.kind() == Variant::Kind::Text) {
        // Text is accepted only in the form ParseDateTime reads.
        t = ParseDateTime(v.text());
        if (!t) Refuse("ORA-01861: literal does not match format string", index);
      } else {
        Refuse("ORA-00932: inconsistent datatypes: expected DATE got NUMBER", index);
      }
      // t is set here: any other path has already thrown.
      if (const std::string problem = DateTimeProblem(*t); !problem.empty()) Refuse(problem, index);
      if (form.wholeSeconds) t->nanosecond = 0;
      OciHandle descriptor = AllocDescriptor(api, core_.Env(), OCI_DTYPE_TIMESTAMP);
      core_.Check(api.OCIDateTimeConstruct(core_.Env(), core_.Err(), descriptor.As<OCIDateTime>(),
                                           static_cast<sb2>(t->year), static_cast<ub1>(t->month),
                                           static_cast<ub1>(t->day), static_cast<ub1>(t->hour),
                                           static_cast<ub1>(t->minute), static_cast<ub1>(t->second),
                                           static_cast<ub4>(t->nanosecond), nullptr, 0),
                  "OCIDateTimeConstruct");
      void* pointer = descriptor.Get();
      std::memcpy(slot, &pointer, sizeof pointer);
      // Kept with the parameter so the pointer in the slot stays valid until the set is destroyed;
      // rollback cuts it off with the row.
      param.descriptors.push_back(std::move(descriptor));
      break;
    }
    case SQLT_CLOB:
    case SQLT_BLOB: {
      const bool clob = form.dty == SQLT_CLOB;
      OciHandle descriptor = AllocDescriptor(api, core_.Env(), OCI_DTYPE_LOB);
      auto* lob = descriptor.As<OCILobLocator>();
      void* pointer = descriptor.Get();
      // Stored before the temporary LOB is created, so a failing create or write still has its
      // locator freed with the row's rollback.
      param.descriptors.push_back(std::move(descriptor));
      // Cached: the value is read once, by the insert, so it need not go to disk first.
      core_.Check(api.OCILobCreateTemporary(core_.Svc(), core_.Err(), lob, 0, SQLCS_IMPLICIT,
                                            clob ? OCI_TEMP_CLOB : OCI_TEMP_BLOB, 1, OCI_DURATION_SESSION),
                  "OCILobCreateTemporary");
      // Recorded only after a successful create, so FreeFrom frees only LOBs that exist.
      temporaryLobs_.lobs.push_back(lob);
      std::memcpy(slot, &pointer, sizeof pointer);
      std::string scratch;
      const std::string_view content = Payload(v, scratch);
      // An empty value stays an empty temporary LOB, with nothing written.
      if (!content.empty()) {
        oraub8 bytes = content.size();
        oraub8 chars = 0;
        // Writes the whole value in one piece from offset 1, with the amount given in bytes.
        core_.Check(api.OCILobWrite2(core_.Svc(), core_.Err(), lob, &bytes, &chars, 1,
                                     const_cast<char*>(content.data()), content.size(), OCI_ONE_PIECE,
                                     nullptr, nullptr, 0, SQLCS_IMPLICIT),
                    "OCILobWrite2");
      }
      break;
    }
    default:
      // Only a form passed in through `forms` can carry a type not handled above.
      Refuse(fmt::format("unsupported bind type {}", form.dty), index);
  }
}

void OciBindSet::BindTo(OCIStmt* stmt, std::vector<OCIBind*>& handles) {
  // Handles already present are passed back to OCIBindByPos for reuse; new positions start from
  // nullptr.
  if (handles.size() < params_.size()) handles.resize(params_.size(), nullptr);
  for (size_t p = 0; p < params_.size(); ++p) {
    Param& param = params_[p];
    // Positions are 1-based in OCI; each bind points at the whole array of slots, indicators and
    // lengths of the included rows.
    core_.Check(core_.Api().OCIBindByPos(
                    stmt, &handles[p], core_.Err(), static_cast<ub4>(p + 1), param.data.get(),
                    param.form.width, param.form.dty, param.indicators.data(),
                    param.lengths.empty() ? nullptr : param.lengths.data(), nullptr, 0, nullptr, OCI_DEFAULT),
                "OCIBindByPos");
  }
}

}  // namespace kestrel::oci
