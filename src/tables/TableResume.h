#pragma once
// What Create Tables and Copy Rows ask the run's progress file about their tables.

#include <string>

namespace kestrel {

class Context;
struct TableAccount;

// In a resumed run, logs "<step>: <n> tables done earlier, <m> to <verb>" for the tables of the
// snapshot open in vtMetaData (column TableName) and puts its cursor back on the first row.
void LogTablesDoneEarlier(Context& ctx, const std::string& step, const std::string& verb);

// True when Copy Rows recorded the table as copied whole and Oracle's count still equals the
// recorded one: the table goes into the account as "done earlier" with its recorded counts.
// When the count differs, the run log says so and the table is to be copied again.
bool CopiedEarlier(Context& ctx, const std::string& table);

// Records a table that was copied whole (TableAccount::Whole).
void RecordCopy(Context& ctx, const TableAccount& account);

// After a later step changed the rows of a table that was copied whole (ORA InterActives writes
// tRX_SQLiStep), its recorded Oracle count becomes the count now, so that a resume does not take
// the step's work for a change by someone else. Letter case of the name is ignored.
void RecountCopied(Context& ctx, const std::string& table);

}  // namespace kestrel
