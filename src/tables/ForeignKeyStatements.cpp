#include "tables/ForeignKeyStatements.h"

namespace kestrel {

std::string ConstraintName(const std::string& table, int refId) {
  return "r" + table + "_" + std::to_string(refId);
}

std::string ForeignKeyStatement(const std::string& table, const std::string& name, const std::string& columns,
                                const std::string& parent, const std::string& parentColumns,
                                bool cascadeDelete) {
  std::string s = "alter table " + table + " add constraint " + name + " foreign key(" + columns +
                  ") references " + parent + "(" + parentColumns + ")";
  if (cascadeDelete) s += " on delete cascade";
  return s + " deferrable initially immediate";
}

std::vector<std::string> ConstraintLists(const std::vector<std::string>& names, size_t limit) {
  std::vector<std::string> lists;
  for (const std::string& name : names) {
    if (lists.empty() || lists.back().size() + 1 + name.size() > limit)
      lists.push_back(name);
    else
      lists.back() += "," + name;
  }
  return lists;
}

std::string CascadeCall(const std::string& referenced, const std::string& constraints) {
  return "begin update_cascade.on_table('" + referenced + "','" + constraints + "',False,False); end;";
}

}  // namespace kestrel
