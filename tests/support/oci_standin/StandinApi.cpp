// The exported OCI entry points of the stand-in client library.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <type_traits>

#include "StandinObjects.h"
#include "base/TextUtil.h"

namespace standin {

void KillIfDue() {
  if (Global().killDue) raise(SIGKILL);
}

Object::Object(ub4 t, bool d) : type(t), descriptor(d) {
  ++Global().liveObjects;
}
Object::~Object() {
  --Global().liveObjects;
}

Lob::~Lob() {
  if (temporary) --Global().liveTemporaryLobs;
}

State& Global() {
  static State state;
  return state;
}

sqlite3* Db() {
  State& g = Global();
  if (!g.db) {
    // A database file outlives the program, as a server does: what was committed is there at the
    // next open, what was not is rolled back by SQLite's journal.
    const char* file = std::getenv("KESTREL_STANDIN_DATABASE");
    const bool persistent = file != nullptr && *file != 0;
    sqlite3_open(persistent ? file : ":memory:", &g.db);
    sqlite3_busy_timeout(g.db, 5000);
    // A killed program is what the stand-in must outlive, not a lost machine: what SQLite wrote is
    // in the system's cache then, journal included, so waiting for the disk at each commit buys
    // nothing and cost most of a run's time.
    sqlite3_exec(g.db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    // Oracle's NVL(a, b): b when a is NULL.
    sqlite3_create_function(
        g.db, "NVL", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context* c, int, sqlite3_value** v) {
          sqlite3_result_value(c, sqlite3_value_type(v[0]) == SQLITE_NULL ? v[1] : v[0]);
        },
        nullptr, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(g.db, "SELECT 1 FROM sqlite_master WHERE name = 'DUAL'", -1, &q, nullptr);
    const bool made = sqlite3_step(q) == SQLITE_ROW;
    sqlite3_finalize(q);
    if (!made)
      sqlite3_exec(
          g.db,
          "CREATE TABLE DUAL (DUMMY VARCHAR2(1)); INSERT INTO DUAL VALUES ('X');"
          "CREATE TABLE NLS_DATABASE_PARAMETERS (PARAMETER VARCHAR2(128), VALUE VARCHAR2(64));"
          "INSERT INTO NLS_DATABASE_PARAMETERS VALUES ('NLS_CHARACTERSET', 'AL32UTF8'), "
          "('NLS_NCHAR_CHARACTERSET', 'AL16UTF16'), ('NLS_NUMERIC_CHARACTERS', '.,');"
          "CREATE TABLE STANDIN_DICTIONARY (NAME TEXT, TABLE_NAME TEXT, KIND TEXT, DEFINITION TEXT, "
          "OWNER TEXT);",
          nullptr, nullptr, nullptr);
    OpenColumnRules(g.db);
    OpenOwners(g.db);
    OpenComparisons(g.db);
    OpenNames(g.db);
    OpenSequences(g.db);
    OpenDivision(g.db);
    OpenUnits(g.db);
    StartServerFromEnvironment(g.db);
    OpenDictionary(g.db);
    WatchChanges(g.db);
    if (persistent) UndoLeftOver(g.db);
  }
  return g.db;
}

sword Report(Error* error, sword status, sb4 code, const std::string& text) {
  if (error) error->records = {{code, fmt::format("ORA-{:05}: {}\n", code, text)}};
  return status;
}

namespace {

// The handle as a T, or null when it is none.
template <class T>
T* As(const void* handle) {
  auto* object = static_cast<Object*>(const_cast<void*>(handle));
  if (!object || object->type != T::kType) return nullptr;
  return static_cast<T*>(object);
}

Error* Err(OCIError* errhp) {
  Error* error = As<Error>(errhp);
  if (error) error->records.clear();
  return error;
}

std::unique_lock<std::mutex> Lock() {
  return std::unique_lock<std::mutex>(Global().mutex);
}

// Waits `micros` microseconds without the lock, as a session waits on the network or the server
// while others work.
void WaitUnlocked(std::unique_lock<std::mutex>& lock, long long micros) {
  if (micros <= 0) return;
  lock.unlock();
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
  lock.lock();
}

long long MicrosFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::strtoll(value, nullptr, 10) : 0;
}

// One call that is a round trip to the server on Oracle: counted, and as slow as the network
// that KESTREL_STANDIN_RTT_US describes.
void RoundTrip(std::unique_lock<std::mutex>& lock) {
  KillIfDue();
  State& g = Global();
  ++g.roundTrips;
  if (g.killAt > 0 && ++g.killCalls == g.killAt) {
    if (!g.killAfterWork) raise(SIGKILL);
    g.killDue = true;
  }
  WaitUnlocked(lock, MicrosFromEnvironment("KESTREL_STANDIN_RTT_US"));
}

// Binds that Oracle sends as LONG data: LONG and LONG RAW, and text or binary over 4000 bytes
// (Oracle Call Interface Programmer's Guide, "Binding and Defining in OCI", binding LOBs and LONG
// data).
bool LongBind(const Bind& b) {
  return b.dty == SQLT_LNG || b.dty == SQLT_LBI ||
         ((b.dty == SQLT_CHR || b.dty == SQLT_BIN) && b.size > 4000);
}

// Oracle wants every LONG bind after all others of a statement (Error Messages, ORA-24816: "a bind
// value of length potentially > 4000 bytes follows binding for LOB or LONG").
bool LongBindsLast(const Stmt& stmt) {
  bool seenLong = false;
  for (const auto& [position, bind] : stmt.binds) {
    if (LongBind(*bind))
      seenLong = true;
    else if (seenLong)
      return false;
  }
  return true;
}

// Oracle Call Interface Programmer's Guide, "Object-Relational Data Types in OCI": the datetime
// functions "are valid only when an OCI application is running in object mode" (Error Messages,
// ORA-21301: not initialized in object mode).
sword RequireObjectMode(const void* env, Error* error) {
  if (As<Env>(env)->mode & OCI_OBJECT) return OCI_SUCCESS;
  return Report(error, OCI_ERROR, 21301, "not initialized in object mode");
}

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" {

sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void*, void* (*)(void*, size_t),
                      void* (*)(void*, void*, size_t), void (*)(void*, void*), size_t, void**, ub2 charset,
                      ub2 ncharset) {
  auto lock = Lock();
  State& g = Global();
  g.record.envMode = mode;
  g.record.charset = charset;
  g.record.ncharset = ncharset;
  auto* env = new Env;
  env->mode = mode;
  *envhpp = reinterpret_cast<OCIEnv*>(static_cast<Object*>(env));
  return OCI_SUCCESS;
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t, void**) {
  auto lock = Lock();
  if (!As<Env>(parenth) || !hndlpp) return OCI_INVALID_HANDLE;
  Object* object = nullptr;
  switch (type) {
    case OCI_HTYPE_ERROR:
      object = new Error;
      break;
    case OCI_HTYPE_SERVER:
      object = new Server;
      break;
    case OCI_HTYPE_SVCCTX:
      object = new SvcCtx;
      break;
    case OCI_HTYPE_SESSION:
      object = new Session;
      break;
    case OCI_HTYPE_STMT:
      object = new Stmt;
      break;
    default:
      return OCI_INVALID_HANDLE;
  }
  *hndlpp = object;
  return OCI_SUCCESS;
}

sword OCIHandleFree(void* hndlp, ub4 type) {
  auto lock = Lock();
  auto* object = static_cast<Object*>(hndlp);
  if (!object || object->type != type || object->descriptor) return OCI_INVALID_HANDLE;
  delete object;
  return OCI_SUCCESS;
}

sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t, void**) {
  auto lock = Lock();
  if (!As<Env>(parenth) || !descpp) return OCI_INVALID_HANDLE;
  switch (type) {
    case OCI_DTYPE_LOB:
      *descpp = static_cast<Object*>(new Lob);
      break;
    case OCI_DTYPE_TIMESTAMP:
      *descpp = static_cast<Object*>(new Stamp);
      break;
    default:
      return OCI_INVALID_HANDLE;
  }
  return OCI_SUCCESS;
}

