#include "shell/Context.h"

#include "base/TextUtil.h"
#include "db/OracleDictionary.h"
#include "db/Password.h"
#include "db/SqlText.h"
#include "shell/RefusedRow.h"

namespace kestrel {

namespace {
constexpr const char* kTablespaceQuery =
    "select d.tablespace_name Tablespace,Sum(Nvl(f.bytes,0))/1024/1024 FreeMB\r\n"
    "  from dba_data_files d\r\n"
    "    join dba_free_space f on f.file_id=d.file_id\r\n"
    "  where d.status='AVAILABLE' and d.tablespace_name not in "
    "('EXAMPLE','SYSAUX','SYSTEM','TEMP','UNDOTBS1')\r\n"
    "  group by d.tablespace_name    \r\n"
    "  order by FreeMB desc";
}  // namespace

Context::Context(Ui& ui_, std::string exeDir, const std::string& localHostName, Clock clock)
    : relay(ui_, stop),
      ui(relay),
      ExeDir(std::move(exeDir)),
      form(localHostName, DefaultUserPassword()),
      FLog(std::move(clock)) {
  // Statement and row boundaries: a requested stop is honoured there, and the window keeps
  // painting however long the loop around them runs.
  orasScript.BeforeExecute = [this](const std::string& sql, bool& omit) {
    stop.Check();
    relay.PumpWhenDue();
    orasScriptBeforeExecute();
    omit = resume.SkipStatement(sql);
    if (!omit && resume.AskingOracle()) omit = DoneInOracle(sql);
  };
  orasScript.AfterExecute = [this](const std::string& sql) { resume.StatementSucceeded(sql); };
  msqQuery.AfterScroll = [this] {
    stop.Check();
    relay.PumpWhenDue();
  };
  orasORA.OnSchemaDropped = [this](const std::string& line) {
    FLog.LogLine(line);
    FLog.CountFailure(line);
  };
  orasScript.OnError = [this](const DatabaseError& e, const std::string& sql, ErrorAction& action) {
    orasScriptError(e, sql, action);
  };
  orasqQuery.OnPostError = [this](DataSet& ds, const DatabaseError& e, DataAction& action) {
    orasqQueryPostError(ds, e, action);
  };
  orasqQuery.OnArrayError = [this](DataSet& ds, const DatabaseError& e, size_t rows) {
    orasqQueryArrayError(ds, e, rows);
  };
  mscSQL.AfterConnect = [this] { mscSQLConnectStatus(); };
  mscSQL.AfterDisconnect = [this] { mscSQLConnectStatus(); };
  orasORA.OnConnectChange = [this](bool connected) { orasORAConnectChange(connected); };
  orasqTablespace.AfterOpen = [this](DataSet& ds) { orasqTablespaceAfterOpen(ds); };
  orasqTablespace.ReadOnly = true;
  orasqTablespace.SetSQL(kTablespaceQuery);
  msqQuery.TrimVarChar = true;
  vtMetaData.AddFieldDef("Kljuc", FieldType::FixedChar, 7);
  vtMetaData.AddFieldDef("Poz", FieldType::SmallInt);
  vtMetaData.AddFieldDef("Pregled", FieldType::FixedChar, 1);
  vtMetaData.AddFieldDef("Vrsta", FieldType::FixedChar, 1);
  vtMetaData.AddFieldDef("Opis", FieldType::String, 255);
  vtMetaData.AddFieldDef("ORAExp", FieldType::Memo);
  vtMetaData.Open();
  // Names kept whole: Oracle takes up to 128 bytes from 12.2, and the cascade calls must name
  // the tables and keys Create RIs made.
  vtRI.AddFieldDef("acPK", FieldType::String, 0);
  vtRI.AddFieldDef("acConstraint", FieldType::String, 0);
}

void Context::SetDrivers(const Drivers& drivers_) {
  drivers = drivers_;
  orasORA.SetDriver(drivers_.oracle);
  mscSQL.SetDriver(drivers_.sqlServer);
  mscMeta.SetDriver(drivers_.catalogue);
}

void Context::RunScript(const std::string& text) {
  orasScript.SetText(text);
  orasScript.Execute();
}

void Context::RunScriptFile(const std::string& name) {
  orasScript.LoadFromFile(ExeDir + name);
  orasScript.Execute();
}

namespace {
// What a person can do about a snapshot file that is missing, damaged or out of date.
constexpr const char* kWriteSnapshotsAgain =
    "; write the snapshot files again from the catalogue: MgrKestrel /VTD (or a click on Mirotek)";
}  // namespace

void Context::LoadSnapshot(const std::string& name) {
  try {
    vtMetaData.LoadFromFile(ExeDir + name);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(e.what() + std::string(kWriteSnapshotsAgain));
  }
  // A step that looks for a column the file lacks names the file, the column and the remedy.
  vtMetaData.Origin += kWriteSnapshotsAgain;
}

void Context::OpenSnapshot(const std::string& name, const std::string& indexFieldNames) {
  vtMetaData.Open();
  LoadSnapshot(name);
  vtMetaData.SetIndexFieldNames(indexFieldNames);
}

void Context::CloseSnapshot() {
  vtMetaData.Close();
  vtMetaData.SetIndexFieldNames("");
}

void Context::CommitIfInTransaction() {
  if (orasORA.InTransaction()) orasORA.Commit();
}

void Context::orasScriptError(const DatabaseError& error, const std::string& statement, ErrorAction& action) {
  FScriptOK = false;
  action = ErrorAction::Continue;
  // A failed CREATE USER or ALTER USER must not put its password into the error-log file.
  FLog.ErrorEntry(MaskPasswords(Trim(statement)), error.what());
}

namespace {
// The query text as one line whose own lines each end with a line break.
std::string QueryTextLine(DataSet& dataSet) {
  std::string text;
  if (auto* q = dynamic_cast<OraQuery*>(&dataSet)) {
    for (const std::string& line : SplitLines(q->SQL())) text += line + "\r\n";
  }
  return text;
}
}  // namespace

void Context::orasqQueryPostError(DataSet& dataSet, const DatabaseError& error, DataAction& action) {
  FScriptOK = false;
  action = DataAction::Abort;
  TableAccount* table = account.Current();
  std::string row;
  if (auto* q = dynamic_cast<OraQuery*>(&dataSet); q != nullptr && table != nullptr)
    row = RefusedRowLine(table->rowKey, [q](const std::string& column) { return q->PostErrorValue(column); });
  FLog.ErrorEntry(QueryTextLine(dataSet), error.what(), row);
  // With rows posted in arrays the refusal may arrive after its own post, so the table being
  // copied is counted here rather than where the post was called.
  if (table != nullptr) table->Refuse(error.what());
}

void Context::orasqQueryArrayError(DataSet& dataSet, const DatabaseError& error, size_t rows) {
  FScriptOK = false;
  FLog.ErrorEntry(QueryTextLine(dataSet), error.what());
  if (TableAccount* table = account.Current()) table->Unsettle(static_cast<int64_t>(rows), error.what());
}

void Context::orasqTablespaceAfterOpen(DataSet& dataSet) {
  dataSet.FieldByName("FreeMB").SetDisplayFormat("#,##0.00");
}

bool Context::DoneInOracle(const std::string& statement) {
  const FoundObject found = FindInOracle(orasORA, statement);
  switch (found.presence) {
    case FoundObject::Presence::Absent:
      if (!found.name.empty()) FLog.LogLine(found.name + ": not found in Oracle, made now");
      return false;
    case FoundObject::Presence::Same:
      FLog.LogLine(found.name + ": found in Oracle, recorded as done");
      resume.StatementSucceeded(statement);
      return true;
    case FoundObject::Presence::Differs:
      FLog.LogLine(found.name + ": found in Oracle unlike the statement, dropped and made again");
      // A drop that fails leaves the statement to meet Oracle's own refusal, which is logged.
      try {
        orasORA.Conn().Execute(found.drop);
      } catch (const DatabaseError& e) {
        FLog.LogLine(found.name + ": " + e.what());
      }
      return false;
  }
  return false;
}

}  // namespace kestrel
