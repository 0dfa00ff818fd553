#pragma once
// RAII owners of OCI handles and descriptors: each frees what it holds exactly once.

#include <utility>

#include "db/oci/OciDeclarations.h"

namespace kestrel::oci {

class OciHandle {
 public:
  OciHandle() = default;
  // Takes ownership of `handle` of handle type `type` (or descriptor type when `descriptor`).
  OciHandle(const OciApi* api, void* handle, ub4 type, bool descriptor = false)
      : api_(api), handle_(handle), type_(type), descriptor_(descriptor) {}
  ~OciHandle() { Reset(); }
  OciHandle(const OciHandle&) = delete;
  OciHandle& operator=(const OciHandle&) = delete;
  OciHandle(OciHandle&& other) noexcept { *this = std::move(other); }
  OciHandle& operator=(OciHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      api_ = other.api_;
      handle_ = std::exchange(other.handle_, nullptr);
      type_ = other.type_;
      descriptor_ = other.descriptor_;
    }
    return *this;
  }

  void Reset() {
    if (handle_) {
      if (descriptor_)
        api_->OCIDescriptorFree(handle_, type_);
      else
        api_->OCIHandleFree(handle_, type_);
      handle_ = nullptr;
    }
  }
  void* Get() const { return handle_; }
  template <class T>
  T* As() const {
    return static_cast<T*>(handle_);
  }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  const OciApi* api_ = nullptr;
  void* handle_ = nullptr;
  ub4 type_ = 0;
  bool descriptor_ = false;
};

// Allocates a handle of `type` under the environment. Throws DatabaseError on failure.
OciHandle AllocHandle(const OciApi& api, OCIEnv* env, ub4 type);
// Allocates a descriptor of `type` under the environment. Throws DatabaseError on failure.
OciHandle AllocDescriptor(const OciApi& api, OCIEnv* env, ub4 type);

}  // namespace kestrel::oci
