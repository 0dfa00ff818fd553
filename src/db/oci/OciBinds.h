#pragma once
// Parameter buffers for one execute of an OCI statement, in OCI's array layout: one bind per
// parameter position holding that parameter's value for every row.

#include <vector>

#include "db/Driver.h"
#include "db/oci/OciConnection.h"

namespace kestrel::oci {

// Longest text bound as VARCHAR2 and longest binary bound as RAW; longer values travel as
// temporary LOBs, so texts and BLOBs of any size can be bound.
inline constexpr size_t kMaxInlineText = 4000;
inline constexpr size_t kMaxInlineBinary = 2000;

class OciBindSet {
 public:
  // Builds the buffers for `count` rows starting at `rows`; every row must have as many values
  // as the first (std::invalid_argument otherwise). A parameter takes one OCI type for all rows:
  // the type of its values when they agree, NUMBER when they are all numeric, text otherwise.
  // Throws DatabaseError when a temporary LOB or date-time value cannot be made.
  OciBindSet(const OciSessionCore& core, const Row* rows, size_t count);
  OciBindSet(const OciBindSet&) = delete;
  OciBindSet& operator=(const OciBindSet&) = delete;

  // Binds every parameter by position, reusing the bind handles in `handles` (grown as needed).
  // The set must outlive the execute.
  void BindTo(OCIStmt* stmt, std::vector<OCIBind*>& handles);

 private:
  struct Param {
    ub2 dty = SQLT_CHR;
    sb4 width = 1;
    std::vector<char> data;
    std::vector<sb2> indicators;
    std::vector<ub2> lengths;  // text and RAW only
    std::vector<OciHandle> descriptors;
  };
  // Frees the temporary LOBs it holds; declared after params_ so it runs before their locators
  // are freed, also when building the set throws half-way.
  struct TemporaryLobs {
    const OciSessionCore& core;
    std::vector<OCILobLocator*> lobs;
    ~TemporaryLobs();
  };
  void Fill(Param& param, size_t index, const Row* rows, size_t count);

  const OciSessionCore& core_;
  std::vector<Param> params_;
  TemporaryLobs temporaryLobs_{core_, {}};
};

}  // namespace kestrel::oci
