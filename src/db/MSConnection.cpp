#include "db/MSConnection.h"

#include <algorithm>
#include <stdexcept>

#include "base/TextUtil.h"
#include "db/SqlText.h"

namespace kestrel {

namespace {
constexpr const char* kClosedMessage = "Operation is not allowed when the connection is closed";
const Variant kNullValue;
}  // namespace

MSConnection::~MSConnection() {
  NotifyClose();
  conn_.reset();
}

void MSConnection::Open() {
  if (conn_) return;
  if (!driver_) throw std::runtime_error("No SQL Server driver is set for the connection");
  ConnectParams params;
  params.server = Server;
  params.database = Database;
  params.username = Username;
  params.password = Password;
  params.loginTimeoutSeconds = ConnectionTimeout;
  if (RunLogOn)
    conn_ = RunLogOn(Server, [driver = driver_, params] { return driver->Connect(params); });
  else
    conn_ = driver_->Connect(params);
  if (AfterConnect) AfterConnect();
}

void MSConnection::Close() {
  if (!conn_) return;
  NotifyClose();
  conn_.reset();
  if (AfterDisconnect) AfterDisconnect();
}

Connection& MSConnection::Conn() {
  if (!conn_) throw std::runtime_error(kClosedMessage);
  return *conn_;
}

std::unique_ptr<MSQuery> MSConnection::CreateQuery() {
  return std::make_unique<MSQuery>(*this);
}

void MSConnection::AddCloseListener(const void* key, std::function<void()> onClose) {
  closeListeners_.emplace_back(key, std::move(onClose));
}

void MSConnection::RemoveCloseListener(const void* key) {
  std::erase_if(closeListeners_, [key](const auto& l) { return l.first == key; });
}

void MSConnection::NotifyClose() {
  auto listeners = closeListeners_;
  for (auto& l : listeners) l.second();
}

struct MSQuery::Impl {
  explicit Impl(MSConnection& c, std::string s) : connection(c), sql(std::move(s)) {}
  MSConnection& connection;
  std::string sql;
  std::vector<Variant> params;
  bool active = false;
  std::unique_ptr<Statement> statement;
  std::unique_ptr<ResultSet> result;
  std::vector<ColumnInfo> columns;
  std::vector<bool> trim;  // per column: a String to trim
  Row row;
  bool eof = true;
  int recNo = 0;
  int count = -1;  // known row count, -1 until known

  void Fetch(bool trimVarChar, bool keepOneBlank) {
    if (!result || !result->Next(row)) {
      result.reset();
      statement.reset();
      row.clear();
      eof = true;
      if (count < 0) count = recNo;
      return;
    }
    ++recNo;
    if (trimVarChar)
      for (size_t i = 0; i < row.size() && i < trim.size(); ++i)
        if (trim[i] && row[i].kind() == Variant::Kind::Text) {
          std::string trimmed = TrimRightBlanks(row[i].text());
          if (trimmed.empty() && keepOneBlank && !row[i].text().empty()) trimmed = " ";
          row[i] = Variant(std::move(trimmed));
        }
  }
};

MSQuery::MSQuery(MSConnection& connection, std::string sql)
    : impl_(std::make_unique<Impl>(connection, std::move(sql))) {
  connection.AddCloseListener(this, [this] { Close(); });
}

MSQuery::~MSQuery() {
  impl_->connection.RemoveCloseListener(this);
}

void MSQuery::SetSQL(const std::string& text) {
  Close();
  impl_->sql = text;
  impl_->params.clear();
}

void MSQuery::SetParams(std::vector<Variant> params) {
  Close();
  impl_->params = std::move(params);
}

const std::string& MSQuery::SQL() const {
  return impl_->sql;
}

void MSQuery::Open() {
  Impl& d = *impl_;
  if (d.active) return;
  try {
    d.statement = d.connection.Conn().Prepare(d.sql);
    d.result = d.statement->Query(d.params);
    d.columns = d.result->Columns();
    d.trim.assign(d.columns.size(), false);
    for (size_t i = 0; i < d.columns.size(); ++i) d.trim[i] = d.columns[i].type == FieldType::String;
    d.recNo = 0;
    d.count = -1;
    d.eof = false;
    d.Fetch(TrimVarChar, TrimKeepsOneBlank);
  } catch (...) {
    d.result.reset();
    d.statement.reset();
    throw;
  }
  d.active = true;
  SetFieldInfos(d.columns);
}

void MSQuery::Close() {
  Impl& d = *impl_;
  if (!d.active) return;
  d.result.reset();
  d.statement.reset();
  d.row.clear();
  d.active = false;
  d.eof = true;
  ClearFields();
}

DataSetState MSQuery::State() const {
  return impl_->active ? DataSetState::Browse : DataSetState::Inactive;
}

int MSQuery::RecordCount() {
  Impl& d = *impl_;
  if (!d.active) return 0;
  if (d.count < 0) {
    auto counter =
        d.connection.Conn().Prepare("select count(*) from (\r\n" + WithoutFinalOrderBy(d.sql) + "\r\n) q");
    auto rs = counter->Query(d.params);
    Row r;
    d.count = rs->Next(r) && !r.empty() ? static_cast<int>(r[0].AsInteger()) : 0;
  }
  return d.count;
}

bool MSQuery::Eof() const {
  return !impl_->active || impl_->eof;
}

void MSQuery::Next() {
  Impl& d = *impl_;
  if (!d.active || d.eof) return;
  d.Fetch(TrimVarChar, TrimKeepsOneBlank);
  if (AfterScroll) AfterScroll();
}

int MSQuery::RecNo() const {
  return impl_->active ? impl_->recNo : 0;
}

const Variant& MSQuery::CurrentValue(int index) const {
  const Impl& d = *impl_;
  size_t i = static_cast<size_t>(index);
  return i < d.row.size() ? d.row[i] : kNullValue;
}

void MSQuery::SetCurrentValue(int, const Variant&) {
  throw std::runtime_error("Cannot modify a read-only dataset");
}

const std::vector<ColumnInfo>& MSQuery::Columns() const {
  return impl_->columns;
}

}  // namespace kestrel
