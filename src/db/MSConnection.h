#pragma once
// mscSQL, mscMeta: SQL Server connections; msqQuery and the catalogue queries on them.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/DataSet.h"

namespace kestrel {

class MSConnection {
 public:
  explicit MSConnection(Driver* driver = nullptr) : driver_(driver) {}
  ~MSConnection();
  MSConnection(const MSConnection&) = delete;
  MSConnection& operator=(const MSConnection&) = delete;

  void SetDriver(Driver* driver) { driver_ = driver; }

  std::string Server;
  std::string Database;
  std::string Username;
  std::string Password;
  int ConnectionTimeout = 15;  // seconds

  // Throws DatabaseError with the server's message (e.g. "... Login failed for user ...").
  // Fires AfterConnect after a successful open.
  void Open();
  // Fires AfterDisconnect when it closed an open connection.
  void Close();
  bool Connected() const { return conn_ != nullptr; }

  std::function<void()> AfterConnect;
  std::function<void()> AfterDisconnect;
  // Runs the driver's log-on of Open (see LogOnRunner); unset, Open calls the driver in place.
  LogOnRunner RunLogOn;

  // Throws std::runtime_error "Operation is not allowed when the connection is closed" when closed.
  Connection& Conn();

  // A free-standing query bound to this connection; the caller owns it.
  std::unique_ptr<class MSQuery> CreateQuery();

  // Queries register here; `onClose` runs before the connection goes away (see OraSession).
  void AddCloseListener(const void* key, std::function<void()> onClose);
  void RemoveCloseListener(const void* key);

 private:
  void NotifyClose();
  std::vector<std::pair<const void*, std::function<void()>>> closeListeners_;
  Driver* driver_;
  std::unique_ptr<Connection> conn_;
};

// A read-only, forward-only query. Rows are streamed from the server (a table of millions of rows
// is never held in memory); RecordCount runs "select count(*)" over the query text when asked.
class MSQuery : public DataSet {
 public:
  explicit MSQuery(MSConnection& connection, std::string sql = {});
  ~MSQuery() override;

  void SetSQL(const std::string& text);  // closes an open query
  // Values of the text's parameter markers, in order; bound at each Open and by RecordCount.
  // SetSQL clears them; setting them closes an open query.
  void SetParams(std::vector<Variant> params);
  const std::string& SQL() const;
  // On: trailing blanks of variable-length character values (FieldType::String) are removed.
  bool TrimVarChar = true;
  // On, with TrimVarChar: a value made only of blanks keeps one blank instead of becoming ""
  // (which Oracle stores as NULL). Off by default; the row copy turns it on.
  bool TrimKeepsOneBlank = false;

  void Open() override;
  void Close() override;
  DataSetState State() const override;
  int RecordCount() override;
  bool Eof() const override;
  void Next() override;
  int RecNo() const override;
  const Variant& CurrentValue(int index) const override;
  void SetCurrentValue(int index, const Variant& v) override;  // throws: read-only

  // After Next has moved to the following row (or to the end).
  std::function<void()> AfterScroll;

  // The column definitions of the open result.
  const std::vector<ColumnInfo>& Columns() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrel
