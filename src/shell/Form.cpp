#include "shell/Form.h"

namespace kestrel {

Form::Form(const std::string& localHostName, const std::string& defaultOraPassword)
    : eSQLServer(localHostName), eORAHost(localHostName), eORAPassword(defaultOraPassword) {}

}  // namespace kestrel
