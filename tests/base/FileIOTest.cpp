// Files as the program writes them: replaced whole or not at all, new names taken only once,
// owner-only files, and the journal file that outlives its name.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "TestFolder.h"
#include "base/FileIO.h"
#include "base/JournalFile.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

TEST(FileIOTest, AtomicReplaceTakesThePlaceOfAnExistingFile) {
  test::TestFolder dir;
  WriteFileAtomically(dir / "a.ini", "old text, longer than the new one");
  WriteFileAtomically(dir / "a.ini", "new");
  EXPECT_EQ(ReadWholeFile(dir / "a.ini"), "new");
  WriteFileAtomically(dir / "a.ini", "", 0600);
  EXPECT_EQ(ReadWholeFile(dir / "a.ini"), "");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"a.ini"});
}

TEST(FileIOTest, AFailedReplaceLeavesTheTargetAndTheFolderAsTheyWere) {
  test::TestFolder dir;
  // The name is taken by a folder, which no file may replace: the write fails at the last step.
  fs::create_directory(dir / "report.html");
  WriteFileAtomically(dir / "report.html" + "/inside", "kept");
  const std::set<std::string> before = dir.Names();
  try {
    WriteFileAtomically(dir / "report.html", "new");
    FAIL() << "replaced a folder";
  } catch (const FileError& e) {
    EXPECT_NE(e.code, 0);
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + dir / "report.html" + "\". ", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(dir.Names(), before);  // no temporary file left beside it
  EXPECT_EQ(ReadWholeFile(dir / "report.html" + "/inside"), "kept");

  // A folder that does not exist: nothing is made anywhere.
  EXPECT_THROW(WriteFileAtomically(dir / "missing/a.ini", "x"), FileError);
  EXPECT_EQ(dir.Names(), before);
}

TEST(FileIOTest, NewFilesTakeTheFirstFreeNameAndNeverReplaceOne) {
  test::TestFolder dir;
  const auto nameFor = [&](int n) { return dir / ("run_" + std::to_string(n) + ".html"); };
  const auto text = [](std::string_view s) {
    return [s](const TextSink& sink) { sink(s.substr(0, 2)), sink(s.substr(2)); };
  };
  WriteFileAtomically(nameFor(1), "first");
  WriteFileAtomically(nameFor(2), "second");

  EXPECT_EQ(WriteNewFileAtomically(nameFor, 3, text("third"), 0600), nameFor(3));
  EXPECT_EQ(ReadWholeFile(nameFor(1)), "first");
  EXPECT_EQ(ReadWholeFile(nameFor(2)), "second");
  EXPECT_EQ(ReadWholeFile(nameFor(3)), "third");

  // Every name taken: EEXIST, named after the first, and nothing left behind.
  const std::set<std::string> before = dir.Names();
  try {
    WriteNewFileAtomically(nameFor, 3, text("fourth"), 0600);
    FAIL() << "took a name that was taken";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code, EEXIST);
    EXPECT_NE(std::string(e.what()).find(nameFor(1)), std::string::npos) << e.what();
  }
  EXPECT_EQ(dir.Names(), before);

  // What the source throws goes through, leaving nothing either.
  EXPECT_THROW(
      WriteNewFileAtomically(
          nameFor, 5, [](const TextSink& sink) { sink("half"), throw std::logic_error("cut"); }, 0600),
      std::logic_error);
  EXPECT_EQ(dir.Names(), before);
}

TEST(FileIOTest, OwnerOnlyFilesKeepTheirModeThroughAReplace) {
  test::TestFolder dir;
  WriteFileAtomically(dir / "probe", "x", 0640);
  if (LookUpPath(dir / "probe").mode != 0640)
    GTEST_SKIP() << "this platform keeps no permission bits (an access list guards the file)";
  WriteFileAtomically(dir / "MgrKestrel.ini", "Password=secret", 0600);
  EXPECT_EQ(LookUpPath(dir / "MgrKestrel.ini").mode, 0600u);
  WriteFileAtomically(dir / "MgrKestrel.ini", "Password=other", 0600);
  EXPECT_EQ(LookUpPath(dir / "MgrKestrel.ini").mode, 0600u);
  const PathFacts missing = LookUpPath(dir / "none");
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.error, ENOENT);
}

