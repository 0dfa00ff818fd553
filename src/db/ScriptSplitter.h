#pragma once
// Splits an Oracle script into the statements that orasScript sends one by one.

#include <string>
#include <vector>

namespace kestrel {

// A plain statement ends at ";" and is returned without it. A PL/SQL unit (an anonymous block
// beginning with DECLARE or BEGIN, or CREATE [OR REPLACE] of a PROCEDURE, FUNCTION, PACKAGE [BODY],
// TRIGGER or TYPE [BODY]) is returned whole, its final "END;" included, up to a line holding only
// "/" or the end of the text. A text without terminator is one statement. ";" inside quoted texts
// ('' doubled, q'[...]') and comments (--, /* */) does not split. Statements are returned without
// leading and trailing blanks and control characters; blank statements, and pieces holding only
// comments, are dropped. A line holding only "/" also ends a plain statement (a "/" after a ";"
// ends nothing and is dropped). A unit starts when its first words, after blanks and comments,
// are DECLARE, BEGIN or CREATE [OR REPLACE] [EDITIONABLE|NONEDITIONABLE] PROCEDURE / FUNCTION /
// PACKAGE / TRIGGER / TYPE, in any letter case. Never throws on any input.
std::vector<std::string> SplitScript(const std::string& text);

}  // namespace kestrel
