#include "db/oci/OciConnection.h"

#include <fmt/format.h>

#include "db/oci/OciErrors.h"
#include "db/oci/OciStatement.h"

namespace kestrel::oci {

OciSessionCore::~OciSessionCore() {
  const OciApi& api = Api();
  if (begun) {
    // Leaving the end of an open transaction to the server's logoff rules would make the outcome
    // depend on the client version; uncommitted work is dropped explicitly.
    if (!autoCommit) api.OCITransRollback(Svc(), Err(), OCI_DEFAULT);
    api.OCISessionEnd(Svc(), Err(), session.As<OCISession>(), OCI_DEFAULT);
  }
  if (attached) api.OCIServerDetach(server.As<OCIServer>(), Err(), OCI_DEFAULT);
  session.Reset();
  svc.Reset();
  server.Reset();
  err.Reset();
  env.Reset();
}

std::string ConnectDescriptor(const std::string& server, int timeoutSeconds) {
  const size_t sidColon = server.rfind(':');
  if (sidColon == std::string::npos || sidColon == 0) return server;
  const size_t portColon = server.rfind(':', sidColon - 1);
  if (portColon == std::string::npos) return server;
  const std::string host = server.substr(0, portColon);
  const std::string port = server.substr(portColon + 1, sidColon - portColon - 1);
  const std::string sid = server.substr(sidColon + 1);
  const int seconds = timeoutSeconds > 0 ? timeoutSeconds : kDefaultConnectTimeoutSeconds;
  return fmt::format(
      "(DESCRIPTION=(CONNECT_TIMEOUT={0})(TRANSPORT_CONNECT_TIMEOUT={0})"
      "(ADDRESS=(PROTOCOL=TCP)(HOST={1})(PORT={2}))(CONNECT_DATA=(SID={3})))",
      seconds, host, port, sid);
}

namespace {
// Bytes (BLOB) or characters (CLOB) of a LOB fetched with its row.
constexpr ub4 kLobPrefetchBytes = 64 * 1024;

bool IsUnicode(const std::string& set, bool national) {
  return set == "AL32UTF8" || set == "UTF8" || (national && set == "AL16UTF16");
}

}  // namespace

std::vector<std::string> CharacterSetNotices(const std::string& charset, const std::string& ncharset) {
  std::vector<std::string> notices;
  if (!IsUnicode(charset, false)) {
    notices.push_back(fmt::format(
        "Kestrel Warning: the Oracle database character set is {0}, not AL32UTF8. Characters of the SQL "
        "Server data that {0} cannot hold are replaced by a substitute character (such as \"?\") in CHAR, "
        "VARCHAR2, CLOB and LONG columns and in the texts of stored program objects; they are lost.",
        charset.empty() ? "unknown" : charset));
  }
  if (!IsUnicode(ncharset, true)) {
    notices.push_back(fmt::format(
        "Kestrel Warning: the Oracle national character set is {0}, not AL16UTF16 or UTF8. Characters that "
        "{0} cannot hold are replaced by a substitute character in NCHAR, NVARCHAR2 and NCLOB columns; they "
        "are lost.",
        ncharset.empty() ? "unknown" : ncharset));
  }
  return notices;
}

std::unique_ptr<OciConnection> OciConnection::Open(std::shared_ptr<const OciLibrary> library,
                                                   const ConnectParams& params) {
  auto core = std::make_shared<OciSessionCore>();
  core->library = std::move(library);
  const OciApi& api = core->Api();

  OCIEnv* env = nullptr;
  // Object mode: Oracle documents the OCIDateTime calls, which carry every date, for it only.
  // Threaded: Copy Rows runs sessions on several threads at once.
  sword status = api.OCIEnvNlsCreate(&env, OCI_OBJECT | OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0,
                                     nullptr, OCI_AL32UTF8_ID, OCI_AL32UTF8_ID);
  if (env) core->env = OciHandle(&api, env, OCI_HTYPE_ENV);
  if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO) {
    if (env) throw ReadError(api, env, OCI_HTYPE_ENV, "OCIEnvNlsCreate");
    throw DatabaseError(
        fmt::format("The Oracle client library \"{}\" cannot create its environment (status {}); check the "
                    "Instant Client installation",
                    core->library->Path(), status));
  }
  core->err = AllocHandle(api, env, OCI_HTYPE_ERROR);
  core->server = AllocHandle(api, env, OCI_HTYPE_SERVER);
  core->svc = AllocHandle(api, env, OCI_HTYPE_SVCCTX);
  core->session = AllocHandle(api, env, OCI_HTYPE_SESSION);

