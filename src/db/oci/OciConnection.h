#pragma once
// An Oracle session over OCI: environment, server attachment, service context and user session.

#include <memory>
#include <string>
#include <vector>

#include "db/Driver.h"
#include "db/oci/OciErrors.h"
#include "db/oci/OciHandles.h"
#include "db/oci/OciLibrary.h"

namespace kestrel::oci {

// The handles of one session, shared by the connection and its statements so that a statement
// or result set outliving its connection still frees its handles in order.
struct OciSessionCore {
  std::shared_ptr<const OciLibrary> library;
  OciHandle env;
  OciHandle err;
  OciHandle server;
  OciHandle svc;
  OciHandle session;
  bool attached = false;
  bool begun = false;
  bool autoCommit = true;
  // A statement ran since the last commit or rollback with autocommit off.
  mutable bool uncommitted = false;

  OciSessionCore() = default;
  OciSessionCore(const OciSessionCore&) = delete;
  OciSessionCore& operator=(const OciSessionCore&) = delete;
  // Ends the session (rolling back what autocommit off left uncommitted) and detaches.
  ~OciSessionCore();

  const OciApi& Api() const { return library->Api(); }
  OCIEnv* Env() const { return env.As<OCIEnv>(); }
  OCIError* Err() const { return err.As<OCIError>(); }
  OCISvcCtx* Svc() const { return svc.As<OCISvcCtx>(); }
  sword Check(sword status, const char* call) const { return oci::Check(Api(), status, Err(), call); }
};

// Seconds an Oracle log-on may take to reach the server when the caller sets no timeout.
inline constexpr int kDefaultConnectTimeoutSeconds = 10;

// The connect descriptor for "host:port:SID" (split at the last two colons, so an IPv6 host
// keeps its own), with CONNECT_TIMEOUT and TRANSPORT_CONNECT_TIMEOUT of `timeoutSeconds`
// (kDefaultConnectTimeoutSeconds when 0 or less); any other server string is passed on unchanged
// (an Easy Connect string or a net service name, whose own settings then hold).
std::string ConnectDescriptor(const std::string& server, int timeoutSeconds = 0);

// The run-log warnings for a database character set and national character set that cannot hold
// every character: none for AL32UTF8 and UTF8 (and AL16UTF16 as the national set).
std::vector<std::string> CharacterSetNotices(const std::string& charset, const std::string& ncharset);

class OciConnection : public Connection {
 public:
  // Creates an AL32UTF8 environment in object mode (threads off), attaches to the server and logs
  // on (SYSDBA for ConnectMode::SysDba), then sets NLS_NUMERIC_CHARACTERS to '.,' and reads the
  // database's character sets (see Notices). Throws DatabaseError with Oracle's text on failure.
  static std::unique_ptr<OciConnection> Open(std::shared_ptr<const OciLibrary> library,
                                             const ConnectParams& params);

  std::unique_ptr<Statement> Prepare(const std::string& sql) override;
  void SetAutoCommit(bool on) override;
  void Commit() override;
  void Rollback() override;
  std::string ParamMarker(int index) const override { return ":" + std::to_string(index + 1); }
  // The character-set warnings of the log-on (CharacterSetNotices), or one saying the sets could
  // not be read.
  std::vector<std::string> Notices() const override { return notices_; }

 private:
  explicit OciConnection(std::shared_ptr<OciSessionCore> core) : core_(std::move(core)) {}
  void PrepareSession();
  std::shared_ptr<OciSessionCore> core_;
  std::vector<std::string> notices_;
};

}  // namespace kestrel::oci
