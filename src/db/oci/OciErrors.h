#pragma once
// Turning OCI return codes into DatabaseError with Oracle's own text ("ORA-01017: ...").

#include "db/Errors.h"
#include "db/oci/OciDeclarations.h"

namespace kestrel::oci {

// The error records of `handle` (an error handle, or the environment with OCI_HTYPE_ENV):
// every record's text, trailing line breaks removed, joined by "\n"; the native code is the
// first record's. Names `call` when the handle holds no record.
DatabaseError ReadError(const OciApi& api, void* handle, ub4 handleType, const char* call);

// Returns `status` when it is OCI_SUCCESS, OCI_SUCCESS_WITH_INFO or OCI_NO_DATA; throws
// DatabaseError for every other status (the records of `err` for OCI_ERROR).
sword Check(const OciApi& api, sword status, OCIError* err, const char* call);

// The native code of the first record of `err` (0 when there is none), for success with info.
sb4 FirstErrorCode(const OciApi& api, OCIError* err);

}  // namespace kestrel::oci