sword OCIDescriptorFree(void* descp, ub4 type) {
  auto lock = Lock();
  auto* object = static_cast<Object*>(descp);
  if (!object || object->type != type || !object->descriptor) return OCI_INVALID_HANDLE;
  delete object;
  return OCI_SUCCESS;
}

sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp) {
  auto lock = Lock();
  Error* error = Err(errhp);
  if (SvcCtx* svc = As<SvcCtx>(trgthndlp); svc && trghndltyp == OCI_HTYPE_SVCCTX) {
    if (attrtype == OCI_ATTR_SERVER) {
      if (!(svc->server = As<Server>(attributep))) return OCI_INVALID_HANDLE;
      return OCI_SUCCESS;
    }
    if (attrtype == OCI_ATTR_SESSION) {
      if (!(svc->session = As<Session>(attributep))) return OCI_INVALID_HANDLE;
      return OCI_SUCCESS;
    }
  }
  if (Session* session = As<Session>(trgthndlp); session && trghndltyp == OCI_HTYPE_SESSION) {
    const std::string value(static_cast<const char*>(attributep), size);
    if (attrtype == OCI_ATTR_USERNAME) return session->username = value, OCI_SUCCESS;
    if (attrtype == OCI_ATTR_PASSWORD) return session->password = value, OCI_SUCCESS;
    if (attrtype == OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE && size == sizeof(ub4))
      return Global().lobPrefetch = *static_cast<ub4*>(attributep), OCI_SUCCESS;
  }
  if (As<Stmt>(trgthndlp) && trghndltyp == OCI_HTYPE_STMT && attrtype == OCI_ATTR_PREFETCH_ROWS) {
    Global().record.prefetchRows = *static_cast<ub4*>(attributep);
    As<Stmt>(trgthndlp)->prefetchRows = std::max<ub4>(1, *static_cast<ub4*>(attributep));
    return OCI_SUCCESS;
  }
  if (!static_cast<Object*>(trgthndlp)) return OCI_INVALID_HANDLE;
  // Oracle Call Interface Programmer's Guide, "OCIAttrSet()", "Handle and Descriptor Attributes"
  // (Error Messages, ORA-24315: illegal attribute type).
  return Report(error, OCI_ERROR, 24315, "illegal attribute type");
}

sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                 OCIError* errhp) {
  auto lock = Lock();
  Error* error = Err(errhp);
  auto put = [&](auto value) {
    std::memcpy(attributep, &value, sizeof value);
    return OCI_SUCCESS;
  };
  if (Stmt* stmt = As<Stmt>(trgthndlp); stmt && trghndltyp == OCI_HTYPE_STMT) {
    switch (attrtype) {
      case OCI_ATTR_STMT_TYPE:
        return put(static_cast<ub2>(stmt->stmtType));
      case OCI_ATTR_ROW_COUNT:
        return put(static_cast<ub4>(stmt->rowCount));
      case OCI_ATTR_PARAM_COUNT:
        return put(static_cast<ub4>(stmt->columns.size()));
      case OCI_ATTR_NUM_DML_ERRORS:
        return put(static_cast<ub4>(stmt->dmlErrors));
      default:
        break;
    }
  }
  if (Param* param = As<Param>(trgthndlp); param && trghndltyp == OCI_DTYPE_PARAM) {
    const Column& c = param->column;
    switch (attrtype) {
      case OCI_ATTR_DATA_TYPE:
        return put(static_cast<ub2>(c.type));
      case OCI_ATTR_DATA_SIZE:
        return put(static_cast<ub2>(c.dataSize));
      case OCI_ATTR_PRECISION:
        return put(static_cast<sb2>(c.precision));
      case OCI_ATTR_SCALE:
        return put(static_cast<sb1>(c.scale));
      case OCI_ATTR_CHAR_SIZE:
        return put(static_cast<ub2>(c.charSize));
      case OCI_ATTR_CHAR_USED:
        return put(static_cast<ub1>(c.charSize != 0));
      case OCI_ATTR_NAME:
        *static_cast<const OraText**>(attributep) = reinterpret_cast<const OraText*>(c.name.c_str());
        if (sizep) *sizep = static_cast<ub4>(c.name.size());
        return OCI_SUCCESS;
      default:
        break;
    }
  }
  if (Error* e = As<Error>(trgthndlp);
      e && trghndltyp == OCI_HTYPE_ERROR && attrtype == OCI_ATTR_DML_ROW_OFFSET)
    return put(static_cast<ub4>(e->rowOffset));
  if (!static_cast<const Object*>(trgthndlp)) return OCI_INVALID_HANDLE;
  return Report(error, OCI_ERROR, 24315, "illegal attribute type");
}

sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos) {
  auto lock = Lock();
  if (htype == OCI_HTYPE_ERROR) {
    // The row errors of an array execute: copied into the caller's pre-allocated error handle.
    const Error* source = As<Error>(hndlp);
    Error* target = parmdpp ? As<Error>(*parmdpp) : nullptr;
    if (!source || !target) return OCI_INVALID_HANDLE;
    if (pos >= source->batch.size()) return OCI_NO_DATA;
    const BatchError batch = source->batch[pos];
    target->records = {batch.record};
    target->rowOffset = batch.row;
    return OCI_SUCCESS;
  }
  Error* error = Err(errhp);
  Stmt* stmt = As<Stmt>(hndlp);
  if (!stmt || htype != OCI_HTYPE_STMT || !parmdpp) return OCI_INVALID_HANDLE;
  // Oracle Call Interface Programmer's Guide, "OCIParamGet()": positions count from 1 (Error
  // Messages, ORA-24334: no descriptor for this position).
  if (pos == 0 || pos > stmt->columns.size())
    return Report(error, OCI_ERROR, 24334, "no descriptor for this position");
  auto* param = new Param;
  param->column = stmt->columns[pos - 1];
  *parmdpp = static_cast<Object*>(param);
  return OCI_SUCCESS;
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText*, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4 type) {
  auto lock = Lock();
  const std::vector<ErrorRecord>* records = nullptr;
  if (type == OCI_HTYPE_ERROR) {
    if (Error* e = As<Error>(hndlp)) records = &e->records;
  } else if (type == OCI_HTYPE_ENV) {
    if (Env* e = As<Env>(hndlp)) records = &e->records;
  }
  if (!records) return OCI_INVALID_HANDLE;
  if (recordno == 0 || recordno > records->size()) return OCI_NO_DATA;
  const ErrorRecord& r = (*records)[recordno - 1];
  if (errcodep) *errcodep = r.code;
  if (bufp && bufsiz > 0) {
    const size_t n = std::min<size_t>(r.text.size(), bufsiz - 1);
    std::memcpy(bufp, r.text.data(), n);
    bufp[n] = 0;
  }
  return OCI_SUCCESS;
}

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4) {
  auto lock = Lock();
  Error* error = Err(errhp);
  Server* server = As<Server>(srvhp);
  if (!server || !error) return OCI_INVALID_HANDLE;
  State& g = Global();
  g.connectString.assign(reinterpret_cast<const char*>(dblink), dblink_len);
  g.record.connectString = g.connectString.c_str();
  const std::string upper = Upper(g.connectString);
  const size_t host = upper.find("(HOST=");
  if (host != std::string::npos) {
    const size_t end = upper.find(')', host);
    // A host that does not resolve (".invalid" never does): Error Messages, ORA-12545.
    if (end != std::string::npos && upper.substr(0, end).ends_with(".INVALID"))
      return Report(error, OCI_ERROR, 12545, "Connect failed because target host or object does not exist");
  }
  server->attached = true;
  return OCI_SUCCESS;
}

sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4) {
  auto lock = Lock();
  Err(errhp);
  Server* server = As<Server>(srvhp);
  if (!server) return OCI_INVALID_HANDLE;
  server->attached = false;
  return OCI_SUCCESS;
}

sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode) {
  auto lock = Lock();
  Error* error = Err(errhp);
  SvcCtx* svc = As<SvcCtx>(svchp);
  Session* session = As<Session>(usrhp);
  if (!svc || !session || !error) return OCI_INVALID_HANDLE;
  State& g = Global();
  g.username = session->username;
  g.record.username = g.username.c_str();
  g.record.credentials = credt;
  g.record.sessionMode = mode;
  // Oracle Call Interface Programmer's Guide, "OCISessionBegin()": the service context's server
  // handle is attached first (Error Messages, ORA-12154, ORA-01017 for a refused log-on; Database
  // Security Guide, "Configuring Authentication": passwords are case sensitive, unquoted user
  // names are not).
  if (!svc->server || !svc->server->attached)
    return Report(error, OCI_ERROR, 12154, "TNS:could not resolve the connect identifier specified");
  auto account = g.accounts.find(Upper(session->username));
  RoundTrip(lock);
  const bool known = account != g.accounts.end() ? account->second == session->password
                                                 : ServerAccountMatches(session->username, session->password);
  if (credt != OCI_CRED_RDBMS || !known)
    return Report(error, OCI_ERROR, 1017, "invalid username/password; logon denied");
  session->begun = true;
  svc->session = session;
  // A session begun AS SYSDBA is SYS's, whatever name it gave (Oracle Database Administrator's
  // Guide, "Connecting with Administrative Privileges").
  svc->user = (mode & OCI_SYSDBA) != 0 ? "SYS" : Upper(session->username);
  svc->settings.clear();
  svc->currentSchema.clear();
  return OCI_SUCCESS;
}

sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4) {
  auto lock = Lock();
  Error* error = Err(errhp);
  SvcCtx* svc = As<SvcCtx>(svchp);
  Session* session = As<Session>(usrhp);
  if (!svc || !session) return OCI_INVALID_HANDLE;
  RoundTrip(lock);
  // Oracle Call Interface Programmer's Guide, "OCISessionEnd()": "The transaction specified by the
  // service context is implicitly committed." A session the server cut lost its work already.
  if (!svc->cut) Commit(svc, error);
  ClearTemporaryRows(svc, true);
  session->begun = false;
  return OCI_SUCCESS;
}

// Oracle Call Interface Programmer's Guide, "OCILogon()": one call that allocates a service
// context with its server and user session handles, attaches to the server and begins the session;
// "OCILogoff()": ends the session and the connection OCILogon made and frees those handles. The
// program's driver uses neither; the stand-in answers them as documented.
sword OCILogon(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username, ub4 uname_len,
               const OraText* password, ub4 passwd_len, const OraText* dbname, ub4 dbname_len) {
  void *server = nullptr, *svc = nullptr, *session = nullptr;
  if (!svchp || OCIHandleAlloc(envhp, &server, OCI_HTYPE_SERVER, 0, nullptr) != OCI_SUCCESS ||
      OCIHandleAlloc(envhp, &svc, OCI_HTYPE_SVCCTX, 0, nullptr) != OCI_SUCCESS ||
      OCIHandleAlloc(envhp, &session, OCI_HTYPE_SESSION, 0, nullptr) != OCI_SUCCESS) {
    for (const auto& [handle, type] : {std::pair{session, OCI_HTYPE_SESSION},
                                       std::pair{svc, OCI_HTYPE_SVCCTX}, std::pair{server, OCI_HTYPE_SERVER}})
      if (handle) OCIHandleFree(handle, type);
    return OCI_INVALID_HANDLE;
  }
  sword status = OCIServerAttach(static_cast<OCIServer*>(server), errhp, dbname, static_cast<sb4>(dbname_len),
                                 OCI_DEFAULT);
  if (status == OCI_SUCCESS) {
    OCIAttrSet(svc, OCI_HTYPE_SVCCTX, server, 0, OCI_ATTR_SERVER, errhp);
    OCIAttrSet(session, OCI_HTYPE_SESSION, const_cast<OraText*>(username), uname_len, OCI_ATTR_USERNAME,
               errhp);
    OCIAttrSet(session, OCI_HTYPE_SESSION, const_cast<OraText*>(password), passwd_len, OCI_ATTR_PASSWORD,
               errhp);
    status = OCISessionBegin(static_cast<OCISvcCtx*>(svc), errhp, static_cast<OCISession*>(session),
                             OCI_CRED_RDBMS, OCI_DEFAULT);
    if (status != OCI_SUCCESS) OCIServerDetach(static_cast<OCIServer*>(server), nullptr, OCI_DEFAULT);
  }
  if (status != OCI_SUCCESS) {
    OCIHandleFree(session, OCI_HTYPE_SESSION);
    OCIHandleFree(svc, OCI_HTYPE_SVCCTX);
    OCIHandleFree(server, OCI_HTYPE_SERVER);
    return status;
  }
  {
    auto lock = Lock();
    As<SvcCtx>(svc)->loggedOn = true;
  }
  *svchp = static_cast<OCISvcCtx*>(svc);
  return OCI_SUCCESS;
}

