#include "tables/TableScript.h"

#include "base/TextUtil.h"

namespace kestrel {

std::string TableDropBlock(const std::string& table) {
  return "DECLARE irc INTEGER; BEGIN BEGIN irc := 0; SELECT 1 INTO irc FROM dual WHERE EXISTS(SELECT 0 FROM "
         "all_tables WHERE TABLE_NAME = UPPER('" +
         table +
         "') AND owner = sys_context('USERENV','CURRENT_SCHEMA')); "
         "EXCEPTION "
         "WHEN no_data_found THEN NULL; "
         "END; "
         "IF irc = 1 THEN "
         "EXECUTE IMMEDIATE 'DROP TABLE " +
         table +
         " CASCADE CONSTRAINTS'; "
         "END IF; "
         "END;";
}

std::string ColumnTypeText(const std::string& dataType, const std::string& size, const std::string& dec) {
  const std::string word = Trim(dataType);
  const std::string lower = LowerAscii(word);
  if (lower == "float" || lower == "blob" || lower == "clob" || lower == "date" || lower == "timestamp")
    return word;
  if (lower == "char" || lower == "raw" || lower == "varchar2") return word + "(" + size + ")";
  if (lower == "number") return word + "(" + size + "," + dec + ")";
  return {};
}

std::string ColumnClause(const std::string& fieldName, const std::string& dataType, const std::string& size,
                         const std::string& dec, const std::string& defaultValue) {
  std::string clause = Trim(fieldName) + " " + ColumnTypeText(dataType, size, dec);
  const std::string def = Trim(defaultValue);
  if (!def.empty()) clause += " default " + def;
  return clause;
}

std::string TableScript(const std::string& table, const std::vector<std::string>& clauses) {
  std::string script = TableDropBlock(table) + "\r\n/\r\ncreate table " + table + " (";
  for (const std::string& clause : clauses) script += clause + ",\r\n";
  script.resize(script.size() - 3);  // the last ",", CR and LF
  return script + ");";
}

}  // namespace kestrel
