/*
 * Folds one code point's case with ICU's default simple case folding.
 */
#include "base/CaseFold.h"

#include <unicode/uchar.h>

namespace kestrel {

char32_t FoldCase(char32_t c) {
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

}  // namespace kestrel
