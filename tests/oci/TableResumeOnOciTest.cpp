// What a resume of Create Tables finds in Oracle, on the stand-in's dictionary: a table is kept
// only with the columns the step makes, in name, type, size, precision, scale and length semantics.
#include <gtest/gtest.h>

#include "OciStandinBackend.h"
#include "support/BackendContext.h"
#include "support/TestContext.h"
#include "tables/TableResume.h"

namespace kestrel {
namespace {

TEST(TableResumeOnOci, ATableIsKeptOnlyAsCreateTablesMakesIt) {
  TestContext t;
  OciStandinBackend backend;
  OpenOnBackend(t, backend);
  const std::vector<CreatedColumn> wanted{ColumnAsCreated("acName", "varchar2", "10", ""),
                                          ColumnAsCreated("anQty", "number", "19", "6"),
                                          ColumnAsCreated("adWhen", "date", "", "")};
  struct Case {
    const char* table;
    const char* columns;
    TableInOracle found;
  };
  for (const Case& c : {Case{"tSame", "acName VARCHAR2(10 CHAR), anQty NUMBER(19,6), adWhen DATE", TableInOracle::AsCreated},
                        Case{"tBytes", "acName VARCHAR2(10 BYTE), anQty NUMBER(19,6), adWhen DATE", TableInOracle::Other},
                        Case{"tWider", "acName VARCHAR2(12 CHAR), anQty NUMBER(19,6), adWhen DATE", TableInOracle::Other},
                        Case{"tScale", "acName VARCHAR2(10 CHAR), anQty NUMBER(19,4), adWhen DATE", TableInOracle::Other},
                        Case{"tType", "acName VARCHAR2(10 CHAR), anQty NUMBER(19,6), adWhen TIMESTAMP", TableInOracle::Other}}) {
    backend.Setup(std::string("create table ") + c.table + " (" + c.columns + ")");
    EXPECT_EQ(FindTable(t.ctx, c.table, wanted), c.found) << c.table;
  }
  EXPECT_EQ(FindTable(t.ctx, "tAbsent", wanted), TableInOracle::Absent);
  CloseOnBackend(t, backend);
}

}  // namespace
}  // namespace kestrel
