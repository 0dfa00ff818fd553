// The two file behaviours the program leans on that differ most between systems: a file replaced
// in one step while its old self is in place, and an open file that loses its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "base/JournalFile.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// The fixture gives each test its own folder under the system temporary folder, named from the
// test's name and the fixture object's address, so Names() sees only what that test left behind.
class ReplaceAndRemoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("kestrel-base-") + info->name() + "-" +
                                        std::to_string(reinterpret_cast<uintptr_t>(this)));
    // A folder of the same name left by an earlier run that stopped half way is emptied first, so
    // its files cannot show up in Names().
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // The error_code overload keeps a folder that cannot be removed from throwing out of TearDown.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The names in the folder, so that a temporary file left behind shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Directory order differs between systems; sorting lets the tests compare against a fixed
    // list.
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string ReadAll(const JournalFile& journal) const {
    std::string text;
    // The returned text is what the callback collected, even when ReadAll does not return 0 and
    // the EXPECT fails.
    EXPECT_EQ(journal.ReadAll([&](std::string_view piece) { text += piece; }), 0);
    return text;
  }

  fs::path dir_;
};

// The last write is one byte after a fourteen-byte one, so a replacement that kept the old file's
// tail would not read back as "3". Names() then proves no temporary file was left beside it.
TEST_F(ReplaceAndRemoveTest, AtomicWriteReplacesAnExistingFileAndLeavesNothingElse) {
  const std::string path = Path("Settings.ini");
  WriteFileAtomically(path, "first");
  WriteFileAtomically(path, "second, longer");
  WriteFileAtomically(path, "3", 0600);
  EXPECT_EQ(ReadWholeFile(path), "3");
  EXPECT_EQ(Names(), std::vector<std::string>{"Settings.ini"});
}

// With a folder standing at the target name, the write must throw FileError with a nonzero code
// and a message that names the path. The folder must still be there, with nothing created beside
// it.
TEST_F(ReplaceAndRemoveTest, AtomicWriteOntoAFolderFailsAndLeavesTheFolder) {
  fs::create_directories(dir_ / "Report.html");
  try {
    WriteFileAtomically(Path("Report.html"), "text");
    FAIL() << "a folder was replaced";
  } catch (const FileError& e) {
    EXPECT_NE(e.code, 0);
    EXPECT_NE(std::string(e.what()).find("Cannot create file \"" + Path("Report.html") + "\". "),
              std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "Report.html"));
  EXPECT_EQ(Names(), std::vector<std::string>{"Report.html"});
}

// With 2 as the second argument, the first call takes Error-1.log, the second Error-2.log, and the
// third throws EEXIST instead of replacing either file. Each source hands its text over in two
// pieces, for example "one" as "on" then "e", so a correct read-back shows the pieces were joined
// in order.
TEST_F(ReplaceAndRemoveTest, NewFileTakesTheFirstFreeNameAndNeverReplaces) {
  auto nameFor = [&](int n) { return Path("Error-" + std::to_string(n) + ".log"); };
  auto source = [](std::string text) {
    return [text](const TextSink& sink) {
      sink(text.substr(0, 2));
      sink(text.substr(2));
    };
  };
  EXPECT_EQ(WriteNewFileAtomically(nameFor, 2, source("one"), 0600), nameFor(1));
  EXPECT_EQ(WriteNewFileAtomically(nameFor, 2, source("two"), 0600), nameFor(2));
  try {
    WriteNewFileAtomically(nameFor, 2, source("three"), 0600);
    FAIL() << "a taken name was replaced";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code, EEXIST);
  }
  EXPECT_EQ(ReadWholeFile(nameFor(1)), "one");
  EXPECT_EQ(ReadWholeFile(nameFor(2)), "two");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Error-1.log", "Error-2.log"}));
}

