#include "probe/ServerBehaviourProbe.h"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <tuple>

#include "base/TextUtil.h"
#include "check/CheckSpace.h"
#include "db/OracleDictionary.h"
#include "probe/ProbeRows.h"
#include "probe/ScriptAnswer.h"
#include "probe/StructureColumns.h"
#include "shell/Context.h"
#include "shell/RefusedRow.h"
#include "tables/CopyRules.h"
#include "tables/CreateIndexes.h"
#include "tables/ForeignKeyStatements.h"
#include "tables/KeyStatements.h"
#include "tables/TableResume.h"
#include "tables/TableScript.h"

namespace kestrel {

namespace {

constexpr const char* kRowColumn = "anRow";
constexpr const char* kRefusedTable = "KESTREL_PROBE_REFUSED";
constexpr const char* kUnit = "KESTREL_PROBE_UNIT";
constexpr const char* kSequence = "KESTREL_PROBE_SEQ";
constexpr const char* kTemporary = "KESTREL_PROBE_TEMP";
constexpr const char* kParent = "KESTREL_PROBE_PARENT";
constexpr const char* kChild = "KESTREL_PROBE_CHILD";

// Runs one probe: what `body` finds, or the error that stopped it (a stop leaves as itself).
void Try(Context& ctx, ProbeResult& result, Probe p, const std::function<void(Probe&)>& body) {
  try {
    body(p);
  } catch (const std::exception& e) {
    ctx.stop.Check();
    p.holds = false;
    p.answered += (p.answered.empty() ? "" : "; ") + std::string(e.what());
    // The next probe starts a transaction of its own.
    try {
      ctx.CommitIfInTransaction();
    } catch (const std::exception&) {
      // A commit Oracle refuses has ended the transaction all the same.
    }
  }
  result.probes.push_back(std::move(p));
}

Probe Named(const std::string& subject, const std::string& tried, const std::string& expects) {
  Probe p;
  p.area = kServerArea;
  p.subject = subject;
  p.tried = tried;
  p.expects = expects;
  return p;
}

// A table of the probe's, made by Create Tables' statement; throws Oracle's refusal.
void MakeTable(Context& ctx, const std::string& table, const std::vector<std::string>& clauses) {
  const std::string answer = RunScriptAnswer(ctx, UpperAscii(TableScript(table, clauses)));
  if (!answer.empty()) throw std::runtime_error("the probe table " + table + " was not made: " + answer);
}

std::string RowLine(int64_t number) {
  const Variant value(number);
  return RefusedRowLine({kRowColumn}, [&value](const std::string&) { return &value; });
}

std::string RowsText(int64_t n) {
  return fmt::format("{} {}", n, n == 1 ? "row" : "rows");
}

int64_t Count(Context& ctx, const std::string& table) {
  OraQuery count(ctx.orasORA);
  count.ReadOnly = true;
  count.SetSQL(CopyCountQuery(table));
  count.Open();
  return count.Fields(0).AsInteger();
}

void SysdbaLogOn(Context& ctx, ProbeResult& result) {
  // The Connect step's account test: the name exactly as typed, in lower case.
  if (LowerAscii(ctx.orasORA.Username) != "sys") return;
  Try(ctx, result,
      Named(
          "SYSDBA log-on",
          "log on as sys AS SYSDBA, as the Connect step does, and ask SYS_CONTEXT('USERENV','SESSION_USER')",
          "a session of SYS, the only way sys logs on"),
      [&ctx](Probe& p) {
        const std::string user = SessionUser(ctx.orasORA);
        p.holds = ctx.orasORA.Mode == ConnectMode::SysDba && user == "SYS";
        p.answered =
            "logged on AS SYSDBA; the session's user is " + (user.empty() ? std::string("not given") : user);
      });
}

void CharacterSet(Context& ctx, ProbeResult& result) {
  Try(ctx, result,
      Named("character set", "read NLS_CHARACTERSET from NLS_DATABASE_PARAMETERS",
            "AL32UTF8, which holds every character of the source (another set holds, with a warning)"),
      [&ctx, &result](Probe& p) {
        const SpaceFacts facts = ReadOracleFacts(ctx);
        if (facts.charset.empty()) {
          p.holds = false;
          p.answered = facts.note.empty() ? "NLS_CHARACTERSET not found" : facts.note;
          return;
        }
        p.answered = "NLS_CHARACTERSET " + facts.charset;
        if (UpperAscii(facts.charset) == "AL32UTF8") return;
        const std::string warning =
            "Warning: the Oracle database character set is " + facts.charset +
            ", not AL32UTF8: characters of the source it cannot hold are replaced by a substitute character "
            "(such as \"?\"); see the text edges";
        p.answered += "; " + warning;
        result.notes.push_back(warning);
        ctx.FLog.LogLine(warning);
      });
}

void ColumnsAsCreated(Context& ctx, const std::set<std::string>& created, ProbeResult& result) {
  Try(ctx, result,
      Named("length semantics", "read ALL_TAB_COLUMNS of the tables Create Tables made",
            "CHAR_USED C at the catalogue's length (sizes count characters whoever logs on: a SYS session "
            "ignores NLS_LENGTH_SEMANTICS), every other column as Create Tables makes it"),
      [&](Probe& p) {
        std::map<std::string, std::vector<CreatedColumn>> tables;
        size_t texts = 0;
        for (const StructureColumn& c : ReadStructureColumns(ctx)) {
          if (!created.contains(c.table)) continue;
          tables[c.table].push_back(ColumnAsCreated(c.field, c.type, c.size, c.dec));
          texts += tables[c.table].back().characters ? 1 : 0;
        }
        p.tried = fmt::format(
            "read ALL_TAB_COLUMNS of the {} tables Create Tables made: CHAR_USED and CHAR_LENGTH "
            "of their {} text columns, the type and size of every other",
            tables.size(), texts);
        for (const auto& [table, wanted] : tables) {
          const std::vector<DictionaryColumn> found = TableColumns(ctx.orasORA, table);
          if (found.size() != wanted.size()) {
            p.details.push_back(fmt::format("Table {}: {} columns in ALL_TAB_COLUMNS, {} made", table,
                                            found.size(), wanted.size()));
            continue;
          }
          for (size_t i = 0; i < wanted.size(); ++i)
            if (const std::string d = ColumnDifference(wanted[i], found[i]); !d.empty())
              p.details.push_back("Table " + table + ", column " + wanted[i].name + ": " + d);
        }
        p.holds = p.details.empty();
        p.answered = p.holds ? "every text column counts characters (CHAR_USED C) at the catalogue's length; "
                               "every other column as made"
                             : fmt::format("{} {} otherwise", p.details.size(),
                                           p.details.size() == 1 ? "column is made" : "columns are made");
      });
}

void RefusedRowsInAnArray(Context& ctx, ProbeResult& result) {
  constexpr int64_t kRows = 8;
  const std::set<int64_t> refused = {3, 6};
  const std::string text = "abcd";
  Try(ctx, result,
      Named("refused rows in an array",
            fmt::format(
                "{} rows written into {} as Copy Rows writes them, in one array, the 3rd and the 6th with "
                "123 in a NUMBER(2,0)",
                kRows, kRefusedTable),
            "exactly those two refused, each named by its own row as the run log names a refused row (" +
                RowLine(3) + "), the rows around them stored"),
      [&](Probe& p) {
        MakeTable(ctx, kRefusedTable,
                  {ColumnClause(kRowColumn, "number", "9", "0", ""),
                   ColumnClause("acText", "varchar2", "4", "", ""),
                   ColumnClause("anValue", "number", "2", "0", "")});
        std::vector<Row> rows;
        for (int64_t n = 1; n <= kRows; ++n)
          rows.push_back({Variant(n), Variant(text), Variant(Decimal{refused.contains(n) ? "123" : "12"})});
        const WrittenRows w = WriteProbeRows(ctx, kRefusedTable,
                                             {{kRowColumn, FieldType::Integer},
                                              {"acText", FieldType::String},
                                              {"anValue", FieldType::Decimal}},
                                             rows, false);
        std::vector<std::string> named;
        for (int64_t n = 1; n <= kRows; ++n) {
          const auto r = w.refused.find(n);
          const bool stored = w.stored.contains(n);
          if (refused.contains(n)) {
            if (r == w.refused.end())
              p.details.push_back(fmt::format("Row {}: not refused{}", n, stored ? ", stored" : ""));
            else if (r->second.row != RowLine(n))
              p.details.push_back(fmt::format("Row {}: refused, named \"{}\"", n, r->second.row));
            else
              named.push_back("\"" + r->second.row + "\" (" + r->second.error + ")");
          } else if (r != w.refused.end()) {
            p.details.push_back(
                fmt::format("Row {}: refused, named \"{}\": {}", n, r->second.row, r->second.error));
          } else if (!stored) {
            p.details.push_back(fmt::format("Row {}: not found when read back", n));
          } else if (w.stored.at(n).at(1) != Variant(text)) {
            p.details.push_back(
                fmt::format("Row {}: acText read back as '{}'", n, w.stored.at(n).at(1).AsString()));
          }
        }
        if (!w.readError.empty()) p.details.push_back("not read back: " + w.readError);
        p.holds = p.details.empty();
        p.answered = p.holds ? fmt::format("rows 3 and 6 refused, named {}; the other {} stored",
                                           named.front() + " and " + named.back(), kRows - 2)
                             : fmt::format("{} of {} rows not as expected", p.details.size(), kRows);
      });
}

void UnitWithErrors(Context& ctx, ProbeResult& result) {
  const std::string unit = std::string("create or replace procedure ") + kUnit +
                           " as\r\nbegin\r\n  delete from KESTREL_PROBE_NO_TABLE;\r\nend;\r\n/\r\n";
  Try(ctx, result,
      Named("unit with errors",
            std::string("create procedure ") + kUnit +
                ", which names a table that does not exist, then read its "
                "STATUS from ALL_OBJECTS",
            "made INVALID with ORA-24344 (success with compilation error), which the run logs as an error; "
            "Validation compiles the schema again at the end"),
      [&](Probe& p) {
        const std::string answer = RunScriptAnswer(ctx, unit, false);
        const std::optional<std::string> status = ObjectStatus(ctx.orasORA, kUnit, "PROCEDURE");
        p.answered = (answer.empty() ? std::string("made without an error") : answer) + "; STATUS " +
                     status.value_or("not found");
        p.holds = answer.find("ORA-24344") != std::string::npos && status == "INVALID";
      });
}

// Runs `statement`; when Oracle refuses it, the refusal is the probe's answer and false comes back.
bool Made(Context& ctx, const std::string& statement, Probe& p) {
  const std::string answer = RunScriptAnswer(ctx, statement);
  if (answer.empty()) return true;
  p.holds = false;
  p.answered = answer;
  return false;
}

// The dictionary shows the object of `statement` as the statement made it.
bool FoundAsMade(Context& ctx, const std::string& statement) {
  return FindInOracle(ctx.orasORA, statement).presence == FoundObject::Presence::Same;
}

void Sequence(Context& ctx, ProbeResult& result) {
  const std::string statement = std::string("create sequence ") + kSequence + " start with 1 increment by 1";
  Try(ctx, result,
      Named("sequence", statement + ", then NEXTVAL twice",
            "made, found in ALL_SEQUENCES, NEXTVAL counting up by one"),
      [&](Probe& p) {
        if (!Made(ctx, statement, p)) return;
        const bool found = FoundAsMade(ctx, statement);
        std::vector<int64_t> next;
        for (int i = 0; i < 2; ++i) {
          auto rs =
              ctx.orasORA.Conn().Prepare(std::string("select ") + kSequence + ".nextval from dual")->Query();
          Row row;
          if (rs->Next(row)) next.push_back(row.at(0).AsInteger());
        }
        p.holds = found && next.size() == 2 && next[1] == next[0] + 1;
        p.answered =
            std::string(found ? "made, found in ALL_SEQUENCES" : "made, not found in ALL_SEQUENCES") +
            (next.size() == 2 ? fmt::format("; NEXTVAL {}, then {}", next[0], next[1]) : "; no NEXTVAL");
      });
}

void TemporaryTable(Context& ctx, ProbeResult& result) {
  const std::string statement =
      std::string("create global temporary table ") + kTemporary + " (anRow number(9)) on commit delete rows";
  Try(ctx, result,
      Named("temporary table", statement + ", then a row inserted, counted before and after the commit",
            "made, found in ALL_OBJECTS as temporary; the row there until the commit, gone after it"),
      [&](Probe& p) {
        if (!Made(ctx, statement, p)) return;
        const bool found = FoundAsMade(ctx, statement);
        ctx.orasORA.StartTransaction();
        const std::string inserted =
            RunScriptAnswer(ctx, std::string("insert into ") + kTemporary + " (anRow) values (1)");
        const int64_t before = Count(ctx, kTemporary);
        ctx.orasORA.Commit();
        const int64_t after = Count(ctx, kTemporary);
        p.holds = found && inserted.empty() && before == 1 && after == 0;
        p.answered = std::string(found ? "made, found as temporary" : "made, not found as temporary") +
                     (inserted.empty() ? "" : "; " + inserted) +
                     fmt::format("; {} before the commit, {} after it", RowsText(before), RowsText(after));
      });
}

// A key built as the night builds it, then a row written that it must refuse.
struct KeyTrial {
  std::string subject;
  std::string statement;  // as the step runs it
  std::string expects;
  std::string table;  // where the row goes
  std::vector<ProbeColumn> columns;
  Row row;
  std::string refusal;  // the error Oracle must answer the row with
  std::string rowText;  // the row, as the probe says what it tried
};

void Keys(Context& ctx, ProbeResult& result) {
  const std::vector<ProbeColumn> parentColumns = {
      {kRowColumn, FieldType::Integer}, {"acCode", FieldType::String}, {"acName", FieldType::String}};
  const std::vector<ProbeColumn> childColumns = {{kRowColumn, FieldType::Integer},
                                                 {"acCode", FieldType::String}};
  // Both tables with rows that every key takes, as Copy Rows leaves them before Create Indexes.
  std::string unmade;
  try {
    MakeTable(
        ctx, kParent,
        {ColumnClause(kRowColumn, "number", "9", "0", ""), ColumnClause("acCode", "varchar2", "16", "", ""),
         ColumnClause("acName", "varchar2", "30", "", "")});
    MakeTable(
        ctx, kChild,
        {ColumnClause(kRowColumn, "number", "9", "0", ""), ColumnClause("acCode", "varchar2", "16", "", "")});
    for (const auto& [table, columns, rows] :
         {std::tuple{kParent, parentColumns, std::vector<Row>{{1, "K1", "Name"}, {2, "K2", "Other"}}},
          std::tuple{kChild, childColumns, std::vector<Row>{{1, "K1"}, {2, "K2"}}}}) {
      const WrittenRows w = WriteProbeRows(ctx, table, columns, rows, true);
      if (!w.refused.empty())
        throw std::runtime_error("a row of " + std::string(table) +
                                 " was refused: " + w.refused.begin()->second.error);
      if (!w.tableError.empty()) throw std::runtime_error(w.tableError);
    }
  } catch (const std::exception& e) {
    ctx.stop.Check();
    unmade = e.what();
  }
  const std::string pk = "KESTREL_PROBE_PK", ix = "KESTREL_PROBE_IX", fk = ConstraintName(kChild, 1);
  const std::vector<KeyTrial> trials = {
      {"primary key", UpperAscii(PrimaryKeyStatement(kParent, pk, "acCode")) + ";",
       "built as Create Indexes builds it, found in ALL_CONSTRAINTS as made, and refusing a second row of "
       "the "
       "same key (ORA-00001)",
       kParent, parentColumns, Row{3, "K1", "Another"}, "ORA-00001", "a second row with acCode 'K1'"},
      {"BINARY_CI index", UpperAscii(IndexStatement(kParent, ix, "acName", true)) + ";",
       "built as Create Indexes builds it, found in ALL_INDEXES as made, and refusing a name that differs "
       "only in letter case (ORA-00001): unique indexes compare text as the night's session does",
       kParent, parentColumns, Row{4, "K4", "NAME"}, "ORA-00001", "a row with acName 'NAME' beside 'Name'"},
      {"foreign key", UpperAscii(ForeignKeyStatement(kChild, fk, "acCode", kParent, "acCode", false)) + ";",
       "built as Create RIs builds it, found in ALL_CONSTRAINTS as made, and refusing a child without its "
       "parent "
       "(ORA-02291; at the row, or at the commit while the session defers the key)",
       kChild, childColumns, Row{3, "K9"}, "ORA-02291", "a child row with acCode 'K9', which no parent has"},
  };
  for (const KeyTrial& k : trials) {
    Try(ctx, result, Named(k.subject, k.statement + " then " + k.rowText, k.expects), [&](Probe& p) {
      if (!unmade.empty()) throw std::runtime_error(unmade);
      // Create Indexes fills a key's NULLs before it builds the key.
      if (k.subject == "primary key") FillKeyNulls(ctx, kParent, "acCode");
      const std::string answer = RunScriptAnswer(ctx, k.statement);
      if (!answer.empty()) {
        p.holds = false;
        p.answered = answer;
        return;
      }
      const bool found = FoundAsMade(ctx, k.statement);
      const WrittenRows w = WriteProbeRows(ctx, k.table, k.columns, {k.row}, false);
      const int64_t number = k.row.at(0).AsInteger();
      const auto r = w.refused.find(number);
      const std::string refusal = r != w.refused.end() ? r->second.error : w.tableError;
      const bool refused = !w.stored.contains(number) && refusal.find(k.refusal) != std::string::npos;
      p.holds = found && refused;
      p.answered = std::string(found ? "built, found in the dictionary as made"
                                     : "built, not found in the "
                                       "dictionary as made") +
                   "; the row " +
                   (refusal.empty() ? std::string(w.stored.contains(number) ? "stored" : "not stored")
                                    : "refused: " + refusal);
    });
  }
}

}  // namespace

void ProbeServerBehaviours(Context& ctx, const std::set<std::string>& created, ProbeResult& result) {
  ctx.FLog.StepStart("Server behaviours");
  SysdbaLogOn(ctx, result);
  CharacterSet(ctx, result);
  ColumnsAsCreated(ctx, created, result);
  RefusedRowsInAnArray(ctx, result);
  UnitWithErrors(ctx, result);
  Sequence(ctx, result);
  TemporaryTable(ctx, result);
  Keys(ctx, result);
  ctx.FLog.StepFinish("Server behaviours");
}

}  // namespace kestrel
