#pragma once
// Texts put into the reports' files: one escaping for HTML and one quoting for CSV, shared by the
// migration report and the check report.

#include <string>
#include <string_view>

namespace kestrel {

// The text with &, <, >, " and ' as entities and control characters other than tab and line
// breaks as blanks, ready for an HTML element or a quoted attribute.
std::string HtmlText(std::string_view text);

// A field as RFC 4180 wants it: quoted, with its quotes doubled, when it holds a comma, a quote,
// a line break or a leading or trailing blank. A text a spreadsheet would take for a formula
// (beginning with "=", "+", "-", "@", a tab or a carriage return: a table name, or a message or
// value that quotes the data) gets a leading apostrophe first, so it is shown and never run.
std::string CsvField(std::string_view text);

}  // namespace kestrel
