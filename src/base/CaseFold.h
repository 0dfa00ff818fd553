#pragma once
// Unicode simple case folding (CaseFolding.txt, status C and S): what Oracle's BINARY_CI compares.
// The platform folds one code point; the text fold on top of it is the same everywhere.

#include <string>
#include <string_view>

namespace kestrel {

char32_t FoldCase(char32_t c);
// The UTF-8 text with every character replaced by its fold. Bytes that are no valid UTF-8 stay as
// they are.
std::string FoldCaseText(std::string_view utf8);

}  // namespace kestrel
