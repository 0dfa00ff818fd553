#pragma once
// The statement texts of the Create step, each built in one place. Names and passwords are put in
// as they are, without quotes: callers pass only values that CheckUserName and CheckPassword accept.

#include <string>

namespace kestrel {

// "CREATE USER <name> IDENTIFIED BY <password> DEFAULT TABLESPACE <tablespace> TEMPORARY TABLESPACE TEMP;"
std::string CreateUserStatement(const std::string& name, const std::string& password,
                                const std::string& tablespace = "USERS");
// "GRANT DBA TO <name>;"
std::string GrantDbaStatement(const std::string& name);
// The schema owner's thirteen grants on one line, separated by "; " and closed by ";".
std::string SchemaOwnerGrantLine(const std::string& name);
// The existence test; `marker` is the driver's marker of the one parameter (the user name).
std::string UserExistsQuery(const std::string& marker);
// "select acUserID from tRX_User order by acUserID"
const char* SourceUsersQuery();

}  // namespace kestrel