sword OCILogoff(OCISvcCtx* svchp, OCIError* errhp) {
  Session* session = nullptr;
  Server* server = nullptr;
  {
    auto lock = Lock();
    SvcCtx* svc = As<SvcCtx>(svchp);
    if (!svc || !svc->loggedOn) return OCI_INVALID_HANDLE;
    session = svc->session;
    server = svc->server;
  }
  // The session ends as OCISessionEnd ends it: its work not committed is committed (SQL Language
  // Reference, "COMMIT": a normal exit commits the current transaction, a program that ends
  // abnormally has it rolled back).
  const sword status =
      OCISessionEnd(svchp, errhp, reinterpret_cast<OCISession*>(static_cast<Object*>(session)), OCI_DEFAULT);
  OCIServerDetach(reinterpret_cast<OCIServer*>(static_cast<Object*>(server)), errhp, OCI_DEFAULT);
  OCIHandleFree(static_cast<Object*>(session), OCI_HTYPE_SESSION);
  OCIHandleFree(svchp, OCI_HTYPE_SVCCTX);
  OCIHandleFree(static_cast<Object*>(server), OCI_HTYPE_SERVER);
  return status;
}

sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError* errhp, const OraText* stmttext,
                      ub4 stmt_len, const OraText*, ub4, ub4, ub4) {
  auto lock = Lock();
  Err(errhp);
  if (!As<SvcCtx>(svchp) || !stmthp) return OCI_INVALID_HANDLE;
  auto* stmt = new Stmt;
  stmt->sql.assign(reinterpret_cast<const char*>(stmttext), stmt_len);
  stmt->stmtType = StatementType(stmt->sql);
  *stmthp = reinterpret_cast<OCIStmt*>(static_cast<Object*>(stmt));
  return OCI_SUCCESS;
}

sword OCIStmtRelease(OCIStmt* stmthp, OCIError* errhp, const OraText*, ub4, ub4) {
  auto lock = Lock();
  Err(errhp);
  Stmt* stmt = As<Stmt>(stmthp);
  if (!stmt) return OCI_INVALID_HANDLE;
  delete stmt;
  return OCI_SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4, const OCISnapshot*,
                     OCISnapshot*, ub4 mode) {
  auto lock = Lock();
  Error* error = Err(errhp);
  SvcCtx* svc = As<SvcCtx>(svchp);
  Stmt* stmt = As<Stmt>(stmtp);
  if (!svc || !stmt || !error) return OCI_INVALID_HANDLE;
  RoundTrip(lock);
  State& g = Global();
  if (!g.killFragment.empty() && Upper(stmt->sql).find(g.killFragment) != std::string::npos) {
    if (!g.killAfterWork) raise(SIGKILL);
    g.killDue = true;
  }
  stmt->dmlErrors = 0;
  if (stmt->stmtType != OCI_STMT_SELECT && !LongBindsLast(*stmt))
    return Report(error, OCI_ERROR, 24816,
                  "Expanded non LONG bind data supplied after actual LONG or LOB column");
  const sword status = Execute(svc, stmt, error, iters, mode);
  KillIfDue();
  stmt->dmlErrors = static_cast<ub4>(error->batch.size());
  // The server's own time for the rows written, which sessions spend side by side.
  if (stmt->stmtType == OCI_STMT_INSERT || stmt->stmtType == OCI_STMT_UPDATE ||
      stmt->stmtType == OCI_STMT_DELETE)
    WaitUnlocked(lock, MicrosFromEnvironment("KESTREL_STANDIN_ROW_US") * stmt->rowCount);
  // A query's execute brings the first prefetched rows along.
  stmt->prefetchedUpTo = stmt->stmtType == OCI_STMT_SELECT ? stmt->prefetchRows : 0;
  return status;
}

sword OCIStmtFetch2(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4, ub4) {
  auto lock = Lock();
  Error* error = Err(errhp);
  Stmt* stmt = As<Stmt>(stmthp);
  if (!stmt || !error) return OCI_INVALID_HANDLE;
  if (nrows != 1 || orientation != OCI_FETCH_NEXT)
    return Report(error, OCI_ERROR, 24391, "the stand-in fetches one row forward at a time");
  // Past the prefetched rows the next ones (or the end) come from the server.
  if (stmt->executed && stmt->next >= stmt->prefetchedUpTo && stmt->prefetchedUpTo <= stmt->rows.size()) {
    RoundTrip(lock);
    stmt->prefetchedUpTo = stmt->next + stmt->prefetchRows;
  }
  return Fetch(stmt, error);
}

sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, ub4 position, void* valuep,
                   sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2*, ub4, ub4*, ub4) {
  auto lock = Lock();
  Error* error = Err(errhp);
  Stmt* stmt = As<Stmt>(stmtp);
  if (!stmt || !bindpp) return OCI_INVALID_HANDLE;
  // Oracle Call Interface Programmer's Guide, "OCIBindByPos()": positions count from 1 (Error
  // Messages, ORA-01036); *bindpp is null or the handle this position already has, which is reused.
  if (position == 0) return Report(error, OCI_ERROR, 1036, "illegal variable name/number");
  auto known = stmt->binds.find(position);
  if (*bindpp && (known == stmt->binds.end() ||
                  *bindpp != reinterpret_cast<OCIBind*>(static_cast<Object*>(known->second.get()))))
    return OCI_INVALID_HANDLE;
  std::unique_ptr<Bind>& bind = stmt->binds[position];
  if (!*bindpp) bind = std::make_unique<Bind>();
  bind->value = static_cast<char*>(valuep);
  bind->size = value_sz;
  bind->dty = dty;
  bind->indicators = static_cast<sb2*>(indp);
  bind->lengths = alenp;
  *bindpp = reinterpret_cast<OCIBind*>(static_cast<Object*>(bind.get()));
  return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep,
                     sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4) {
  auto lock = Lock();
  Error* error = Err(errhp);
  Stmt* stmt = As<Stmt>(stmtp);
  if (!stmt || !defnpp) return OCI_INVALID_HANDLE;
  // Oracle Call Interface Programmer's Guide, "OCIDefineByPos()": a position of the select list,
  // from 1 (Error Messages, ORA-01007: variable not in select list).
  if (position == 0 || position > stmt->columns.size())
    return Report(error, OCI_ERROR, 1007, "variable not in select list");
  auto known = stmt->defines.find(position);
  if (*defnpp && (known == stmt->defines.end() ||
                  *defnpp != reinterpret_cast<OCIDefine*>(static_cast<Object*>(known->second.get()))))
    return OCI_INVALID_HANDLE;
  std::unique_ptr<Define>& define = stmt->defines[position];
  if (!*defnpp) define = std::make_unique<Define>();
  define->value = static_cast<char*>(valuep);
  define->size = value_sz;
  define->dty = dty;
  define->indicator = static_cast<sb2*>(indp);
  define->length = rlenp;
  define->returnCode = rcodep;
  *defnpp = reinterpret_cast<OCIDefine*>(static_cast<Object*>(define.get()));
  return OCI_SUCCESS;
}

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4) {
  auto lock = Lock();
  Error* error = Err(errhp);
  SvcCtx* svc = As<SvcCtx>(svchp);
  if (!svc) return OCI_INVALID_HANDLE;
  RoundTrip(lock);
  // A session the server ended answers every call with Error Messages, ORA-03114.
  if (svc->cut) return Report(error, OCI_ERROR, 3114, "not connected to ORACLE");
  const sword status = Commit(svc, error);
  KillIfDue();
  return status;
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4) {
  auto lock = Lock();
  Error* error = Err(errhp);
  SvcCtx* svc = As<SvcCtx>(svchp);
  if (!svc) return OCI_INVALID_HANDLE;
  RoundTrip(lock);
  if (svc->cut) return Report(error, OCI_ERROR, 3114, "not connected to ORACLE");
  return Rollback(svc, error);
}

sword OCILobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2, ub1, ub1 lobtype,
                            boolean cache, OCIDuration) {
  auto lock = Lock();
  Global().record.lobCache = static_cast<unsigned>(cache);
  Error* error = Err(errhp);
  Lob* lob = As<Lob>(locp);
  if (!As<SvcCtx>(svchp) || !lob) return OCI_INVALID_HANDLE;
  RoundTrip(lock);
  // Oracle Call Interface Programmer's Guide, "OCILobCreateTemporary()", "OCILobFreeTemporary()"
  // (Error Messages, ORA-22275: invalid LOB locator specified).
  if (lobtype != OCI_TEMP_CLOB && lobtype != OCI_TEMP_BLOB)
    return Report(error, OCI_ERROR, 22275, "invalid LOB locator specified");
  if (!lob->temporary) ++Global().liveTemporaryLobs;
  lob->temporary = true;
  lob->clob = lobtype == OCI_TEMP_CLOB;
  lob->data.clear();
  return OCI_SUCCESS;
}

sword OCILobFreeTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp) {
  auto lock = Lock();
  Error* error = Err(errhp);
  Lob* lob = As<Lob>(locp);
  if (!As<SvcCtx>(svchp) || !lob) return OCI_INVALID_HANDLE;
  RoundTrip(lock);
  if (!lob->temporary) return Report(error, OCI_ERROR, 22275, "invalid LOB locator specified");
  lob->temporary = false;
  --Global().liveTemporaryLobs;
  lob->data.clear();
  return OCI_SUCCESS;
}

