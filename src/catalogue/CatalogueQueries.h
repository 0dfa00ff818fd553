#pragma once
// The texts of the catalogue: the six snapshot queries and the upgrade-step query.

#include <string>
#include <vector>

#include "db/MSConnection.h"

namespace kestrel {

class Context;

// One catalogue query: its component in the Context and its fixed text (lines joined by CR LF).
struct CatalogueQuery {
  const char* componentName;  // e.g. "msqMigrateTables"; the snapshot file is named after it
  MSQuery Context::*component;
  std::string text;
};

// The six queries in export order.
const std::vector<CatalogueQuery>& CatalogueQueries();

// Gives the six catalogue queries of ctx their texts (closing any that is open).
void SetCatalogueQueryTexts(Context& ctx);

// "select ORAExp from T55SifUpgradeSteps where BuildNo=<buildNo> and No=<no>".
std::string UpgradeStepQuery(unsigned buildNo, unsigned no);

// One upgrade-step script: its file name without ".sql" and its number in the catalogue.
struct UpgradeScript {
  const char* name;
  unsigned no;
};

// Build number of the upgrade steps the export writes.
inline constexpr unsigned kUpgradeBuildNo = 500000;
// The seven scripts in the order of their numbers.
const std::vector<UpgradeScript>& UpgradeScripts();

}  // namespace kestrel
