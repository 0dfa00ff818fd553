#include "sample/SampleSchema.h"

#include <algorithm>

namespace kestrel::sample {

namespace {

SampleColumn Text(const std::string& name, int size, bool required = false) {
  return {name, "varchar(" + std::to_string(size) + ")", "varchar2", std::to_string(size), "", required};
}
SampleColumn Fixed(const std::string& name, int size, bool required = false) {
  return {name, "char(" + std::to_string(size) + ")", "char", std::to_string(size), "", required};
}
SampleColumn Int(const std::string& name, bool required = false) {
  return {name, "int", "number", "10", "0", required};
}
SampleColumn Dec(const std::string& name, int precision, int scale) {
  return {name,
          "decimal(" + std::to_string(precision) + "," + std::to_string(scale) + ")",
          "number",
          std::to_string(precision),
          std::to_string(scale),
          false};
}
SampleColumn Date(const std::string& name) {
  return {name, "datetime", "date", "", "", false};
}
SampleColumn Memo(const std::string& name) {
  return {name, "text", "clob", "", "", false};
}
SampleColumn Binary(const std::string& name) {
  return {name, "blob", "blob", "", "", false};
}

// A code list: a code, names in several languages, its order and state.
SampleTable CodeList(const std::string& name, int64_t rows) {
  SampleTable t{name,
                {Text("acCode", 16, true), Text("acName", 60), Text("acNameEN", 60), Int("anSort"),
                 Fixed("acActive", 1), Date("adTimeChg")},
                {{"pk" + name.substr(1), "acCode", true, true}},
                {},
                rows};
  return t;
}

int64_t Scaled(int64_t atDefault, int64_t rows, int64_t least) {
  return std::max<int64_t>(least, atDefault * rows / kDefaultSampleRows);
}

}  // namespace

std::vector<SampleTable> SampleTables(int64_t rows) {
  std::vector<SampleTable> t;
  for (const char* name :
       {"tPA_SetDocType",  "tHE_SetState",     "tHE_SetWarehouse", "tHE_SetItemClassif", "tHE_SetUM",
        "tHE_SetCurrency", "tHE_SetPayMethod", "tHE_SetDept",      "tHE_SetCostDrv",     "tHE_SetBank",
        "tHE_SetPost",     "tHE_SetVAT",       "tHE_SetPriceType", "tHE_SetDelivery",    "tHE_SetRegion",
        "tHE_SetLang",     "tHE_SetProject",   "tHE_SetActivity",  "tHE_SetAccount",     "tHE_SetRoute",
        "tHE_SetVehicle",  "tHE_SetReason",    "tHE_SetSeason",    "tHE_SetBrand",       "tHE_SetColour",
        "tHE_SetSize",     "tHE_SetGroup",     "tHE_SetChannel"})
    t.push_back(CodeList(name, Scaled(120, rows, 8)));
  // Codes that differ in letter case only meet in a unique index, which Oracle compares under BINARY_CI.
  for (SampleTable& colour : t)
    if (colour.name == "tHE_SetColour")
      colour.indexes.push_back({"ixHE_SetColourCode", "acCode", false, true});
  t.push_back({"tHE_SetEmployee",
               {Text("acWorker", 16, true), Text("acName", 60), Text("acDept", 16), Date("adBirth"),
                Date("adHired"), Dec("anSalary", 12, 2), Binary("abPhoto")},
               {{"pkHE_SetEmployee", "acWorker", true, true}},
               {{"acDept", "tHE_SetDept", "acCode", false}},
               Scaled(800, rows, 10)});
  t.push_back(
      {"tHE_SetSubj",
       {Text("acSubject", 30, true),
        {"acName2", "varchar(70)", "varchar2", "50", "", false},
        Text("acAddress", 60),
        Text("acPost", 16),
        Text("acCountry", 16),
        Text("acPhone", 30),
        Text("acCurrency", 16),
        Fixed("acBuyer", 1),
        Fixed("acSupplier", 1),
        Date("adTimeChg")},
       {{"pkHE_SetSubj", "acSubject", true, true}, {"ixHE_SetSubjName", "acName2", false, false}},
       {{"acCountry", "tHE_SetState", "acCode", false}, {"acCurrency", "tHE_SetCurrency", "acCode", false}},
       Scaled(6000, rows, 20)});
  t.push_back({"tHE_SetItem",
               {Text("acIdent", 16, true), Text("acName", 80), Text("acUM", 16), Text("acClassif", 16),
                Dec("anVAT", 5, 2), Dec("anSalePrice", 19, 4), Dec("anWeight", 12, 3), Binary("abPicture"),
                Memo("acDescr"), Date("adTimeChg")},
               {{"pkHE_SetItem", "acIdent", true, true}, {"ixHE_SetItemClassif", "acClassif", false, false}},
               {{"acUM", "tHE_SetUM", "acCode", false}, {"acClassif", "tHE_SetItemClassif", "acCode", false}},
               Scaled(6000, rows, 20)});
  t.push_back(
      {"tHE_SetItemPrice",
       {Text("acIdent", 16, true), Text("acPriceType", 16, true), Dec("anPrice", 19, 4), Date("adValidFrom")},
       {{"pkHE_SetItemPrice", "acIdent,acPriceType", true, true}},
       {{"acIdent", "tHE_SetItem", "acIdent", true}, {"acPriceType", "tHE_SetPriceType", "acCode", false}},
       Scaled(12000, rows, 20)});
  t.push_back({"tHE_Move",
               {Fixed("acKey", 13, true), Text("acDocType", 16), Date("adDate"), Date("adDateValid"),
                Text("acReceiver", 30), Text("acIssuer", 30), Text("acWarehouse", 16), Dec("anValue", 19, 2),
                Text("acCurrency", 16), Memo("acNote"), Text("acUserIns", 30)},
               {{"pkHE_Move", "acKey", true, true}, {"ixHE_MoveDate", "adDate,acDocType", false, false}},
               {{"acDocType", "tPA_SetDocType", "acCode", false},
                {"acReceiver", "tHE_SetSubj", "acSubject", false},
                {"acWarehouse", "tHE_SetWarehouse", "acCode", false}},
               Scaled(25000, rows, 20)});
  t.push_back({"tHE_MoveItem",
               {Fixed("acKey", 13, true),
                Int("anNo", true),
                Text("acIdent", 16),
                Text("acName", 80),
                {"anQty", "decimal(19,6)", "number", "12", "3", false},
                Dec("anPrice", 19, 4),
                {"anRebate", "decimal(9,3)", "number", "7", "2", false},
                Dec("anVAT", 5, 2),
                Text("acNote", 255)},
               {{"pkHE_MoveItem", "acKey,anNo", true, true}, {"ixHE_MoveItemIdent", "acIdent", false, false}},
               {{"acKey", "tHE_Move", "acKey", true}, {"acIdent", "tHE_SetItem", "acIdent", false}},
               Scaled(114000, rows, 40)});
  t.push_back(
      {"tHE_Stock",
       {Int("anId", true), Text("acWarehouse", 16), Text("acIdent", 16), Date("adDate"), Dec("anQty", 19, 6),
        Dec("anValue", 19, 2)},
       {{"pkHE_Stock", "anId", true, true}},
       {{"acWarehouse", "tHE_SetWarehouse", "acCode", false}, {"acIdent", "tHE_SetItem", "acIdent", false}},
       Scaled(30000, rows, 20)});
  // Documents filed under a partner: a table without a refused row whose parent has one.
  t.push_back({"tHE_Document",
               {Int("anId", true), Text("acTitle", 120), Memo("acText"), Binary("abFile"), Date("adDate"),
                Text("acSubject", 30)},
               {{"pkHE_Document", "anId", true, true}},
               {{"acSubject", "tHE_SetSubj", "acSubject", false}},
               8});
  t.push_back({"tHE_Calendar",
               {Date("adDate"), Text("acName", 60), Fixed("acHoliday", 1)},
               {{"ixHE_CalendarDate", "adDate", false, false}},
               {},
               Scaled(3000, rows, 10)});
  t.push_back({"tRX_User",
               {Text("acUserID", 30, true), Text("acName", 60), Text("acWorker", 16)},
               {{"pkRX_User", "acUserID", true, true}},
               {{"acWorker", "tHE_SetEmployee", "acWorker", false}},
               6});
  t.push_back({"tRX_SysNo", {Int("anNo", true)}, {{"pkRX_SysNo", "anNo", true, true}}, {}, 0});
  t.push_back({"tRX_SQLiStep",
               {Text("acKey", 7, true),
                {"anNo", "smallint", "number", "5", "0", true},
                Fixed("acView", 1),
                Fixed("acSetOf", 1),
                Text("acDescr", 255),
                Memo("acSQLExp"),
                Memo("acSQLExport2")},
               {{"pkRX_SQLiStep", "acKey,anNo", true, true}},
               {},
               4});
  return t;
}

}  // namespace kestrel::sample
