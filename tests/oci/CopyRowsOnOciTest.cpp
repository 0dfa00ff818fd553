// The Copy Rows suite into the stand-in client library through the OCI driver, which counts the
// round trips.
#include "OciStandin.h"
#include "OciStandinBackend.h"
#include "db/oci/OciDriver.h"
#include "support/CopyRowsSuite.h"
#include "tables/CopyRows.h"

namespace kestrel {
namespace {

INSTANTIATE_TEST_SUITE_P(Oci, CopyRowsSuite,
                         testing::Values(CopyRowsTarget{"OciStandin",
                                                        [] { return std::make_unique<OciStandinBackend>(); },
                                                        "CLOB", [] { return OciStandin_RoundTrips(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace

// The OCI driver converts each value to its column's type before sending it: a date Oracle
// cannot hold fails its own row, named by table and column.
TEST_P(CopyRowsSuite, AValueThatCannotBeBoundFailsItsRowNamingTheColumn) {
  t.sqlServer.CreateTable("tA", {{{"anId", FieldType::Integer}, {"adDate", FieldType::DateTime}},
                                 {{1, DateTime{2024, 2, 29}}, {2, DateTime{2023, 2, 29}}, {3, Variant()}}});
  backend->Setup("create table tA (anId NUMBER(9), adDate DATE)");
  Snapshot("tA");
  CopyRowsStep(t.ctx);

  EXPECT_EQ(t.ErrorEntries(),
            (std::vector<LoggedError>{{"select T.*,T.RowID from tA T\r\n",
                                       "Table tA, column ADDATE: ORA-01839: date not valid for "
                                       "month specified"}}));
  EXPECT_FALSE(t.ctx.FScriptOK);
  EXPECT_EQ(backend->Rows("select anId from tA order by anId"),
            (std::vector<Row>{{Variant(int64_t{1})}, {Variant(int64_t{3})}}));
}

}  // namespace kestrel
