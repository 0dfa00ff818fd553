#pragma once
// Parameter buffers for one execute of an OCI statement, in OCI's array layout: one bind per
// parameter position holding that parameter's value for every row.

#include <memory>
#include <optional>
#include <vector>

#include "db/Driver.h"
#include "db/oci/OciConnection.h"

namespace kestrel::oci {

// Longest text bound as VARCHAR2 and longest binary bound as RAW; without target types, longer
// values travel as temporary LOBs, so texts and BLOBs of any size can be bound.
inline constexpr size_t kMaxInlineText = 4000;
inline constexpr size_t kMaxInlineBinary = 2000;
// Longest long value (CLOB, BLOB bound as data) that travels in an array: a row with a longer
// one is sent alone, where its bind takes the value's own length.
inline constexpr size_t kMaxArrayLongValue = 65535;

// How one parameter binds: its external type and the width of each row's slot. `longData`:
// CLOB and BLOB values bound directly as LONG / LONG RAW data (the slot is as wide as the
// longest value of the execute); such binds must come after all others in the statement.
struct BindForm {
  ub2 dty = SQLT_CHR;
  sb4 width = 1;
  bool longData = false;
  size_t maxChars = 0;  // VARCHAR2/CHAR: the column's length in characters (0: not checked)
  bool wholeSeconds = false;  // a DATE: the fraction of a second is cut before it is sent
};

// The bind of a parameter written to `column`, fixed once per statement from the target's
// describe: NUMBER as SQLT_VNU, BINARY_DOUBLE as SQLT_FLT, DATE/TIMESTAMP as SQLT_TIMESTAMP (for a
// DATE without its fraction of a second),
// VARCHAR2/CHAR as SQLT_CHR as wide as the column can hold (at most 4000 bytes), RAW as
// SQLT_BIN, CLOB as SQLT_LNG and BLOB as SQLT_LBI. Empty for a column of unknown type.
std::optional<BindForm> BindFormFor(const ColumnInfo& column);

class OciBindSet {
 public:
  // Builds the buffers for `count` rows starting at `rows`; every row must have as many values
  // as the first (std::invalid_argument otherwise). `forms`, when given, fixes each parameter's
  // bind (an empty entry, or a missing `forms`, lets the values choose: the type of its values
  // when they agree, NUMBER when they are all numeric, text otherwise, temporary LOBs for long
  // ones). A row with a value that cannot be converted to its bind is left out and its error
  // (a ParamValueError) kept in RowErrors(); so is a row whose temporary LOB cannot be made.
  OciBindSet(const OciSessionCore& core, const Row* rows, size_t count,
             const std::vector<std::optional<BindForm>>* forms = nullptr);
  OciBindSet(const OciBindSet&) = delete;
  OciBindSet& operator=(const OciBindSet&) = delete;

  // Rows bound (those not left out), and the index among the given rows of each.
  size_t Rows() const { return included_.size(); }
  const std::vector<size_t>& Included() const { return included_; }
  // The rows left out, by their index among the given rows, with their errors.
  const std::vector<std::pair<size_t, DatabaseError>>& RowErrors() const { return rowErrors_; }

  // Binds every parameter by position, reusing the bind handles in `handles` (grown as needed).
  // The set must outlive the execute.
  void BindTo(OCIStmt* stmt, std::vector<OCIBind*>& handles);

 private:
  struct Param {
    BindForm form;
    bool lobLocator = false;       // a temporary LOB per value (no target type, value too long)
    std::unique_ptr<char[]> data;  // a slot of form.width bytes per row
    std::vector<sb2> indicators;
    std::vector<ub2> lengths;  // text and binary only
    std::vector<OciHandle> descriptors;
  };
  // Frees the temporary LOBs it holds; declared after params_ so it runs before their locators
  // are freed, also when building the set throws half-way.
  struct TemporaryLobs {
    const OciSessionCore& core;
    std::vector<OCILobLocator*> lobs;
    void FreeFrom(size_t first);
    ~TemporaryLobs() { FreeFrom(0); }
  };
  void ChooseFromValues(Param& param, size_t index, const Row* rows, size_t count);
  // Appends one row's value to the parameter's buffers; throws ParamValueError (or DatabaseError
  // from OCI) when it cannot be bound.
  void Append(Param& param, size_t index, const Variant& v);

  const OciSessionCore& core_;
  std::vector<Param> params_;
  std::vector<size_t> included_;
  std::vector<std::pair<size_t, DatabaseError>> rowErrors_;
  TemporaryLobs temporaryLobs_{core_, {}};
};

}  // namespace kestrel::oci
