/*
 * Case-folds text by forwarding to the shared FoldCaseText.
 */
#include "check/BinaryCi.h"

#include "base/CaseFold.h"

namespace kestrel {

std::string FoldBinaryCi(std::string_view s) {
  return FoldCaseText(s);
}

}  // namespace kestrel
