#include "db/oci/OciStatement.h"

#include "db/oci/OciBinds.h"
#include "db/oci/OciErrors.h"
#include "db/oci/OciResultSet.h"

namespace kestrel::oci {

namespace {
// Rows sent to the server in one round trip by a query's cursor.
constexpr ub4 kPrefetchRows = 500;
// Rows, and bytes of bind buffers, of one array execute: bound the memory of a long batch.
constexpr size_t kBatchChunkRows = 4096;
constexpr size_t kBatchChunkBytes = 16 << 20;

bool IsDml(ub2 type) {
  return type == OCI_STMT_INSERT || type == OCI_STMT_UPDATE || type == OCI_STMT_DELETE ||
         type == OCI_STMT_MERGE;
}
}  // namespace

OciStmtHolder::OciStmtHolder(std::shared_ptr<OciSessionCore> c, const std::string& sql) : core(std::move(c)) {
  const sword status = core->Api().OCIStmtPrepare2(
      core->Svc(), &stmt, core->Err(), reinterpret_cast<const OraText*>(sql.data()),
      static_cast<ub4>(sql.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT);
  if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO) {
    DatabaseError error = ReadError(core->Api(), core->Err(), OCI_HTYPE_ERROR, "OCIStmtPrepare2");
    if (stmt) core->Api().OCIStmtRelease(stmt, core->Err(), nullptr, 0, OCI_DEFAULT);
    throw error;
  }
}

OciStmtHolder::~OciStmtHolder() {
  if (stmt) core->Api().OCIStmtRelease(stmt, core->Err(), nullptr, 0, OCI_DEFAULT);
}

OciStatement::OciStatement(std::shared_ptr<OciSessionCore> core, const std::string& sql)
    : holder_(std::make_shared<OciStmtHolder>(std::move(core), sql)) {
  const OciSessionCore& c = *holder_->core;
  c.Check(c.Api().OCIAttrGet(holder_->stmt, OCI_HTYPE_STMT, &type_, nullptr, OCI_ATTR_STMT_TYPE, c.Err()),
          "OCIAttrGet(OCI_ATTR_STMT_TYPE)");
}

ub4 OciStatement::CommitMode() const {
  return holder_->core->autoCommit ? OCI_COMMIT_ON_SUCCESS : OCI_DEFAULT;
}

void OciStatement::Run(ub4 iters, ub4 mode) {
  const OciSessionCore& c = *holder_->core;
  if (!(mode & OCI_COMMIT_ON_SUCCESS)) c.uncommitted = true;
  sword status = c.Api().OCIStmtExecute(c.Svc(), holder_->stmt, c.Err(), iters, 0, nullptr, nullptr, mode);
  if (status == OCI_SUCCESS_WITH_INFO &&
      FirstErrorCode(c.Api(), c.Err()) == ORA_SUCCESS_WITH_COMPILATION_ERROR)
    throw ReadError(c.Api(), c.Err(), OCI_HTYPE_ERROR, "OCIStmtExecute");
  c.Check(status, "OCIStmtExecute");
}

void OciStatement::SetParamTypes(const std::vector<ColumnInfo>& columns) {
  forms_.clear();
  for (const ColumnInfo& c : columns) forms_.push_back(BindFormFor(c));
}

size_t OciStatement::ChunkRows(const std::vector<Row>& rows, size_t first) const {
  // Without target types, long values travel as temporary LOBs: the slots stay small.
  if (forms_.empty()) return std::min(kBatchChunkRows, rows.size() - first);
  size_t fixed = 0;
  std::vector<size_t> longParams;
  for (size_t p = 0; p < forms_.size(); ++p) {
    if (forms_[p] && forms_[p]->longData)
      longParams.push_back(p);
    else
      fixed += forms_[p] ? static_cast<size_t>(forms_[p]->width) : kMaxInlineText;
  }
  // Every row takes the slot of the longest value of its parameter in the chunk.
  std::vector<size_t> longest(longParams.size(), 1);
  size_t n = 0;
  while (first + n < rows.size() && n < kBatchChunkRows) {
    const Row& row = rows[first + n];
    size_t stride = fixed;
    bool alone = false;
    std::vector<size_t> widths = longest;
    for (size_t k = 0; k < longParams.size(); ++k) {
      const size_t p = longParams[k];
      if (p >= row.size() || row[p].IsNull()) continue;
      const Variant& v = row[p];
      const size_t length = v.kind() == Variant::Kind::Text    ? v.text().size()
                            : v.kind() == Variant::Kind::Bytes ? v.bytes().data.size()
                                                               : v.AsString().size();
      alone = alone || length > kMaxArrayLongValue;
      widths[k] = std::max(widths[k], length);
    }
    if (alone) return n == 0 ? 1 : n;
    for (size_t w : widths) stride += w;
    if (n > 0 && (n + 1) * stride > kBatchChunkBytes) break;
    longest = std::move(widths);
    ++n;
  }
  return n;
}

void OciStatement::SetFetchRows(int rows) { fetchRows_ = rows > 0 ? static_cast<ub4>(rows) : 0; }

std::unique_ptr<ResultSet> OciStatement::Query(const std::vector<Variant>& params) {
  const OciSessionCore& c = *holder_->core;
  OciBindSet binds(c, &params, 1);
  if (!binds.RowErrors().empty()) throw binds.RowErrors().front().second;
  binds.BindTo(holder_->stmt, holder_->binds);
  const bool select = type_ == OCI_STMT_SELECT;
  if (select) {
    ub4 prefetch = fetchRows_ > 0 ? fetchRows_ : kPrefetchRows;
    c.Check(c.Api().OCIAttrSet(holder_->stmt, OCI_HTYPE_STMT, &prefetch, sizeof prefetch,
                               OCI_ATTR_PREFETCH_ROWS, c.Err()),
            "OCIAttrSet(OCI_ATTR_PREFETCH_ROWS)");
  }
  // A query commits nothing; anything else that runs here follows autocommit.
  Run(select ? 0 : 1, select ? OCI_DEFAULT : CommitMode());
  return std::make_unique<OciResultSet>(holder_, select);
}

int64_t OciStatement::Execute(const std::vector<Variant>& params) {
  const OciSessionCore& c = *holder_->core;
  OciBindSet binds(c, &params, 1, Forms());
  if (!binds.RowErrors().empty()) throw binds.RowErrors().front().second;
  binds.BindTo(holder_->stmt, holder_->binds);
  Run(type_ == OCI_STMT_SELECT ? 0 : 1, CommitMode());
  if (!IsDml(type_)) return -1;
  ub4 count = 0;
  c.Check(c.Api().OCIAttrGet(holder_->stmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, c.Err()),
          "OCIAttrGet(OCI_ATTR_ROW_COUNT)");
  return count;
}

std::vector<std::optional<DatabaseError>> OciStatement::ExecuteBatch(const std::vector<Row>& rows) {
  const OciSessionCore& c = *holder_->core;
  const OciApi& api = c.Api();
  std::vector<std::optional<DatabaseError>> results(rows.size());
  if (rows.empty()) return results;
  // Batch errors are for DML; another statement run in an array stops at its first error.
  const ub4 mode = (IsDml(type_) ? OCI_BATCH_ERRORS : OCI_DEFAULT) | CommitMode();
  OciHandle rowError = AllocHandle(api, c.Env(), OCI_HTYPE_ERROR);
  for (size_t first = 0, count = 0; first < rows.size(); first += count) {
    count = ChunkRows(rows, first);
    OciBindSet binds(c, rows.data() + first, count, Forms());
    for (const auto& [row, error] : binds.RowErrors()) results[first + row] = error;
    if (binds.Rows() == 0) continue;
    const std::vector<size_t>& included = binds.Included();
    binds.BindTo(holder_->stmt, holder_->binds);
    const sword status = api.OCIStmtExecute(c.Svc(), holder_->stmt, c.Err(), static_cast<ub4>(binds.Rows()),
                                            0, nullptr, nullptr, mode);
    if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO) {
      DatabaseError error = status == OCI_ERROR
                                ? ReadError(api, c.Err(), OCI_HTYPE_ERROR, "OCIStmtExecute")
                                : DatabaseError("OCIStmtExecute returned status " + std::to_string(status));
      for (size_t r : included) results[first + r] = error;
      continue;
    }
    if (!(mode & OCI_BATCH_ERRORS)) continue;
    // Oracle keeps the count of refused rows on the statement and each row's error on the error
    // handle of the execute.
    ub4 errors = 0;
    c.Check(api.OCIAttrGet(holder_->stmt, OCI_HTYPE_STMT, &errors, nullptr, OCI_ATTR_NUM_DML_ERRORS, c.Err()),
            "OCIAttrGet(OCI_ATTR_NUM_DML_ERRORS)");
    for (ub4 i = 0; i < errors; ++i) {
      void* handle = rowError.Get();
      c.Check(api.OCIParamGet(c.Err(), OCI_HTYPE_ERROR, c.Err(), &handle, i), "OCIParamGet(error)");
      ub4 offset = 0;
      c.Check(api.OCIAttrGet(handle, OCI_HTYPE_ERROR, &offset, nullptr, OCI_ATTR_DML_ROW_OFFSET, c.Err()),
              "OCIAttrGet(OCI_ATTR_DML_ROW_OFFSET)");
      if (offset < included.size())
        results[first + included[offset]] = ReadError(api, handle, OCI_HTYPE_ERROR, "OCIStmtExecute");
    }
  }
  return results;
}

}  // namespace kestrel::oci