  const std::string descriptor = ConnectDescriptor(params.server, params.loginTimeoutSeconds);
  core->Check(api.OCIServerAttach(core->server.As<OCIServer>(), core->Err(),
                                  reinterpret_cast<const OraText*>(descriptor.data()),
                                  static_cast<sb4>(descriptor.size()), OCI_DEFAULT),
              "OCIServerAttach");
  core->attached = true;
  core->Check(
      api.OCIAttrSet(core->svc.Get(), OCI_HTYPE_SVCCTX, core->server.Get(), 0, OCI_ATTR_SERVER, core->Err()),
      "OCIAttrSet(OCI_ATTR_SERVER)");
  core->Check(
      api.OCIAttrSet(core->session.Get(), OCI_HTYPE_SESSION, const_cast<char*>(params.username.data()),
                     static_cast<ub4>(params.username.size()), OCI_ATTR_USERNAME, core->Err()),
      "OCIAttrSet(OCI_ATTR_USERNAME)");
  core->Check(
      api.OCIAttrSet(core->session.Get(), OCI_HTYPE_SESSION, const_cast<char*>(params.password.data()),
                     static_cast<ub4>(params.password.size()), OCI_ATTR_PASSWORD, core->Err()),
      "OCIAttrSet(OCI_ATTR_PASSWORD)");
  const ub4 mode = params.mode == ConnectMode::SysDba ? OCI_SYSDBA : OCI_DEFAULT;
  // Success with information (a password about to expire, say) is a successful log-on.
  core->Check(
      api.OCISessionBegin(core->Svc(), core->Err(), core->session.As<OCISession>(), OCI_CRED_RDBMS, mode),
      "OCISessionBegin");
  core->begun = true;
  core->Check(api.OCIAttrSet(core->svc.Get(), OCI_HTYPE_SVCCTX, core->session.Get(), 0, OCI_ATTR_SESSION,
                             core->Err()),
              "OCIAttrSet(OCI_ATTR_SESSION)");
  // LOB values up to this size come with their row, so reading a fetched LOB whole (its length,
  // then its data) costs no round trip of its own.
  ub4 lobPrefetch = kLobPrefetchBytes;
  core->Check(api.OCIAttrSet(core->session.Get(), OCI_HTYPE_SESSION, &lobPrefetch, sizeof lobPrefetch,
                             OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE, core->Err()),
              "OCIAttrSet(OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE)");
  std::unique_ptr<OciConnection> connection(new OciConnection(std::move(core)));
  connection->PrepareSession();
  return connection;
}

void OciConnection::PrepareSession() {
  // Numbers that travel as text (beyond what a bound NUMBER holds) must not depend on the
  // server's locale.
  Execute("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'");
  std::string charset, ncharset;
  try {
    auto statement = Prepare(
        "SELECT PARAMETER, VALUE FROM NLS_DATABASE_PARAMETERS "
        "WHERE PARAMETER IN ('NLS_CHARACTERSET', 'NLS_NCHAR_CHARACTERSET')");
    auto result = statement->Query();
    Row row;
    while (result->Next(row)) {
      if (row.size() < 2) continue;
      (row[0].AsString() == "NLS_CHARACTERSET" ? charset : ncharset) = row[1].AsString();
    }
  } catch (const DatabaseError& e) {
    notices_.push_back(
        fmt::format("Kestrel Warning: the Oracle database character set could not be read ({}); text it "
                    "cannot hold would be replaced by a substitute character.",
                    e.what()));
    return;
  }
  notices_ = CharacterSetNotices(charset, ncharset);
}

std::unique_ptr<Statement> OciConnection::Prepare(const std::string& sql) {
  return std::make_unique<OciStatement>(core_, sql);
}

void OciConnection::SetAutoCommit(bool on) {
  // Switching autocommit on ends the open transaction with a commit, as ODBC does; a transaction
  // just committed costs no second round trip.
  if (on && !core_->autoCommit && core_->uncommitted) Commit();
  core_->autoCommit = on;
}

void OciConnection::Commit() {
  core_->Check(core_->Api().OCITransCommit(core_->Svc(), core_->Err(), OCI_DEFAULT), "OCITransCommit");
  core_->uncommitted = false;
}

void OciConnection::Rollback() {
  core_->Check(core_->Api().OCITransRollback(core_->Svc(), core_->Err(), OCI_DEFAULT), "OCITransRollback");
  core_->uncommitted = false;
}

}  // namespace kestrel::oci
