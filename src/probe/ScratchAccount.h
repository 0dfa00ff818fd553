#pragma once
// The probe's own Oracle account: a user made for one probe and dropped with everything in it at
// its end. Its name is recorded beside the settings file before it is created, so a probe that was
// killed leaves a record the next probe finds and drops it by. The record holds one name: two
// probes on the same settings file at once are not foreseen (the second would drop the first's
// user); probes on other settings files leave each other's users alone.

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel {

class Context;

// An error that keeps the probe from running at all (exit status 2): what() says why.
class ProbeCannotRun : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kScratchUserPrefix = "KESTREL_PROBE_";

// "KESTREL_PROBE_" + the file timestamp "yyyymmddhhnnss": 28 bytes, within Oracle's 30.
std::string ScratchUserName(const std::string& fileStamp);
// The record beside the settings file: its path with ".probe" appended.
std::string ScratchRecordPath(const std::string& settingsPath);

// The privileges the log-on needs for the probe: to create the scratch user, give it its quota and
// drop it, and to create, fill and read tables in its schema.
const std::vector<std::string>& PrivilegesForTheProbe();
// Throws ProbeCannotRun naming the Oracle account and every privilege of PrivilegesForTheProbe
// that SESSION_PRIVS lacks, or saying that SESSION_PRIVS could not be read.
void RequireProbePrivileges(Context& ctx);

// Before a probe makes its own user: the user its record names (left by a probe that was killed)
// is dropped with cascade and the record removed; every other user whose name begins with the
// prefix is left alone (another probe may be running). Returns one line for each, saying what was
// done. A record that names no scratch user is removed and said so.
std::vector<std::string> TidyScratchUsers(Context& ctx, const std::string& recordPath);

// Where the scratch user gets its quota: the schema owner's default tablespace when the owner
// exists, else the Create page's tablespace, else USERS. Throws ProbeCannotRun for a name that is
// not a plain Oracle name (it goes into the statement).
std::string ScratchTablespace(Context& ctx);

class ScratchAccount {
 public:
  ScratchAccount(Context& ctx, std::string recordPath, std::string name)
      : ctx_(ctx), recordPath_(std::move(recordPath)), name_(std::move(name)) {}
  ScratchAccount(const ScratchAccount&) = delete;
  ScratchAccount& operator=(const ScratchAccount&) = delete;

  const std::string& Name() const { return name_; }
  // Records the name, then creates the user through the Create step's statement with a random
  // password (never logged nor kept) and gives it an unlimited quota on `tablespace`. Throws
  // ProbeCannotRun with Oracle's answer when it is refused (the record stays: the user may be
  // there).
  void Create(const std::string& tablespace);
  // Drops the user with cascade and removes the record; runs also after a stop was requested.
  // Returns "" when the user is gone, else Oracle's answer (the record stays for the next probe).
  std::string Drop();

 private:
  Context& ctx_;
  std::string recordPath_;
  std::string name_;
};

}  // namespace kestrel
