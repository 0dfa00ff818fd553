#pragma once
// The ODBC driver: SQL Server (FreeTDS by default) and any other ODBC data source.

#include <memory>
#include <string>

#include "db/Driver.h"

namespace kestrel {

// A driver that connects by `connectionTemplate`: an ODBC connection string in which $(server),
// $(database), $(username) and $(password) are replaced by the ConnectParams values, each escaped
// by ODBC's rules ("Driver=FreeTDS;Server=$(server);..."). A template without placeholders is used
// as it is ("Driver=SQLite3;Database=/path/cat.db").
// Connect honours ConnectParams::loginTimeoutSeconds; a refused log-on throws DatabaseError with
// the server's message; a server that cannot be reached throws DatabaseError naming it.
std::unique_ptr<Driver> MakeOdbcDriver(std::string connectionTemplate);

}  // namespace kestrel
