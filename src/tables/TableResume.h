#pragma once
// What Create Tables and Copy Rows ask the run's progress file about their tables.

#include <string>
#include <vector>

#include "db/OracleDictionary.h"
#include "tables/TableScript.h"

namespace kestrel {

class Context;
struct TableAccount;

// In a resumed run, logs "<step>: <n> tables done earlier, <m> to <verb>" for the tables of the
// snapshot open in vtMetaData (column TableName) and puts its cursor back on the first row.
void LogTablesDoneEarlier(Context& ctx, const std::string& step, const std::string& verb);

// True when Copy Rows recorded the table as copied whole and both Oracle's count and the source's
// still equal the recorded ones: the table goes into the account as "done earlier" with its
// recorded counts. When a count differs, the run log names both and the table is to be copied again.
bool CopiedEarlier(Context& ctx, const std::string& table);

// In a resumed run, before the tables `again` are emptied and copied again: every enabled foreign
// key of another table that references one of them is disabled, each logged, so that neither a
// cascade empties a table done earlier nor a key refuses the delete.
void DisableReferencingKeys(Context& ctx, const std::vector<std::string>& again);
// In a resumed run, after the copy: every disabled foreign key of `tables` is enabled again (its
// rows validated), each logged; one that fails is logged as a failure.
void EnableForeignKeys(Context& ctx, const std::vector<std::string>& tables);

// What Create Tables in a resumed run finds in Oracle of a table it is to make.
enum class TableInOracle {
  Absent,     // not there: made as in a run that was never stopped
  AsCreated,  // with the columns the step would give it (names, types, sizes, precision, scale and
              // length semantics, in order): kept
  Other,      // with other columns, or Oracle could not be asked: dropped and made again
};
TableInOracle FindTable(Context& ctx, const std::string& table, const std::vector<CreatedColumn>& columns);

// How the column Oracle's dictionary describes differs from the one Create Tables makes (its name,
// type, length and length semantics, precision and scale): "" when it does not, else what differs,
// e.g. "CHAR_USED B, CHAR_LENGTH 50 where Create Tables makes CHAR_USED C, CHAR_LENGTH 50".
std::string ColumnDifference(const CreatedColumn& wanted, const DictionaryColumn& found);

// Records a table that was copied whole (TableAccount::Whole).
void RecordCopy(Context& ctx, const TableAccount& account);

// After a later step changed the rows of a table that was copied whole (ORA InterActives writes
// tRX_SQLiStep), its recorded Oracle count becomes the count now, so that a resume does not take
// the step's work for a change by someone else. Letter case of the name is ignored.
void RecountCopied(Context& ctx, const std::string& table);

}  // namespace kestrel
