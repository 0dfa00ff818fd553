#pragma once
// Reading and writing whole files. Writes go to a temporary file beside the target and are
// renamed over it, so a file is written whole or not at all.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrel {

// What ReadWholeFile and WriteFileAtomically throw: the message names the file, `code` is the
// system's errno, for a caller that gives the reason in its own words.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& message, int code) : std::runtime_error(message), code(code) {}
  int code;
};

// Throws FileError "Cannot open file \"<path>\". <reason>".
std::string ReadWholeFile(const std::string& path);
// Throws FileError "Cannot create file \"<path>\". <reason>"; the target is untouched then.
void WriteFileAtomically(const std::string& path, std::string_view data);
// The same, giving the file the permission bits `mode` (e.g. 0600 for a file that holds
// passwords); the file never exists with wider permissions, not even for a moment.
void WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode);

// A file's content handed over in pieces, so that a large one is never held whole in memory: the
// source calls the sink with each piece in order.
using TextSink = std::function<void(std::string_view piece)>;
using TextSource = std::function<void(const TextSink& sink)>;

// Writes what `source` gives as WriteFileAtomically does, but never replaces a file: the file gets
// the first of nameFor(1), nameFor(2), ... nameFor(tries) that is free at that moment (taken
// atomically, so two programs never get the same one), and that name is returned. Throws
// FileError "Cannot create file \"<nameFor(1)>\". <reason>" (EEXIST when every name is taken);
// nothing is left behind then. What the source throws leaves as it is, also leaving nothing.
std::string WriteNewFileAtomically(const std::function<std::string(int n)>& nameFor, int tries,
                                   const TextSource& source, unsigned mode);

}  // namespace kestrel
