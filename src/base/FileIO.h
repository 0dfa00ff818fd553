#pragma once
// Files as the program uses them: whole-file reads, atomic replaces, files created new only,
// owner-only files and temporary files. Paths are UTF-8 on every platform. Errors carry an errno
// value (the platform's own codes are mapped onto them), so callers give reasons in one way.

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrel {

// What the functions here throw: the message names the file, `code` is an errno value
// (kNotRegularFile for something that is not a file, a pipe or a device say), for a caller that
// gives the reason in its own words.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& message, int code) : std::runtime_error(message), code(code) {}
  int code;
};

inline constexpr int kNotRegularFile = -1;

// The reason for an errno value (or kNotRegularFile) in words: "No such file or directory".
std::string ErrorText(int code);

// Throws FileError "Cannot open file \"<path>\". <reason>".
std::string ReadWholeFile(const std::string& path);
// The same for a file that must be a regular file: a folder is EISDIR, anything else that is not a
// file kNotRegularFile; a pipe without a writer is refused, never waited on.
std::string ReadRegularFile(const std::string& path);

// Throws FileError "Cannot create file \"<path>\". <reason>"; the target is untouched then. The
// data is flushed to the disk, put in place of the target in one step (an existing target is
// replaced), and the folder flushed, so after a power cut the old file or the new one is there.
void WriteFileAtomically(const std::string& path, std::string_view data);
// The same, giving the file the permission bits `mode` (0600: its owner only, for a file that
// holds passwords); the file never exists with wider permissions, not even for a moment.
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

// What a path names. `exists` false with `error` ENOENT when nothing is there.
struct PathFacts {
  bool exists = false;
  unsigned mode = 0;  // permission bits (0666 style; on Windows 0444 or 0666)
  int error = 0;      // errno value when the path could not be looked up
};
// Links followed when `followLinks`; otherwise a link is described itself.
PathFacts LookUpPath(const std::string& path, bool followLinks = true);
// `path` with every link resolved; `path` itself when that cannot be done.
std::string ResolvedPath(const std::string& path);
// 0 when the calling user may write to `path`, else an errno value.
int WriteAccessError(const std::string& path);
// The permission bits a new file gets by default (0666 less the umask; 0666 on Windows).
unsigned DefaultFileMode();
// Removes the name `path`; 0 or an errno value. A file still open (a journal) may lose its name.
int RemoveFile(const std::string& path);

// A temporary file opened for reading and writing, removed when closed (also when the program is
// killed, where the platform allows). nullptr with errno set when none can be made.
std::FILE* CreateTemporaryFile();

}  // namespace kestrel
