#include "db/OraSessionStatements.h"

namespace kestrel {

const std::vector<std::string>& OraSessionStatements() {
  static const std::vector<std::string> statements = {
      "alter session set NLS_SORT=BINARY_CI",
      "alter session set NLS_COMP=LINGUISTIC",
      "alter session set NLS_LENGTH_SEMANTICS=CHAR",
      "alter session set NLS_DATE_FORMAT = 'yyyy/mm/dd hh24:mi:ss'",
      "set constraints all deferred",
  };
  return statements;
}

}  // namespace kestrel