sword OCILobWrite2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp,
                   oraub8* char_amtp, oraub8 offset, void* bufp, oraub8 buflen, ub1 piece, void*,
                   OCICallbackLobWrite2, ub2, ub1) {
  auto lock = Lock();
  Error* error = Err(errhp);
  Lob* lob = As<Lob>(locp);
  if (!As<SvcCtx>(svchp) || !lob || !byte_amtp || !char_amtp) return OCI_INVALID_HANDLE;
  RoundTrip(lock);
  // Oracle Call Interface Programmer's Guide, "OCILobWrite2()": offsets count from 1, amounts in
  // bytes or, for a CLOB given none in bytes, characters (Error Messages, ORA-24801).
  if (piece != OCI_ONE_PIECE || offset == 0)
    return Report(error, OCI_ERROR, 24801, "illegal parameter value in OCI lob function");
  const char* data = static_cast<const char*>(bufp);
  std::string chunk;
  if (lob->clob && *byte_amtp == 0) {
    const std::string all(data, buflen);
    chunk = all.substr(0, kestrel::Utf8Prefix(all, *char_amtp));
  } else {
    chunk.assign(data, std::min<oraub8>(*byte_amtp, buflen));
  }
  const size_t at =
      lob->clob ? kestrel::Utf8Prefix(lob->data, offset - 1) : std::min<size_t>(offset - 1, lob->data.size());
  lob->data.replace(at, std::min(chunk.size(), lob->data.size() - at), chunk);
  *byte_amtp = chunk.size();
  *char_amtp = lob->clob ? Utf8Length(chunk) : 0;
  return OCI_SUCCESS;
}

sword OCILobRead2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp,
                  oraub8* char_amtp, oraub8 offset, void* bufp, oraub8 bufl, ub1 piece, void*,
                  OCICallbackLobRead2, ub2, ub1) {
  auto lock = Lock();
  Error* error = Err(errhp);
  Lob* lob = As<Lob>(locp);
  if (!As<SvcCtx>(svchp) || !lob || !byte_amtp || !char_amtp) return OCI_INVALID_HANDLE;
  if (!lob->prefetched) RoundTrip(lock);
  // Oracle Call Interface Programmer's Guide, "OCILobRead2()": OCI_NO_DATA past the end (Error
  // Messages, ORA-24801, ORA-24812).
  if (piece != OCI_ONE_PIECE || offset == 0)
    return Report(error, OCI_ERROR, 24801, "illegal parameter value in OCI lob function");
  size_t begin, end;
  if (lob->clob) {
    // Characters are counted when asked for in characters, else the bytes asked for are read.
    begin = kestrel::Utf8Prefix(lob->data, offset - 1);
    end = *char_amtp ? begin + kestrel::Utf8Prefix(std::string_view(lob->data).substr(begin), *char_amtp)
                     : std::min<size_t>(begin + *byte_amtp, lob->data.size());
  } else {
    begin = std::min<size_t>(offset - 1, lob->data.size());
    end = std::min<size_t>(begin + *byte_amtp, lob->data.size());
  }
  if (begin >= lob->data.size()) {
    *byte_amtp = 0;
    *char_amtp = 0;
    return OCI_NO_DATA;
  }
  if (end - begin > bufl)
    return Report(error, OCI_ERROR, 24812, "the buffer is too small for the piece asked for");
  std::memcpy(bufp, lob->data.data() + begin, end - begin);
  *byte_amtp = end - begin;
  *char_amtp = lob->clob ? Utf8Length(std::string_view(lob->data).substr(begin, end - begin)) : 0;
  return OCI_SUCCESS;
}

sword OCILobGetLength2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* lenp) {
  auto lock = Lock();
  Err(errhp);
  Lob* lob = As<Lob>(locp);
  if (!As<SvcCtx>(svchp) || !lob || !lenp) return OCI_INVALID_HANDLE;
  if (!lob->prefetched) RoundTrip(lock);
  *lenp = lob->clob ? Utf8Length(lob->data) : lob->data.size();
  return OCI_SUCCESS;
}

sword OCIDateTimeConstruct(void* hndl, OCIError* err, OCIDateTime* datetime, sb2 yr, ub1 mnth, ub1 dy, ub1 hr,
                           ub1 mm, ub1 ss, ub4 fsec, OraText*, size_t) {
  auto lock = Lock();
  Error* error = Err(err);
  Stamp* stamp = As<Stamp>(datetime);
  if (!As<Env>(hndl) || !stamp) return OCI_INVALID_HANDLE;
  if (sword s = RequireObjectMode(hndl, error); s != OCI_SUCCESS) return s;
  // Oracle Call Interface Programmer's Guide, "OCIDateTimeConstruct()"; the range of SQL Language
  // Reference, "Data Types", DATE and TIMESTAMP Data Types (Error Messages, ORA-01841).
  if (yr < -4712 || yr > 9999 || yr == 0 || mnth < 1 || mnth > 12 || dy < 1 || dy > 31 || hr > 23 ||
      mm > 59 || ss > 59 || fsec > 999999999)
    return Report(error, OCI_ERROR, 1841, "(full) year must be between -4713 and +9999, and not be 0");
  stamp->fraction = 0;
  stamp->year = yr;
  stamp->month = mnth;
  stamp->day = dy;
  stamp->hour = hr;
  stamp->minute = mm;
  stamp->second = ss;
  stamp->fraction = fsec;
  return OCI_SUCCESS;
}

sword OCIDateTimeGetDate(void* hndl, OCIError* err, const OCIDateTime* date, sb2* yr, ub1* mnth, ub1* dy) {
  auto lock = Lock();
  Error* error = Err(err);
  const Stamp* stamp = As<Stamp>(date);
  if (!As<Env>(hndl) || !stamp) return OCI_INVALID_HANDLE;
  if (sword s = RequireObjectMode(hndl, error); s != OCI_SUCCESS) return s;
  *yr = static_cast<sb2>(stamp->year);
  *mnth = static_cast<ub1>(stamp->month);
  *dy = static_cast<ub1>(stamp->day);
  return OCI_SUCCESS;
}

