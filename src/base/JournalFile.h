#pragma once
// The file of the run's journal: every Append reaches the operating system at once (a killed
// program loses no line), it reads back from its start while open, and it may lose its name while
// open (RemoveFile) and go on taking lines. Errors are errno values, 0 for none.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/FileIO.h"

namespace kestrel {

class JournalFile {
 public:
  JournalFile() = default;
  ~JournalFile();
  JournalFile(JournalFile&& other) noexcept;
  JournalFile& operator=(JournalFile&& other) noexcept;
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  // Creates `path` or empties it, readable and writable by its owner only (failed statements may
  // carry passwords). Returns 0 or an errno value; this object is open only on 0.
  int Create(const std::string& path);
  // A file without a name in the temporary folder, gone when closed. Returns 0 or an errno value.
  int CreateNameless();

  bool IsOpen() const;
  // Writes all of `data`; 0 or an errno value.
  int Append(std::string_view data);
  // Gives what the file holds from its start, in pieces; 0 or an errno value.
  int ReadAll(const TextSink& sink) const;
  void Close();

 private:
  intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
};

}  // namespace kestrel
