#include "check/CheckSpace.h"

#include <cmath>

#include "base/TextUtil.h"
#include "shell/Context.h"

namespace kestrel {

namespace {

constexpr int64_t kMegabyte = 1024 * 1024;

std::vector<Row> Rows(Context& ctx, const std::string& sql, const std::vector<Variant>& params = {}) {
  std::vector<Row> rows;
  auto statement = ctx.orasORA.Conn().Prepare(sql);
  auto result = statement->Query(params);
  Row row;
  while (result->Next(row)) rows.push_back(row);
  return rows;
}

}  // namespace

SpaceFacts ReadOracleFacts(Context& ctx) {
  SpaceFacts facts;
  if (!ctx.orasORA.Connected()) {
    facts.note = "Oracle not reached: character set taken as AL32UTF8, free space unknown";
    facts.namesNote = "Oracle not reached: names over 30 bytes are named as warnings (a server before 12.2 "
                      "refuses them with ORA-00972)";
    return facts;
  }
  facts.oracleReached = true;
  try {
    for (const Row& r : Rows(ctx,
                             "select PARAMETER, VALUE from NLS_DATABASE_PARAMETERS where PARAMETER in "
                             "('NLS_CHARACTERSET', 'NLS_NCHAR_CHARACTERSET')"))
      (r.at(0).AsString() == "NLS_CHARACTERSET" ? facts.charset : facts.ncharset) = r.at(1).AsString();
  } catch (const std::exception& e) {
    facts.note = std::string("Oracle's character set could not be read: ") + e.what();
  }
  // Names beyond 30 bytes are refused before 12.2 and taken from it on.
  const std::string unknownNames =
      "names over 30 bytes are named as warnings: a server whose COMPATIBLE is below 12.2 refuses them "
      "with ORA-00972";
  try {
    const std::vector<Row> found = Rows(ctx, "select value from v$parameter where name = 'compatible'");
    if (!found.empty() && !found[0].at(0).IsNull()) facts.compatible = found[0].at(0).AsString();
    if (!facts.compatible) facts.namesNote = "Oracle's COMPATIBLE setting was not found: " + unknownNames;
  } catch (const std::exception& e) {
    facts.namesNote = std::string("Oracle's COMPATIBLE setting could not be read (") + e.what() + "): " + unknownNames;
  }
  // The owner's default tablespace when the owner exists, else the one the Create step gives it.
  try {
    // The owner's name is a setting: it travels as a bind value, never inside the text.
    const std::vector<Row> owner = Rows(
        ctx, "select DEFAULT_TABLESPACE from DBA_USERS where USERNAME = " + ctx.orasORA.Conn().ParamMarker(0),
        {Variant(UpperAscii(Trim(ctx.form.eORADatabaseName.Text())))});
    if (!owner.empty()) facts.tablespace = owner[0].at(0).AsString();
  } catch (const std::exception&) {
    // Not allowed to read DBA_USERS: the owner is taken as not there yet.
  }
  if (facts.tablespace.empty()) facts.tablespace = Trim(ctx.form.eORATablespace.Text());
  if (facts.tablespace.empty()) facts.tablespace = "USERS";
  try {
    int64_t free = 0;
    for (const Row& r : Rows(ctx, ctx.orasqTablespace.SQL()))
      if (SameTextAscii(r.at(0).AsString(), facts.tablespace))
        free = static_cast<int64_t>(std::llround(r.at(1).AsFloat() * kMegabyte));
    facts.freeBytes = free;
  } catch (const std::exception& e) {
    if (facts.note.empty()) facts.note = std::string("Oracle's free space could not be read: ") + e.what();
  }
  return facts;
}

int64_t EstimatedBytes(const CheckResult& result) {
  // An 8 KB block keeps about 100 bytes for itself and leaves 10 percent free for updates.
  constexpr double kRowOverhead = 8192.0 / (8192.0 - 100.0 - 819.0);
  int64_t rows = 0, lobs = 0;
  for (const TableResult& t : result.tables) {
    rows += t.rowBytes;
    lobs += t.lobBytes;
  }
  return static_cast<int64_t>(std::ceil(static_cast<double>(rows) * kRowOverhead)) + lobs;
}

}  // namespace kestrel