sword OCIDateTimeGetTime(void* hndl, OCIError* err, OCIDateTime* datetime, ub1* hr, ub1* mm, ub1* ss,
                         ub4* fsec) {
  auto lock = Lock();
  Error* error = Err(err);
  const Stamp* stamp = As<Stamp>(datetime);
  if (!As<Env>(hndl) || !stamp) return OCI_INVALID_HANDLE;
  if (sword s = RequireObjectMode(hndl, error); s != OCI_SUCCESS) return s;
  *hr = static_cast<ub1>(stamp->hour);
  *mm = static_cast<ub1>(stamp->minute);
  *ss = static_cast<ub1>(stamp->second);
  *fsec = stamp->fraction;
  return OCI_SUCCESS;
}

// Control functions of the tests.

void OciStandin_Reset(void) {
  auto lock = Lock();
  State& g = Global();
  if (g.db) sqlite3_close(g.db);
  g.db = nullptr;
  g.cutFragment.clear();
  g.accounts.clear();
  g.madeUsers.clear();
  g.record = OciStandinRecord{};
  g.connectString.clear();
  g.username.clear();
  g.currentSchema.clear();
  g.sessionSettings.clear();
  ResetCompatible();
  g.storeLatin1 = false;
  g.rewrites.clear();
  g.lobPrefetch = 0;
}

void OciStandin_StoreLatin1(int on) {
  auto lock = Lock();
  Global().storeLatin1 = on != 0;
}

void OciStandin_RewriteOnInsert(const char* table, const char* column, const char* when, const char* value) {
  auto lock = Lock();
  Global().rewrites.push_back({Upper(table), Upper(column), when, value});
}

void OciStandin_AddAccount(const char* username, const char* password) {
  auto lock = Lock();
  Global().accounts[Upper(username)] = password;
}

void OciStandin_CutSession(const char* fragment, int nth) {
  auto lock = Lock();
  Global().cutFragment = fragment ? fragment : "";
  Global().cutCountdown = nth;
}

void OciStandin_KillAt(long long call, int afterWork) {
  auto lock = Lock();
  State& g = Global();
  g.killAt = call;
  g.killCalls = 0;
  g.killAfterWork = afterWork != 0;
  g.killDue = false;
  g.killFragment.clear();
}

void OciStandin_KillAtStatement(const char* fragment, int afterWork) {
  auto lock = Lock();
  State& g = Global();
  g.killAt = 0;
  g.killAfterWork = afterWork != 0;
  g.killDue = false;
  g.killFragment = Upper(fragment ? fragment : "");
}

long long OciStandin_RoundTrips(void) {
  auto lock = Lock();
  return Global().roundTrips;
}
void OciStandin_ResetRoundTrips(void) {
  auto lock = Lock();
  Global().roundTrips = 0;
}

const OciStandinRecord* OciStandin_Record(void) {
  auto lock = Lock();
  return &Global().record;
}
int OciStandin_LiveObjects(void) {
  auto lock = Lock();
  return Global().liveObjects;
}
int OciStandin_LiveTemporaryLobs(void) {
  auto lock = Lock();
  return Global().liveTemporaryLobs;
}

void OciStandin_SetCharacterSets(const char* charset, const char* ncharset) {
  auto lock = Lock();
  sqlite3* db = Db();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "UPDATE NLS_DATABASE_PARAMETERS SET VALUE = ?1 WHERE PARAMETER = ?2", -1, &q,
                     nullptr);
  for (const auto& [parameter, value] :
       {std::pair{"NLS_CHARACTERSET", charset}, {"NLS_NCHAR_CHARACTERSET", ncharset}}) {
    sqlite3_bind_text(q, 1, value, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q, 2, parameter, -1, SQLITE_STATIC);
    sqlite3_step(q);
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
}

const char* OciStandin_SessionSetting(const char* name) {
  auto lock = Lock();
  const auto& settings = Global().sessionSettings;
  auto found = settings.find(Upper(name));
  return found == settings.end() ? nullptr : found->second.c_str();
}

const char* OciStandin_Sql(const char* sql) {
  auto lock = Lock();
  State& g = Global();
  sqlite3_stmt* q = nullptr;
  g.sqlResult.clear();
  if (sqlite3_prepare_v2(Db(), sql, -1, &q, nullptr) != SQLITE_OK) {
    g.sqlResult = std::string("error: ") + sqlite3_errmsg(Db());
  } else {
    int rc = sqlite3_step(q);
    if (rc == SQLITE_ROW && sqlite3_column_text(q, 0))
      g.sqlResult = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    else if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      g.sqlResult = std::string("error: ") + sqlite3_errmsg(Db());
  }
  sqlite3_finalize(q);
  return g.sqlResult.c_str();
}

}  // extern "C"

// Each exported entry point has exactly the signature the driver resolves it with.
#define KESTREL_STANDIN_SAME_TYPE(name) \
  static_assert(std::is_same_v<decltype(&::name), kestrel::oci::Fn##name>, #name);
KESTREL_OCI_ENTRY_POINTS(KESTREL_STANDIN_SAME_TYPE)
#undef KESTREL_STANDIN_SAME_TYPE