TEST(FileIOTest, ReadsNameTheFileAndTheReason) {
  test::TestFolder dir;
  fs::create_directory(dir / "folder");
  struct Case {
    std::string path;
    int code;
  };
  for (const Case& c : {Case{dir / "missing.ini", ENOENT}, Case{dir / "folder", EISDIR}}) {
    try {
      ReadRegularFile(c.path);
      ADD_FAILURE() << c.path;
    } catch (const FileError& e) {
      EXPECT_EQ(e.code, c.code) << c.path;
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + c.path + "\". " + ErrorText(c.code));
    }
  }
  EXPECT_EQ(ErrorText(kNotRegularFile), "not a regular file");
  WriteFileAtomically(dir / "a.ini", std::string("a\0b", 3));
  EXPECT_EQ(ReadRegularFile(dir / "a.ini"), std::string("a\0b", 3));
}

std::string ReadBack(const JournalFile& file) {
  std::string text;
  EXPECT_EQ(file.ReadAll([&](std::string_view piece) { text.append(piece); }), 0);
  return text;
}

TEST(JournalFileTest, KeepsTakingLinesAfterLosingItsName) {
  test::TestFolder dir;
  const std::string path = dir / "MgrKestrelError_20260101120000.partial.log";
  JournalFile journal;
  ASSERT_EQ(journal.Create(path), 0);
  // Lines larger than one read-back piece, so the read back crosses pieces.
  const std::string line(70000, 'x');
  ASSERT_EQ(journal.Append(line + "\r\n"), 0);
  EXPECT_EQ(ReadWholeFile(path), line + "\r\n");  // on disk at once, not buffered
  ASSERT_EQ(RemoveFile(path), 0);
  EXPECT_FALSE(LookUpPath(path).exists);
  ASSERT_EQ(journal.Append("after\r\n"), 0);
  EXPECT_EQ(ReadBack(journal), line + "\r\nafter\r\n");
  EXPECT_TRUE(dir.Names().empty());

  // Moved, it is still the one file.
  JournalFile moved = std::move(journal);
  EXPECT_FALSE(journal.IsOpen());
  ASSERT_EQ(moved.Append("moved\r\n"), 0);
  EXPECT_EQ(ReadBack(moved), line + "\r\nafter\r\nmoved\r\n");
}

TEST(JournalFileTest, CreateEmptiesAnOldFileAndReportsAMissingFolder) {
  test::TestFolder dir;
  WriteFileAtomically(dir / "j.log", "an older run");
  JournalFile journal;
  ASSERT_EQ(journal.Create(dir / "j.log"), 0);
  EXPECT_EQ(ReadBack(journal), "");
  JournalFile nowhere;
  EXPECT_EQ(nowhere.Create(dir / "missing/j.log"), ENOENT);
  EXPECT_FALSE(nowhere.IsOpen());
}

TEST(JournalFileTest, TheNamelessJournalLeavesNoFile) {
  JournalFile journal;
  ASSERT_EQ(journal.CreateNameless(), 0);
  ASSERT_EQ(journal.Append("one\r\n"), 0);
  ASSERT_EQ(journal.Append("two\r\n"), 0);
  EXPECT_EQ(ReadBack(journal), "one\r\ntwo\r\n");
  journal.Close();
  EXPECT_FALSE(journal.IsOpen());
  EXPECT_NE(journal.Append("three\r\n"), 0);
}

TEST(FileIOTest, TemporaryFilesReadBackWhatWasWritten) {
  std::FILE* f = CreateTemporaryFile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite("sorted run", 1, 10, f), 10u);
  std::rewind(f);
  char back[16] = {};
  EXPECT_EQ(std::fread(back, 1, sizeof back, f), 10u);
  EXPECT_STREQ(back, "sorted run");
  std::fclose(f);
}

}  // namespace
}  // namespace kestrel
