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
  // Characters whoever logs on: a SYS session ignores NLS_LENGTH_SEMANTICS and would make bytes.
  if (lower == "char" || lower == "varchar2") return word + "(" + size + " char)";
  if (lower == "raw") return word + "(" + size + ")";
  if (lower == "number") return word + "(" + size + "," + dec + ")";
  return {};
}

namespace {
std::optional<int64_t> WholeNumber(const std::string& text) {
  const std::string t = Trim(text);
  const size_t digits = t.starts_with('-') || t.starts_with('+') ? 1 : 0;
  if (t.size() == digits || t.size() > 12 || t.find_first_not_of("0123456789", digits) != std::string::npos)
    return std::nullopt;
  return std::stoll(t);
}
}  // namespace

CreatedColumn ColumnAsCreated(const std::string& fieldName, const std::string& dataType, const std::string& size,
                              const std::string& dec) {
  CreatedColumn c;
  c.name = UpperAscii(Trim(fieldName));
  const std::string lower = LowerAscii(Trim(dataType));
  if (ColumnTypeText(dataType, size, dec).empty()) return c;
  c.type = UpperAscii(lower);
  if (lower == "char" || lower == "varchar2" || lower == "raw") {
    c.length = WholeNumber(size);
    c.characters = lower != "raw";
  } else if (lower == "number") {
    c.precision = WholeNumber(size);
    c.scale = WholeNumber(dec);
  }
  return c;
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
