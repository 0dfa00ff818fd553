// A journal that lost its name gives it up at once: the next run's journal takes the same name
// while the first is still open and taking lines (where an open file keeps its name until closed,
// creating it again would fail).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestFolder.h"
#include "base/FileIO.h"
#include "base/JournalFile.h"

namespace kestrel {
namespace {

std::string ReadBack(const JournalFile& file) {
  std::string text;
  EXPECT_EQ(file.ReadAll([&](std::string_view piece) { text.append(piece); }), 0);
  return text;
}

TEST(JournalNameTest, TheNameOfARemovedOpenJournalIsFreeAtOnce) {
  test::TestFolder dir;
  const std::string path = dir / "MgrKestrelError_20260101120000.partial.log";

  JournalFile first;
  ASSERT_EQ(first.Create(path), 0);
  ASSERT_EQ(first.Append("one\r\n"), 0);
  ASSERT_EQ(RemoveFile(path), 0);

  JournalFile next;
  ASSERT_EQ(next.Create(path), 0);
  ASSERT_EQ(next.Append("two\r\n"), 0);
  ASSERT_EQ(first.Append("three\r\n"), 0);
  EXPECT_EQ(ReadWholeFile(path), "two\r\n");
  EXPECT_EQ(ReadBack(first), "one\r\nthree\r\n");

  // Closed, the first leaves nothing behind under any name.
  first.Close();
  next.Close();
  EXPECT_EQ(dir.Names(), std::set<std::string>{"MgrKestrelError_20260101120000.partial.log"});
}

}  // namespace
}  // namespace kestrel
