#pragma once
// The catalogue export: six snapshot files and seven upgrade-step scripts beside the executable.
// Every file is written whole or not at all: a failure never leaves a half-written file, and the
// files of an earlier export stay as they were until replaced.

#include <string>

namespace kestrel {

class Context;
class MSQuery;

// The snapshot export (a click on the maker label, or "/VTD" at the first paint). Connects
// mscMeta with the catalogue settings of ctx.config and a 3-second timeout, under the hourglass.
// A connection error, a failed catalogue query or an unwritable snapshot file stops the export
// and leaves it (after vtMetaData and mscMeta are closed); upgrade-step failures do not.
void lMirotekClick(Context& ctx);
// Opens the query, copies it into vtMetaData and writes
// ExeDir + componentName from its fourth character on (at most 80) + ".vtd"; closes the query.
void SaveQuerySnapshot(Context& ctx, MSQuery& query, const std::string& componentName);
// Writes ExeDir + name + ".sql" from the first row of T55SifUpgradeSteps for (buildNo, no), every
// line ended by CR LF; no row gives an empty file. Its own errors go to the run log (separator,
// message, separator) and to a "Napaka: " error box, and do not leave it.
void SaveUpgradeScript(Context& ctx, const std::string& name, unsigned buildNo, unsigned no);

}  // namespace kestrel
