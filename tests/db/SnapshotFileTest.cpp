#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/FileIO.h"
#include "db/SnapshotFile.h"
#include "db/VirtualTable.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using testing::AnyOf;
using testing::HasSubstr;
using testing::Not;

ColumnInfo Col(const char* name, FieldType type, int size = 0, int precision = 0, int scale = 0) {
  ColumnInfo c;
  c.name = name;
  c.type = type;
  c.size = size;
  c.precision = precision;
  c.scale = scale;
  return c;
}

class SnapshotFileTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir.Path() + name; }
  std::string Error(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "no error";
  }
  TempDir dir;
};

TEST_F(SnapshotFileTest, EveryColumnTypeAndNullReadBackExactly) {
  const std::vector<ColumnInfo> columns = {
      Col("anSmall", FieldType::SmallInt),    Col("anInt", FieldType::Integer),
      Col("anBig", FieldType::LargeInt),      Col("anDec", FieldType::Decimal, 0, 19, 6),
      Col("anFloat", FieldType::Float),       Col("acName", FieldType::String, 30),
      Col("acCode", FieldType::FixedChar, 7), Col("acText", FieldType::Memo),
      Col("adDate", FieldType::DateTime),     Col("abFlag", FieldType::Boolean),
      Col("abData", FieldType::Blob),         Col("acAny", FieldType::Unknown)};
  const std::vector<Row> rows = {
      {-32768, int64_t{2147483647}, std::numeric_limits<int64_t>::min(), Decimal{"-12345678901234.500000"},
       0.1, "trailing  ", "K1     ", std::string("multi\r\nline \"quoted\" \\ text\x01", 29),
       DateTime{2024, 2, 29, 23, 59, 58, 123456789}, true, Bytes{std::string("\0\xff\x80 z", 5)}, "é ü ш"},
      {Variant(), Variant(), Variant(), Variant(), std::numeric_limits<double>::infinity(), "", "", Variant(),
       Variant(), false, Bytes{}, Variant()},
      // A text that is not UTF-8 (an 8-bit code page byte) still reads back byte for byte.
      {1, 2, 3, Decimal{"0"}, -1.5e300, std::string("\x8a\x9a\xe8", 3), Variant(), std::string(), Variant(),
       Variant(), Variant(), Decimal{"1.50"}},
  };
  WriteSnapshotFile(Path("All.vtd"), columns, rows);
  SnapshotTable read = ReadSnapshotFile(Path("All.vtd"));

  ASSERT_EQ(read.columns.size(), columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(read.columns[i].name, columns[i].name);
    EXPECT_EQ(read.columns[i].type, columns[i].type) << columns[i].name;
    EXPECT_EQ(read.columns[i].size, columns[i].size);
    EXPECT_EQ(read.columns[i].precision, columns[i].precision);
    EXPECT_EQ(read.columns[i].scale, columns[i].scale);
  }
  EXPECT_EQ(read.rows, rows);
  EXPECT_TRUE(read.rows[1][7].IsNull());
  EXPECT_FALSE(read.rows[2][7].IsNull());  // "" is not NULL
}

TEST_F(SnapshotFileTest, NanReadsBackAsNan) {
  WriteSnapshotFile(Path("N.vtd"), {Col("f", FieldType::Float)}, {{std::nan("")}});
  EXPECT_TRUE(std::isnan(ReadSnapshotFile(Path("N.vtd")).rows[0][0].floating()));
}

TEST_F(SnapshotFileTest, BadFilesAreRefusedWithTheirNameAndReason) {
  WriteSnapshotFile(Path("Good.vtd"), {Col("TableName", FieldType::String, 30)}, {{"tA"}, {"tB"}});
  const std::string good = ReadWholeFile(Path("Good.vtd"));
  WriteFileAtomically(Path("Truncated.vtd"), good.substr(0, good.size() - 9));
  std::string otherVersion = good;
  otherVersion.replace(otherVersion.find("\"version\":1"), 11, "\"version\":2");
  WriteFileAtomically(Path("Version2.vtd"), otherVersion);
  WriteFileAtomically(Path("Garbage.vtd"), "TPF0\x01\x02 not json");
  WriteFileAtomically(
      Path("ShortRow.vtd"),
      "{\"format\":\"kestrel-snapshot\",\"version\":1,\"columns\":[{\"name\":\"A\",\"type\":\"String\"},"
      "{\"name\":\"B\",\"type\":\"Integer\"}],\"rows\":[[\"x\",1],[\"y\"]]}");
  WriteFileAtomically(
      Path("BadType.vtd"),
      "{\"format\":\"kestrel-snapshot\",\"version\":1,\"columns\":[{\"name\":\"A\",\"type\":\"Money\"}],"
      "\"rows\":[]}");
  WriteFileAtomically(Path("Empty.vtd"), "");
  WriteFileAtomically(Path("Broken.vtd"), "{\"format\":\"kestrel-snapshot\" SECRET, \"version\":1}");

  struct Case {
    const char* file;
    const char* reason;
  };
  for (const Case& c :
       {Case{"Truncated.vtd", "is truncated"}, Case{"Version2.vtd", "has version 2"},
        Case{"Garbage.vtd", "is not a snapshot file"}, Case{"ShortRow.vtd", "row 2 of 1 values"},
        Case{"BadType.vtd", "unknown type \"Money\""}, Case{"Empty.vtd", "is empty"},
        Case{"Broken.vtd", "is malformed at byte"}}) {
    std::string message = Error([&] { ReadSnapshotFile(Path(c.file)); });
    EXPECT_THAT(message, HasSubstr("Snapshot file \"" + Path(c.file) + "\" ")) << c.file;
    EXPECT_THAT(message, HasSubstr(c.reason)) << c.file;
    // The file's own bytes stay out of the log.
    EXPECT_THAT(message, Not(AnyOf(HasSubstr("TPF0"), HasSubstr("SECRET")))) << c.file;
  }
  EXPECT_EQ(Error([&] {
              ReadSnapshotFile(Path("Missing.vtd"));
            }).rfind("Cannot open file \"" + Path("Missing.vtd") + "\". ", 0),
            0u);
}

TEST_F(SnapshotFileTest, FailedLoadLeavesTheTableAsItWas) {
  WriteSnapshotFile(Path("Good.vtd"), {Col("TableName", FieldType::String, 30)}, {{"tA"}, {"tB"}});
  const std::string good = ReadWholeFile(Path("Good.vtd"));
  WriteFileAtomically(Path("Truncated.vtd"), good.substr(0, good.size() / 2));

  VirtualTable vt;
  vt.Open();
  vt.LoadFromFile(Path("Good.vtd"));
  EXPECT_THROW(vt.LoadFromFile(Path("Truncated.vtd")), std::runtime_error);
  EXPECT_THROW(vt.LoadFromFile(Path("Missing.vtd")), std::runtime_error);
  EXPECT_EQ(vt.RecordCount(), 2);
  EXPECT_EQ(vt.FieldByName("TableName").AsString(), "tA");
}

}  // namespace
}  // namespace kestrel
