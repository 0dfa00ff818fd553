#include "db/oci/OciErrors.h"

#include <fmt/format.h>

#include <string>

#include "db/oci/OciHandles.h"

namespace kestrel::oci {

DatabaseError ReadError(const OciApi& api, void* handle, ub4 handleType, const char* call) {
  std::string message;
  sb4 firstCode = 0;
  // Oracle returns OCI_NO_DATA after the last record; the bound guards against a client that
  // never does.
  for (ub4 record = 1; record <= 64; ++record) {
    OraText buffer[4096] = {};
    sb4 code = 0;
    if (api.OCIErrorGet(handle, record, nullptr, &code, buffer, sizeof buffer, handleType) != OCI_SUCCESS)
      break;
    std::string text(reinterpret_cast<const char*>(buffer));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
      text.pop_back();
    if (record == 1) firstCode = code;
    if (!message.empty()) message += '\n';
    message += text;
  }
  if (message.empty()) message = fmt::format("Oracle client call {} failed without a message", call);
  return DatabaseError(message, firstCode);
}

sword Check(const OciApi& api, sword status, OCIError* err, const char* call) {
  switch (status) {
    case OCI_SUCCESS:
    case OCI_SUCCESS_WITH_INFO:
    case OCI_NO_DATA:
      return status;
    case OCI_ERROR:
      throw ReadError(api, err, OCI_HTYPE_ERROR, call);
    case OCI_INVALID_HANDLE:
      throw DatabaseError(fmt::format("Oracle client call {} was given an invalid handle", call));
    default:
      throw DatabaseError(
          fmt::format("Oracle client call {} returned the unexpected status {}", call, status));
  }
}

sb4 FirstErrorCode(const OciApi& api, OCIError* err) {
  OraText buffer[512] = {};
  sb4 code = 0;
  if (api.OCIErrorGet(err, 1, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ERROR) != OCI_SUCCESS)
    return 0;
  return code;
}

OciHandle AllocHandle(const OciApi& api, OCIEnv* env, ub4 type) {
  void* handle = nullptr;
  sword status = api.OCIHandleAlloc(env, &handle, type, 0, nullptr);
  if (status != OCI_SUCCESS || !handle) throw ReadError(api, env, OCI_HTYPE_ENV, "OCIHandleAlloc");
  return OciHandle(&api, handle, type);
}

OciHandle AllocDescriptor(const OciApi& api, OCIEnv* env, ub4 type) {
  void* handle = nullptr;
  sword status = api.OCIDescriptorAlloc(env, &handle, type, 0, nullptr);
  if (status != OCI_SUCCESS || !handle) throw ReadError(api, env, OCI_HTYPE_ENV, "OCIDescriptorAlloc");
  return OciHandle(&api, handle, type, true);
}

}  // namespace kestrel::oci
