#pragma once
// What the Create step accepts as a user name or a password: values that Oracle takes unquoted
// and that cannot change what a statement does.

#include <optional>
#include <string>

namespace kestrel {

// A plain Oracle identifier: an ASCII letter, then ASCII letters, digits, "_", "$" or "#";
// at most 128 bytes. Returns the reason it is refused (naming the value), or nothing when accepted.
std::optional<std::string> CheckUserName(const std::string& name);
// Only ASCII letters, digits, "_", "$" and "#" (the empty password included). Returns the reason
// it is refused (naming the user, never the password), or nothing when accepted.
std::optional<std::string> CheckPassword(const std::string& password, const std::string& userName);

}  // namespace kestrel