TEST_F(ReplaceAndRemoveTest, NewFileWhoseSourceFailsHalfWayLeavesNothing) {
  auto nameFor = [&](int n) { return Path("Error-" + std::to_string(n) + ".log"); };
  // The source writes one piece and then throws. The same runtime_error comes out of
  // WriteNewFileAtomically, and the folder is empty, with neither Error-1.log nor a temporary file
  // left.
  EXPECT_THROW(WriteNewFileAtomically(
                   nameFor, 3,
                   [](const TextSink& sink) {
                     sink("half a report");
                     throw std::runtime_error("stopped");
                   },
                   0600),
               std::runtime_error);
  EXPECT_TRUE(Names().empty());
}

// Once its name is removed, the journal still accepts appends and reads back both lines through
// its open handle, while a lookup by path finds nothing.
TEST_F(ReplaceAndRemoveTest, OpenJournalLosesItsNameGoesOnAndTheNameIsFreeAtOnce) {
  const std::string path = Path("Run.partial.log");
  JournalFile journal;
  ASSERT_EQ(journal.Create(path), 0);
  ASSERT_EQ(journal.Append("one\r\n"), 0);
  ASSERT_EQ(RemoveFile(path), 0);
  EXPECT_FALSE(LookUpPath(path).exists);
  ASSERT_EQ(journal.Append("two\r\n"), 0);
  EXPECT_EQ(ReadAll(journal), "one\r\ntwo\r\n");

  // The next run's journal takes the same name while the first is still open.
  JournalFile next;
  // A second Create on the same name succeeds while the first journal is open. Reading by path
  // sees only the new journal's line, and the first journal keeps its own content.
  ASSERT_EQ(next.Create(path), 0);
  ASSERT_EQ(next.Append("three\r\n"), 0);
  EXPECT_EQ(ReadWholeFile(path), "three\r\n");
  EXPECT_EQ(ReadAll(journal), "one\r\ntwo\r\n");
  // Closed, the first journal leaves nothing behind under any name.
  journal.Close();
  next.Close();
  // Only the second journal's name remains, so closing the first left no file under any name.
  EXPECT_EQ(Names(), std::vector<std::string>{"Run.partial.log"});
}

TEST_F(ReplaceAndRemoveTest, JournalCreatedOverAnOldFileStartsEmptyAndIsReadableWhileOpen) {
  const std::string path = Path("Run.partial.log");
  WriteFileAtomically(path, "an older run's lines\r\n");
  JournalFile journal;
  // Create over an existing file starts it empty, and the older run's line is gone.
  ASSERT_EQ(journal.Create(path), 0);
  ASSERT_EQ(journal.Append("new\r\n"), 0);
  // Every Append reaches the system at once: another reader sees it before the journal closes.
  EXPECT_EQ(ReadWholeFile(path), "new\r\n");
  EXPECT_EQ(ReadAll(journal), "new\r\n");
}

TEST_F(ReplaceAndRemoveTest, NamelessJournalReadsBackAndMovesWithItsOwner) {
  JournalFile journal;
  ASSERT_EQ(journal.CreateNameless(), 0);
  // The nameless journal holds 100000 bytes followed by "end", read back in order. After the move
  // the source reports closed and Append on it returns EBADF.
  ASSERT_EQ(journal.Append(std::string(100000, 'x')), 0);
  ASSERT_EQ(journal.Append("end"), 0);
  JournalFile moved(std::move(journal));
  EXPECT_FALSE(journal.IsOpen());
  ASSERT_TRUE(moved.IsOpen());
  EXPECT_EQ(ReadAll(moved), std::string(100000, 'x') + "end");
  EXPECT_EQ(journal.Append("x"), EBADF);
}

TEST_F(ReplaceAndRemoveTest, RemovingWhatIsNotThereSaysSo) {
  // A missing file is reported through a returned ENOENT, not an exception, and LookUpPath reports
  // the same errno.
  EXPECT_EQ(RemoveFile(Path("none.log")), ENOENT);
  const PathFacts facts = LookUpPath(Path("none.log"));
  EXPECT_FALSE(facts.exists);
  EXPECT_EQ(facts.error, ENOENT);
}

}  // namespace
}  // namespace kestrel
