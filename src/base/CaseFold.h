#pragma once
// Unicode simple case folding of one code point (CaseFolding.txt, status C and S): what Oracle's
// BINARY_CI compares.

namespace kestrel {

char32_t FoldCase(char32_t c);

}  // namespace kestrel
