#pragma once
// The server's behaviours the night depends on, each tried in the scratch schema through the
// program's own statement builders and dictionary readers, and held against what the night
// expects:
//
//   SYSDBA log-on         (when the account is sys) the session's user is SYS
//   character set         NLS_CHARACTERSET; anything but AL32UTF8 is a warning (it holds, noted)
//   columns as created    ALL_TAB_COLUMNS of the tables Create Tables made: the text columns count
//                         characters (CHAR_USED C) at the catalogue's length, the others as made
//   refused rows          eight rows in one array, the 3rd and the 6th refused by Oracle: exactly
//                         those two refused, each named as the run log names a refused row
//   unit with errors      a procedure that names a missing table: ORA-24344, then INVALID in
//                         ALL_OBJECTS
//   sequence              made, found in the dictionary, NEXTVAL counting up by one
//   temporary table       made ON COMMIT DELETE ROWS, found as temporary; a row there until the commit
//   primary key, BINARY_CI index, foreign key
//                         built as Create Indexes and Create RIs build them, found in the dictionary
//                         as made, and each refusing a row that breaks it (the index: a text that
//                         differs only in letter case)
//
// What the probe provokes on purpose (the refused rows, the unit's errors, the broken keys) goes
// into no error entry; a statement that should succeed and fails is logged as the night would log it.

#include <set>
#include <string>

#include "probe/ProbeResult.h"

namespace kestrel {

class Context;

inline constexpr const char* kServerArea = "Server";

// `created`: the catalogue's tables Create Tables made in the current schema. May throw RunStopped.
void ProbeServerBehaviours(Context& ctx, const std::set<std::string>& created, ProbeResult& result);

}  // namespace kestrel
