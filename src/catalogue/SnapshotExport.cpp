/*
 * Exports the catalogue to files beside the executable. Each catalogue query gets one .vtd
 * snapshot, copied through the shared in-memory table ctx.vtMetaData. Each upgrade script gets one
 * .sql file, read over ctx.mscMeta. lMirotekClick sets the query texts first and runs the export
 * under the hourglass. It then closes vtMetaData and then mscMeta, whether the export succeeds or
 * throws.
 */
#include "catalogue/SnapshotExport.h"

#include <exception>
#include <memory>

#include "base/FileIO.h"
#include "base/TextUtil.h"
#include "catalogue/CatalogueQueries.h"
#include "db/Errors.h"
#include "shell/Context.h"

namespace kestrel {

namespace {

void ConnectCatalogue(Context& ctx) {
  MSConnection& meta = ctx.mscMeta;
  meta.Server = ctx.config.catalogueServer;
  meta.Database = ctx.config.catalogueDatabase;
  meta.Username = ctx.config.catalogueUsername;
  meta.Password = ctx.config.cataloguePassword;
  meta.ConnectionTimeout = 3;
  try {
    meta.Open();
  } catch (const DatabaseError& e) {
    // The driver's words alone do not say which of the program's three databases it was.
    throw DatabaseError("Cannot reach the catalogue database " + meta.Database + " on " + meta.Server +
                            " ([Catalogue] in the settings file): " + e.what(),
                        e.NativeCode(), e.SqlState());
  }
}

void ExportAll(Context& ctx) {
  ConnectCatalogue(ctx);
  // Open returned without throwing but left no connection, so the export ends quietly;
  // lMirotekClick still closes both.
  if (!ctx.mscMeta.Connected()) return;
  ctx.vtMetaData.Open();
  for (const CatalogueQuery& q : CatalogueQueries())
    SaveQuerySnapshot(ctx, ctx.*q.component, q.componentName);
  // Every script is read for the same build number, kUpgradeBuildNo. A failing script is reported
  // inside SaveUpgradeScript and the loop goes on.
  for (const UpgradeScript& s : UpgradeScripts()) SaveUpgradeScript(ctx, s.name, kUpgradeBuildNo, s.no);
}

void CloseExport(Context& ctx) {
  ctx.vtMetaData.Close();
  ctx.mscMeta.Close();
}

}  // namespace

void lMirotekClick(Context& ctx) {
  BusyCursor hourglass(ctx.ui);
  SetCatalogueQueryTexts(ctx);
  try {
    ExportAll(ctx);
  } catch (...) {
    // The export's own error is the one to show; a failing clean-up must not replace it.
    try {
      CloseExport(ctx);
    } catch (...) {
    }
    throw;
  }
  CloseExport(ctx);
}

void SaveQuerySnapshot(Context& ctx, MSQuery& query, const std::string& componentName) {
  query.Open();
  ctx.vtMetaData.CopyFrom(query);
  // Drops the first three characters and keeps at most 80: "qryTables" gives "Tables.vtd". A name
  // of three characters or fewer gives just ".vtd".
  std::string fileName = componentName.size() > 3 ? componentName.substr(3, 80) : std::string();
  ctx.vtMetaData.SaveToFile(ctx.ExeDir + fileName + ".vtd");
  query.Close();
}

void SaveUpgradeScript(Context& ctx, const std::string& name, unsigned buildNo, unsigned no) {
  std::unique_ptr<MSQuery> query = ctx.mscMeta.CreateQuery();
  try {
    query->SetSQL(UpgradeStepQuery(buildNo, no));
    query->Open();
    std::vector<std::string> lines;
    if (!query->Eof()) lines = SplitLines(query->Fields(0).AsString());
    query->Close();
    std::string data;
    // Every line, the last one included, ends in CR LF.
    for (const std::string& line : lines) data += line + "\r\n";
    WriteFileAtomically(ctx.ExeDir + name + ".sql", data);
  } catch (const std::exception& e) {
    ctx.FLog.LogLine(kSeparatorLine);
    ctx.FLog.LogLine(e.what());
    ctx.FLog.LogLine(kSeparatorLine);
    // Counted as a failure by the window's error box, which records what it shows.
    ctx.ui.ShowErrorBox(std::string("Napaka: ") + e.what());
  }
}

}  // namespace kestrel
