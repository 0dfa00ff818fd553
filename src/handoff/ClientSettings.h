#pragma once

namespace kestrel {

class Context;

// Client settings rewrite: writes [Database] ServerName (the server string orasORA holds now,
// the placeholder when Connect has not set it) and DataBaseName (eORADatabaseName as typed) into
// the file at beMigrateTessaronIni, key by key with the settings file's rules, then ticks
// cbMigrateTessaronIniDone. Throws std::runtime_error "Unable to write to <path>" when a key
// cannot be written (a ServerName written before stays written). The caller checks
// cbMigrateTessaronIni.
void TessaronIniStep(Context& ctx);

}  // namespace kestrel
