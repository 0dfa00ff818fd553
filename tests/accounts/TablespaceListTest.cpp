// The Create page's tablespace list: opened when the page is shown on a connected session,
// refreshed on later visits, sizes shown as "#,##0.00" megabytes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TestContext.h"
#include "wizard/Wizard.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// (TABLESPACE, FREEMB as shown) of every row of the list.
std::vector<std::pair<std::string, std::string>> Shown(OraQuery& list) {
  std::vector<std::pair<std::string, std::string>> out;
  for (list.First(); !list.Eof(); list.Next())
    out.emplace_back(list.FieldByName("Tablespace").AsString(), list.FieldByName("FreeMB").DisplayText());
  return out;
}

TEST(TablespaceList, OpenedOnTheCreatePageAndRefreshedOnLaterVisits) {
  TestContext t;
  Wizard wizard(t.ctx);
  Form& f = t.ctx.form;
  OraQuery& list = t.ctx.orasqTablespace;

  // Not connected: nothing happens.
  f.pc.SetActivePage(Page::tsCreate);
  EXPECT_FALSE(list.Active());
  EXPECT_EQ(f.eORATablespace.Text(), "");

  f.pc.SetActivePage(Page::tsConnect);
  t.OpenOracle();
  FakeTable tablespaces{{{"TABLESPACE", FieldType::String, 30}, {"FREEMB", FieldType::Decimal}},
                        {{"USERS", Decimal{"1234567.891"}}, {"DATA", Decimal{"12.5"}}}};
  t.oracle.Answer("dba_data_files", [&](const std::string&) { return tablespaces; });
  f.pc.SetActivePage(Page::tsCreate);
  ASSERT_TRUE(list.Active());
  EXPECT_EQ(list.FieldCount(), 2);
  EXPECT_THAT(Shown(list), ElementsAre(Pair("USERS", "1,234,567.89"), Pair("DATA", "12.50")));
  EXPECT_EQ(f.eORATablespace.Text(), "USERS");

  // A later visit refreshes the list and keeps the chosen tablespace.
  f.eORATablespace.SetText("DATA");
  tablespaces.rows = {{"DATA", Decimal{"0"}}};
  f.pc.SetActivePage(Page::tsMigrate);
  f.pc.SetActivePage(Page::tsCreate);
  EXPECT_THAT(Shown(list), ElementsAre(Pair("DATA", "0.00")));
  EXPECT_EQ(t.oracle.StatementsContaining("dba_data_files").size(), 2u);
  EXPECT_EQ(f.eORATablespace.Text(), "DATA");
}

TEST(TablespaceList, AFieldAlreadyFilledIsKeptWhenTheListOpens) {
  TestContext t;
  Wizard wizard(t.ctx);
  t.OpenOracle();
  t.oracle.SetTablespaces({{"USERS", 1}});
  t.ctx.form.eORATablespace.SetText("DATA");
  t.ctx.form.pc.SetActivePage(Page::tsCreate);
  EXPECT_TRUE(t.ctx.orasqTablespace.Active());
  EXPECT_EQ(t.ctx.form.eORATablespace.Text(), "DATA");
}

}  // namespace
}  // namespace kestrel
