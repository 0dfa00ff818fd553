#pragma once
// Oracle's BINARY_CI comparison: two texts are equal when their case-folded forms are. The fold is
// Unicode's simple case folding (one character to one character), so 'Жук' and 'жук' are equal as
// 'Ab' and 'aB' are; the check and the stand-in both fold through this one function.

#include <string>
#include <string_view>

namespace kestrel {

// The UTF-8 text with every character replaced by its simple case fold. Bytes that are no valid
// UTF-8 stay as they are.
std::string FoldBinaryCi(std::string_view utf8);

}  // namespace kestrel
