#include "accounts/AccountStatements.h"

namespace kestrel {

std::string CreateUserStatement(const std::string& name, const std::string& password,
                                const std::string& tablespace) {
  return "CREATE USER " + name + " IDENTIFIED BY " + password + " DEFAULT TABLESPACE " + tablespace +
         " TEMPORARY TABLESPACE TEMP;";
}

std::string GrantDbaStatement(const std::string& name) {
  return "GRANT DBA TO " + name + ";";
}

std::string SchemaOwnerGrantLine(const std::string& name) {
  static const char* const kPrivileges[] = {
      "CREATE TABLE",
      "CREATE PROCEDURE",
      "CREATE TRIGGER",
      "SELECT ANY TABLE",
      "INSERT ANY TABLE",
      "UPDATE ANY TABLE",
      "DELETE ANY TABLE",
      "CREATE MATERIALIZED VIEW",
      "CREATE USER",
      "ALTER USER",
      "GRANT ANY PRIVILEGE",
      "GRANT ANY ROLE",
      "DBA",
  };
  std::string line;
  for (const char* privilege : kPrivileges) {
    if (!line.empty()) line += "; ";
    line += std::string("GRANT ") + privilege + " TO " + name;
  }
  return line + ";";
}

std::string UserExistsQuery(const std::string& marker) {
  return "SELECT Count(*) FROM all_users WHERE USERNAME = UPPER(" + marker + ")";
}

const char* SourceUsersQuery() {
  return "select acUserID from tRX_User order by acUserID";
}

}  // namespace kestrel
