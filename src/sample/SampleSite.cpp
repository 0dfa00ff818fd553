#include "sample/SampleSite.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "base/FileIO.h"
#include "base/TextUtil.h"
#include "db/SnapshotFile.h"
#include "sample/SampleDatabase.h"
#include "sample/SampleSchema.h"

namespace kestrel::sample {

namespace {

namespace fs = std::filesystem;

// Changes whenever the sample's tables, rows or catalogue change, or the shape of the stand-in's
// database file its Oracle keeps: an older site is made again.
constexpr int kSampleVersion = 4;

ColumnInfo Text(const std::string& name, int size = 255) {
  return {name, FieldType::String, size};
}
ColumnInfo Small(const std::string& name) {
  return {name, FieldType::SmallInt};
}
ColumnInfo Int(const std::string& name) {
  return {name, FieldType::Integer};
}
ColumnInfo Memo(const std::string& name) {
  return {name, FieldType::Memo};
}

void Snapshot(const std::string& folder, const char* name, const std::vector<ColumnInfo>& columns,
              const std::vector<Row>& rows) {
  WriteSnapshotFile(folder + name, columns, rows);
}

// The catalogue in its own shape: what Create Tables, Create Indexes, Create RIs and Copy Rows read.
void WriteTableCatalogue(const std::string& folder, const std::vector<SampleTable>& tables) {
  std::vector<Row> names, structures, indexes, ris;
  for (const SampleTable& t : tables) {
    names.push_back({t.name});
    int z = 1;
    for (const SampleColumn& c : t.columns)
      if (!c.oraType.empty())
        structures.push_back(
            {t.name, z++, c.name, c.oraType, c.oraSize, c.oraDec, "", c.required ? "T" : ""});
    z = 1;
    for (const SampleIndex& i : t.indexes)
      indexes.push_back({t.name, z++, i.fields, i.name, i.primary ? "T" : "", i.unique ? "T" : ""});
    int refId = 1;
    for (const SampleForeignKey& fk : t.foreignKeys)
      ris.push_back(
          {t.name, fk.field, refId++, 1, fk.refTable, fk.refField, "", fk.cascadeDelete ? "T" : ""});
  }
  Snapshot(folder, "MigrateTables.vtd", {Text("TableName", 30)}, names);
  Snapshot(folder, "MigrateTableStructures.vtd",
           {Text("TableName", 30), Small("ZapSt"), Text("FieldName", 30), Text("ORADataType", 30),
            Text("ORASize", 10), Text("ORADec", 10), Text("ORADefaultValue"), Text("Required", 1)},
           structures);
  Snapshot(folder, "MigrateTableIndexes.vtd",
           {Text("TableName", 30), Small("ZapSt"), Text("FieldsName"), Text("IndexName", 30),
            Text("ixPrimary", 1), Text("ixUnique", 1)},
           indexes);
  Snapshot(folder, "MigrateTableRIs.vtd",
           {Text("TableName", 30), Text("FieldName", 30), Int("RefID"), Int("RefNo"), Text("RefTable", 30),
            Text("RefField", 30), Text("RefCascadeUpdate", 1), Text("RefCascadeDelete", 1)},
           ris);
}

// The stored objects, the interactive steps and the upgrade scripts.
void WriteProgramCatalogue(const std::string& folder) {
  Snapshot(folder, "MigrateSQLs.vtd", {{"Naziv", FieldType::String, 128}, Text("Tip", 1), Memo("ORAExp")},
           {{"fHE_ItemValue", "F",
             "create or replace function fHE_ItemValue(pIdent varchar2) return number is\r\n"
             "  v number;\r\nbegin\r\n"
             "  select sum(anQty * anPrice) into v from tHE_MoveItem where acIdent = pIdent;\r\n"
             "  return v;\r\nend fHE_ItemValue;\r\n/\r\n"},
            {"pHE_MoveRecalc", "P",
             "create or replace procedure pHE_MoveRecalc(pKey char) is\r\nbegin\r\n"
             "  update tHE_Move set anValue = (select sum(anQty * anPrice) from tHE_MoveItem "
             "where acKey = pKey) where acKey = pKey;\r\nend;\r\n/\r\n"},
            {"pZE_FillDashTables", "P",
             "create or replace procedure pZE_FillDashTables is\r\nbegin\r\n  null;\r\nend;\r\n/\r\n"},
            {"tr_HE_Move_Ins", "T",
             "create or replace trigger tr_HE_Move_Ins before insert on tHE_Move for each row\r\nbegin\r\n"
             "  if :new.adDate is null then :new.adDate := sysdate; end if;\r\nend;\r\n/\r\n"}});
  Snapshot(
      folder, "MigrateSQLInterActives.vtd",
      {{"Kljuc", FieldType::FixedChar, 7},
       Small("Poz"),
       {"Pregled", FieldType::FixedChar, 1},
       {"Vrsta", FieldType::FixedChar, 1},
       Text("Opis"),
       Memo("acORAExp"),
       Memo("acORAExport2")},
      {{"PRT0001", 1, "V", "S", "Invoices", "select * from tHE_Move where acDocType = :DocType", Variant()},
       {"PRT0003", 1, "V", "S", "Price list", "select acIdent, anPrice from tHE_SetItemPrice",
        "select acIdent, acName from tHE_SetItem"}});
  const char* scripts[][2] = {
      {"MigrateSupportObjects0Emu.sql",
       "CREATE OR REPLACE PACKAGE update_cascade AS\r\n"
       "  PROCEDURE on_table(p_table VARCHAR2, p_list VARCHAR2, a BOOLEAN, b BOOLEAN);\r\nEND;\r\n/\r\n"
       "CREATE OR REPLACE PACKAGE BODY update_cascade AS\r\n"
       "  PROCEDURE on_table(p_table VARCHAR2, p_list VARCHAR2, a BOOLEAN, b BOOLEAN) IS\r\n"
       "  BEGIN\r\n    NULL;\r\n  END;\r\nEND update_cascade;\r\n/\r\n"},
      {"MigrateSupportObjects1Typ.sql", "create or replace type tKeyList as table of varchar2(30);\r\n/\r\n"},
      {"MigrateSupportObjects2Seq.sql",
       "create table tPA_SysNoEmu (acName varchar2(30), anLast number(10));\r\n"
       "create sequence sqPA_SysNo start with 1 increment by 1;\r\n"},
      {"MigrateSupportObjects3Emu.sql",
       "create or replace function fIsNull(a varchar2, b varchar2) return varchar2 is\r\nbegin\r\n"
       "  return nvl(a, b);\r\nend;\r\n/\r\n"},
      {"MigrateSupportObjects4Tmp.sql",
       "create global temporary table tTmp_Keys (acKey varchar2(30)) on commit delete rows;\r\n"},
      {"MigrateSupportObjects5Trg.sql",
       "create or replace trigger tr_RX_User_Upd before update on tRX_User for each row\r\nbegin\r\n"
       "  null;\r\nend;\r\n/\r\n"},
      {"MigrateSupportObjects6Tmp.sql", "create index ixPA_SysNoEmu on tPA_SysNoEmu (acName);\r\n"},
  };
  for (const auto& s : scripts) WriteFileAtomically(folder + s[0], s[1]);
}

// The window's keys with the sample's values, and the sections that point the program at the
// sample's SQL Server (the SQLite file) and its Oracle (the stand-in).
std::string SettingsText(const std::string& folder, const std::string& oracleLibrary) {
  return fmt::format(
      "; The sample site's settings (MgrKestrel /SAMPLE). Its SQL Server is the SQLite file {0}, its\r\n"
      "; Oracle the stand-in client library with its database in {1}: no server is reached.\r\n"
      "[Connect]\r\nConnectSQL=1\r\nConnectORA=1\r\nSQLServer=sample\r\nSQLDatabase=TESSARON\r\n"
      "SQLUsername=sa\r\nSQLPassword=\r\nORAHost=standin\r\nORAPort=1521\r\nORASID=SAMPLE\r\n"
      "ORAUsername=sys\r\nORAPassword={2}\r\n"
      "[Create]\r\nCreateORAUser=1\r\nCreateORAUserAll=1\r\nCreateORADatabase=1\r\nORAUserUsername=ADMIN\r\n"
      "ORAUserPassword=\r\neORADatabaseName=TESSARON\r\n"
      "[Migrate]\r\nCopySessions=4\r\nVerifyContent=1\r\nMigrateTablesCreateTables=1\r\n"
      "MigrateTablesCopyRows=1\r\nMigrateTablesCreateIndexes=1\r\nMigrateTablesCreateRIs=1\r\n"
      "MigrateProgramSupportObjects=1\r\nMigrateProgramSQLObjects=1\r\nMigrateProgramSQLis=1\r\n"
      "MigrateValidation=1\r\nMigrateTessaronIni=0\r\nMigrateTessaronIniText=\r\nFinishTessaronExe=\r\n"
      "[Finish]\r\nFinishTessaronExe=0\r\n"
      "[SQLServer]\r\nConnectionString=Driver=SQLite3;Database={0}\r\n"
      "[Catalogue]\r\nConnectionString=Driver=SQLite3;Database={0}\r\n"
      "[Oracle]\r\nClientLibrary={3}\r\n",
      folder + kSampleSourceFile, folder + kSampleOracleFile, kSampleSysPassword, oracleLibrary);
}

std::string StampText(int64_t rows) {
  return fmt::format("version={}\nrows={}\n", kSampleVersion, rows);
}

}  // namespace

SampleRequest ParseSampleRequest(const std::string& value) {
  SampleRequest r;
  if (value.empty()) return r;
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t comma = value.find(',', start);
    parts.push_back(value.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!parts.empty() && !Trim(parts[0]).empty()) r.folder = Trim(parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string part = Trim(parts[i]);
    if (!StartsWithTextAscii(part, "rows="))
      throw SampleError("/SAMPLE: unknown option \"" + part + "\" (the form is /SAMPLE=<folder>,rows=<n>)");
    const std::string n = part.substr(5);
    int64_t rows = 0;
    const bool digits = !n.empty() && n.size() <= 9 && n.find_first_not_of("0123456789") == std::string::npos;
    if (digits) rows = std::stoll(n);
    if (!digits || rows < 100 || rows > 100000000)
      throw SampleError("/SAMPLE: rows=\"" + n + "\" is no number of rows from 100 to 100000000");
    r.rows = rows;
  }
  return r;
}

SampleSite PrepareSampleSite(const SampleRequest& request, const std::string& oracleLibrary) {
  SampleSite site;
  std::error_code ec;
  fs::path folder = fs::absolute(request.folder, ec);
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder))
    throw SampleError("Cannot make the sample site's folder \"" + folder.string() +
                      "\": " + (ec ? ec.message() : "it is a file"));
  site.folder = folder.lexically_normal().string();
  if (!site.folder.ends_with('/')) site.folder += '/';
  site.rows = request.rows;
  const std::string stamp = site.folder + kSampleStampFile;
  try {
    const bool current = fs::exists(stamp) && ReadWholeFile(stamp) == StampText(request.rows) &&
                         fs::exists(site.folder + kSampleSourceFile) &&
                         fs::exists(site.folder + kSampleSettingsFile);
    if (current) return site;
    site.made = true;
    fs::remove(stamp);
    const std::vector<SampleTable> tables = SampleTables(request.rows);
    WriteSampleDatabase(site.folder + kSampleSourceFile, request.rows);
    WriteTableCatalogue(site.folder, tables);
    WriteProgramCatalogue(site.folder);
    WriteFileAtomically(site.folder + kSampleSettingsFile, SettingsText(site.folder, oracleLibrary), 0600);
    // A new sample starts with an empty Oracle, as a new server would.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(site.OracleDatabase() + suffix);
    fs::remove(site.folder + "MgrKestrel.progress");
    WriteFileAtomically(stamp, StampText(request.rows));
  } catch (const SampleError&) {
    throw;
  } catch (const std::exception& e) {
    throw SampleError(std::string("Cannot make the sample site: ") + e.what());
  }
  return site;
}

void AddToSampleSite(const SampleSite& site, const std::vector<AddedTable>& tables) {
  try {
    // No longer the sample of its size: made anew when next asked for.
    fs::remove(site.folder + kSampleStampFile);
    AddToSampleDatabase(site.folder + kSampleSourceFile, tables);
    std::vector<SampleTable> all = SampleTables(site.rows);
    for (const AddedTable& added : tables) all.push_back(added.table);
    WriteTableCatalogue(site.folder, all);
  } catch (const std::exception& e) {
    throw SampleError(std::string("Cannot add tables to the sample site: ") + e.what());
  }
}

std::string SampleBanner(const SampleSite& site) {
  return fmt::format(
      "Sample site {} ({} rows): its SQL Server is a SQLite file, its Oracle the stand-in "
      "client library, not a server",
      site.folder, site.rows);
}

}  // namespace kestrel::sample
