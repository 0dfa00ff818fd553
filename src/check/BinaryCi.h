#pragma once
// Oracle's BINARY_CI comparison: two texts are equal when their case-folded forms are. The fold
// covers the letters of the Latin scripts the application's data is written in (ASCII, Latin-1
// and Latin Extended-A); other characters compare as they are.

#include <string>
#include <string_view>

namespace kestrel {

// The UTF-8 text with every upper-case letter of those blocks replaced by its lower-case form.
// Bytes that are no valid UTF-8 stay as they are.
std::string FoldBinaryCi(std::string_view utf8);

}  // namespace kestrel
