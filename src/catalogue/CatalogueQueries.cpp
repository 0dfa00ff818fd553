/*
 * Holds the fixed catalogue texts: six snapshot queries, each tied to its MSQuery in a Context by
 * a member pointer, the upgrade-step query built from two numbers, and the seven upgrade scripts.
 * SetCatalogueQueryTexts walks the query table and writes each text into that Context's component.
 * Both tables are function-local statics, built once on first use and shared by every caller.
 */
#include "catalogue/CatalogueQueries.h"

#include <fmt/format.h>

#include "shell/Context.h"

namespace kestrel {

namespace {

// Puts CR LF between lines and none after the last, so {"a","b"} gives "a\r\nb". A text never ends
// in a break.
std::string JoinCrLf(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

}  // namespace

// The line breaks matter: the "--" lines are comments that end at their break, and the trailing
// blanks are part of the texts.
const std::vector<CatalogueQuery>& CatalogueQueries() {
  // The entries' member pointers each name a different Context component, and the texts are joined
  // here once. Later calls return the same vector.
  static const std::vector<CatalogueQuery> queries = {
      {"msqMigrateTables", &Context::msqMigrateTables,
       JoinCrLf({"select TableName", "  from T55SifTable", "  order by TableName"})},
      {"msqMigrateTableStructures", &Context::msqMigrateTableStructures,
       JoinCrLf({"select TableName,ZapSt,FieldName,ORADataType,ORASize,ORADec,ORADefaultValue,Required",
                 "  from T55SifTableStr", "  order by TableName,ZapSt"})},
      {"msqMigrateTableIndexes", &Context::msqMigrateTableIndexes,
       JoinCrLf(
           {"select TableName,ZapSt,Replace(FieldsName,';',',') as FieldsName,IndexName,ixPrimary,ixUnique",
            "  from T55SifTableIndex", "  order by TableName,ZapSt"})},
      {"msqMigrateTableRIs", &Context::msqMigrateTableRIs,
       JoinCrLf({"select TableName,FieldName,RefID,RefNo,RefTable,RefField,RefCascadeUpdate,RefCascadeDelete",
                 "  from T55SifTableStr ", "  where RefID<>0 and RefID is not null and RefTable<>''",
                 "  order by TableName,RefID,RefNo"})},
      {"msqMigrateSQLs", &Context::msqMigrateSQLs,
       JoinCrLf({"select Naziv,Tip,ORAExp", "  from T55SifSQL_SP ",
                 "  where ORAStatus in ('T','S','R','L','P','D')", "  -- and SQLStatus='R'",
                 "  order by Naziv"})},
      {"msqMigrateSQLInterActives", &Context::msqMigrateSQLInterActives,
       JoinCrLf({"select Kljuc,Poz,Pregled,Vrsta,Opis,acORAExp,acORAExport2", "  from T55SifRunSQLPost ",
                 "  where ORAStatus in ('T','S','R','L','P','D')", "  -- and SQLStatus='R'",
                 "  order by Kljuc,Poz"})},
  };
  return queries;
}

void SetCatalogueQueryTexts(Context& ctx) {
  for (const CatalogueQuery& q : CatalogueQueries()) {
    // q.component is a pointer to member, so this picks the query belonging to this particular
    // ctx.
    MSQuery& query = ctx.*q.component;
    query.SetSQL(q.text);
    query.TrimVarChar = true;
  }
}

// The numbers go in as plain integers: (500000, 20) gives "select ORAExp from T55SifUpgradeSteps
// where BuildNo=500000 and No=20".
std::string UpgradeStepQuery(unsigned buildNo, unsigned no) {
  return fmt::format("select ORAExp from T55SifUpgradeSteps where BuildNo={} and No={}", buildNo, no);
}

const std::vector<UpgradeScript>& UpgradeScripts() {
  // The numbers rise by ten from 20 to 80, and the digit after MigrateSupportObjects runs from 0
  // to 6 in the same order.
  static const std::vector<UpgradeScript> scripts = {
      {"MigrateSupportObjects0Emu", 20}, {"MigrateSupportObjects1Typ", 30}, {"MigrateSupportObjects2Seq", 40},
      {"MigrateSupportObjects3Emu", 50}, {"MigrateSupportObjects4Tmp", 60}, {"MigrateSupportObjects5Trg", 70},
      {"MigrateSupportObjects6Tmp", 80},
  };
  return scripts;
}

}  // namespace kestrel
