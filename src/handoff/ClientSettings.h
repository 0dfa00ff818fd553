#pragma once

namespace kestrel {

class Context;

// Client settings rewrite: writes [Database] ServerName (the server string orasORA holds now,
// the placeholder when Connect has not set it) and DataBaseName (eORADatabaseName as typed) into
// the file at beMigrateTessaronIni with the settings file's rules, in one rewrite that keeps the
// file's encoding, then ticks cbMigrateTessaronIniDone. Throws std::runtime_error
// "Unable to write to <path>: <reason> (...MigrateTessaronIniText...)" when the file cannot be
// read, encoded or written; it is then unchanged. The caller checks cbMigrateTessaronIni.
void TessaronIniStep(Context& ctx);

}  // namespace kestrel
