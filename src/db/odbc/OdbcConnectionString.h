#pragma once
// Connection strings built from a template with the placeholders $(server), $(database),
// $(username) and $(password).

#include <string>
#include <string_view>

#include "db/Driver.h"

namespace kestrel::odbc {

// A value as ODBC reads it back unchanged: wrapped in braces, with "}" doubled, when it holds
// ";", "{", "}" or a blank at either end; otherwise as it is.
std::string EscapeValue(std::string_view value);

// The template with every placeholder replaced by the escaped value of `params`. Other text,
// including an unknown "$(...)", is kept as it is; a template without placeholders is returned as is.
std::string ExpandTemplate(std::string_view connectionTemplate, const ConnectParams& params);

// The template with the password placeholder's value hidden, for messages.
std::string DescribeTarget(std::string_view connectionTemplate, const ConnectParams& params);

}  // namespace kestrel::odbc
