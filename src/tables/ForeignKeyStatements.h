#pragma once
// Texts of Create RIs: the constraint name, the foreign-key statement and the cascade call.

#include <cstddef>
#include <string>
#include <vector>

namespace kestrel {

// "r" + table + "_" + refId in decimal.
std::string ConstraintName(const std::string& table, int refId);

// "alter table <table> add constraint <name> foreign key(<columns>) references <parent>(<parentColumns>)",
// then " on delete cascade" when cascadeDelete, then " deferrable initially immediate".
// Not upper-cased; no ";".
std::string ForeignKeyStatement(const std::string& table, const std::string& name, const std::string& columns,
                                const std::string& parent, const std::string& parentColumns,
                                bool cascadeDelete);

// The names joined by ",", in lists of at most `limit` characters each: a name is never split
// (one longer than `limit` stands alone in its list). None for no names.
std::vector<std::string> ConstraintLists(const std::vector<std::string>& names, size_t limit);

// "begin update_cascade.on_table('<referenced>','<constraints>',False,False); end;", run as written.
std::string CascadeCall(const std::string& referenced, const std::string& constraints);

}  // namespace kestrel
