#include <gtest/gtest.h>

#include "db/SqlText.h"

namespace kestrel {
namespace {

struct MaskCase {
  const char* sql;
  const char* masked;
};

class MaskPasswordsTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskPasswordsTest, HidesEveryPasswordAndNothingElse) {
  EXPECT_EQ(MaskPasswords(GetParam().sql), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, MaskPasswordsTest,
    ::testing::Values(
        MaskCase{"CREATE USER AD IDENTIFIED BY KstrsecretTss DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP",
                 "CREATE USER AD IDENTIFIED BY ******** DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP"},
        MaskCase{"alter user x identified\r\n  by \"pa ss;word\" account unlock",
                 "alter user x identified\r\n  by ******** account unlock"},
        MaskCase{"CREATE USER A IDENTIFIED BY x;CREATE USER B IDENTIFIED BY y;",
                 "CREATE USER A IDENTIFIED BY ********;CREATE USER B IDENTIFIED BY ********;"},
        MaskCase{"CREATE USER A IDENTIFIED EXTERNALLY", "CREATE USER A IDENTIFIED EXTERNALLY"},
        MaskCase{"GRANT DBA TO IDENTIFIED_BY_X", "GRANT DBA TO IDENTIFIED_BY_X"},
        MaskCase{"CREATE USER A IDENTIFIED BY", "CREATE USER A IDENTIFIED BY"},
        MaskCase{"", ""}));

}  // namespace
}  // namespace kestrel
