#include "tables/CopyWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/TextUtil.h"
#include "shell/Context.h"
#include "shell/RefusedRow.h"
#include "tables/ContentVerify.h"
#include "tables/CopyConnections.h"
#include "tables/CopyPlan.h"
#include "tables/CopyRules.h"
#include "tables/CopyTable.h"
#include "tables/TableResume.h"

namespace kestrel {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kIndexSnapshot = "MigrateTableIndexes.vtd";
// How often the window's thread shows progress and pumps messages while the workers copy.
constexpr std::chrono::milliseconds kPumpInterval{100};

// Oracle's answers for a session that is gone: killed, not logged on, end of file on the
// channel, not connected, connection lost.
bool SessionGone(const DatabaseError& e) {
  const int code = e.NativeCode();
  return code == 28 || code == 1012 || code == 3113 || code == 3114 || code == 3135;
}

// A worker's session is gone. Not a std::exception: no table or row handler may absorb it.
struct SessionLost {
  std::string message;
};

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// What the parts of one table add up to.
void Merge(TableAccount& into, const TableAccount& part) {
  into.generated = into.generated || part.generated;
  into.rowsRead += part.rowsRead;
  if (part.sourceRows) into.sourceRows = into.sourceRows.value_or(0) + *part.sourceRows;
  if (into.firstRefusal.empty()) into.firstRefusal = part.firstRefusal;
  into.rowsRefused += part.rowsRefused;
  if (into.unsettledError.empty()) into.unsettledError = part.unsettledError;
  into.rowsUnsettled += part.rowsUnsettled;
  if (into.rowKey.empty()) into.rowKey = part.rowKey;
  into.valuesClamped += part.valuesClamped;
  if (into.sourceOnlyColumns.empty()) into.sourceOnlyColumns = part.sourceOnlyColumns;
  if (into.targetOnlyColumns.empty()) into.targetOnlyColumns = part.targetOnlyColumns;
  if (into.tableError.empty()) into.tableError = part.tableError;
}

struct TableState {
  const PlannedTable* plan = nullptr;
  TableAccount account;  // the parts merged
  // The parts' content checks merged; none once a part ended without one.
  std::optional<ContentCheck> content;
  bool contentOfEveryPart = true;
  size_t partsLeft = 0;
  enum class Delete { Pending, Running, Done } deleted = Delete::Pending;
  long long rows = 0;  // the row counters of its parts
  bool started = false;
  bool published = false;
  SteadyClock::time_point start{};
  int underWay = 0;
};

struct WorkItem {
  size_t table;
  int part;  // -1: the whole table
};

struct FinishedTable {
  TableAccount account;
  long long rows;
  double seconds;
};

// What the workers share with the window's thread; everything but rowsDone under `mutex`.
struct Shared {
  explicit Shared(Context& c) : ctx(c) {}
  Context& ctx;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TableState> tables;
  std::deque<WorkItem> queue;
  std::vector<FinishedTable> finished;
  int running = 0;
  std::atomic<long long> rowsDone{0};

  // The next item, or none once the queue is empty or a stop was asked for.
  std::optional<WorkItem> Next() {
    std::lock_guard lock(mutex);
    if (queue.empty() || ctx.stop.Requested()) return std::nullopt;
    WorkItem item = queue.front();
    queue.pop_front();
    TableState& t = tables[item.table];
    if (!t.started) {
      t.started = true;
      t.start = SteadyClock::now();
    }
    ++t.underWay;
    return item;
  }

  // The table's account goes into the run's account, its line to the console.
  void PublishLocked(TableState& t, const TableAccount& account, long long rows, double seconds) {
    t.published = true;
    ctx.account.BeginTable(account.name) = account;
    ctx.account.EndTable();
    finished.push_back({account, rows, seconds});
    changed.notify_all();
  }
};

class Worker : public CopyOutlet {
 public:
  Worker(Shared& shared, const RowKeys& keys) : shared_(shared), ctx_(shared.ctx), keys_(keys) {}
  ~Worker() override {
    if (thread_.joinable()) thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // On the window's thread: both connections opened as the window's own are. Throws.
  void Open() {
    OpenLikeWindow(ctx_, sql_);
    BindEvents();
    OpenLikeWindow(ctx_, ora_, script_, ctx_.form.eORADatabaseName.Text());
    target_.BatchRows = ctx_.orasqQuery.BatchRows;
    target_.BatchBytes = ctx_.orasqQuery.BatchBytes;
  }

  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  void Log(const std::function<void(RunLog& log, bool& scriptOK)>& write) override {
    std::lock_guard lock(shared_.mutex);
    write(ctx_.FLog, ctx_.FScriptOK);
  }
  void TableRows(int) override { shownRows_ = 0; }
  void RowProgress(int rows) override {
    shared_.rowsDone += rows - shownRows_;
    shownRows_ = rows;
  }
  // Only the window's thread pumps; a worker meets a stop here.
  void Pump() override { ctx_.stop.Check(); }

 private:
  void BindEvents() {
    script_.BeforeExecute = [this](const std::string&, bool&) {
      ctx_.stop.Check();
      std::lock_guard lock(shared_.mutex);
      ctx_.orasScriptBeforeExecute();
    };
    script_.OnError = [this](const DatabaseError& e, const std::string& statement, ErrorAction& action) {
      if (SessionGone(e)) throw SessionLost{e.what()};
      std::lock_guard lock(shared_.mutex);
      ctx_.orasScriptError(e, statement, action);
    };
    target_.OnPostError = [this](DataSet& ds, const DatabaseError& e, DataAction& action) {
      action = DataAction::Abort;
      if (lost_) return;  // rows kept back on a session that is gone: the table is stopped already
      if (SessionGone(e)) throw SessionLost{e.what()};
      std::string row;
      if (current_ != nullptr)
        row = RefusedRowLine(current_->rowKey, [&ds](const std::string& column) {
          return static_cast<OraQuery&>(ds).PostErrorValue(column);
        });
      {
        std::lock_guard lock(shared_.mutex);
        ctx_.FScriptOK = false;
        ctx_.FLog.ErrorEntry(QueryText(), e.what(), row);
      }
      if (current_ != nullptr) current_->Refuse(e.what());
    };
    target_.OnArrayError = [this](DataSet&, const DatabaseError& e, size_t rows) {
      if (lost_) return;
      if (SessionGone(e)) throw SessionLost{e.what()};
      {
        std::lock_guard lock(shared_.mutex);
        ctx_.FScriptOK = false;
        ctx_.FLog.ErrorEntry(QueryText(), e.what());
      }
      if (current_ != nullptr) current_->Unsettle(static_cast<int64_t>(rows), e.what());
    };
    source_.AfterScroll = [this] { ctx_.stop.Check(); };
  }

  // The target's query text as one line whose own lines each end with a line break.
  std::string QueryText() const {
    std::string text;
    for (const std::string& line : SplitLines(target_.SQL())) text += line + "\r\n";
    return text;
  }

  void Run() {
    KeepOneBlank keepOneBlank(source_);
    ArrayPostingOn arrays(target_);
    while (std::optional<WorkItem> item = shared_.Next()) {
      if (!Copy(*item)) break;
    }
    std::lock_guard lock(shared_.mutex);
    --shared_.running;
    shared_.changed.notify_all();
  }

  // Whether this worker runs the delete of a table in parts; waits while another one runs it.
  bool ClaimDelete(TableState& t) {
    std::unique_lock lock(shared_.mutex);
    if (t.deleted == TableState::Delete::Pending) {
      t.deleted = TableState::Delete::Running;
      return true;
    }
    shared_.changed.wait(lock, [&] { return t.deleted == TableState::Delete::Done; });
    return false;
  }

  void DeleteDone(TableState& t) {
    std::lock_guard lock(shared_.mutex);
    t.deleted = TableState::Delete::Done;
    shared_.changed.notify_all();
  }

  // One table or one part of a table. Returns false when this worker can go on no longer.
  bool Copy(const WorkItem& item) {
    TableState& t = shared_.tables[item.table];
    const PlannedTable& plan = *t.plan;
    const CopyRange* range = item.part >= 0 ? &plan.parts[static_cast<size_t>(item.part)] : nullptr;
    CopySession s{ora_, script_, target_, sql_, source_, ctx_.stop};
    TableAccount account;
    account.name = plan.name;
    current_ = &account;
    const auto started = SteadyClock::now();
    int rows = 0;
    shownRows_ = 0;
    std::optional<std::string> gone;
    std::optional<int> stopped;
    std::optional<ContentCheck> content;
    bool deleting = range != nullptr && ClaimDelete(t);
    try {
      if (deleting) {
        ora_.StartTransaction();
        script_.SetText(CopyDeleteStatement(plan.name));
        script_.Execute();
        ora_.Commit();
        deleting = false;
        DeleteDone(t);
      }
      const TableEnd end = CopyTablePart(s, *this, plan.name, range, range == nullptr, rows, account, keys_,
                                         ctx_.config.verifyContent ? &content : nullptr);
      if (end.stop) stopped = end.stop->signal;
      if (end.commitError) {
        lost_ = true;  // logged as the table's error already; the session is no use
        stopped.reset();
      }
      source_.Close();
      target_.Close();
      if (range == nullptr)
        // A stopped table's committed rows are counted too, as on one session.
        CheckCopiedTable(s, *this, keys_, content ? &*content : nullptr, end.targetOpened && !lost_,
                         !lost_ && !stopped, account);
    } catch (const SessionLost& e) {
      gone = e.message;
    } catch (const RunStopped& e) {
      stopped = e.signal;
    } catch (const std::exception& e) {
      // Past the table handler: the count failed, so the session is no use.
      gone = e.what();
    }
    if (deleting) DeleteDone(t);
    if (gone) {
      lost_ = true;
      if (account.tableError.empty()) account.tableError = *gone;
      Log([&](RunLog& log, bool&) {
        log.LogLine(*gone);
        log.CountFailure(*gone);
      });
    }
    if (stopped) {
      // What was posted stays, as with one session.
      try {
        ora_.FlushPending();
        if (ora_.InTransaction()) ora_.Commit();
      } catch (const std::exception&) {
      }
      if (account.tableError.empty()) account.tableError = "Stopped by signal " + SignalName(*stopped);
    }
    try {
      source_.Close();
      target_.Close();
    } catch (...) {
    }
    current_ = nullptr;
    // tRX_SysNo shows its numbers as progress while its row counter stays 0.
    if (rows > shownRows_) shared_.rowsDone += rows - shownRows_;
    account.seconds = SecondsSince(started);
    return Finish(t, item, account, content, rows, s, !gone && !stopped && !lost_);
  }

  // The account of a whole table is published; a part's is merged with its content check, and
  // the last part checks the table's count and content (when its session can) and publishes it.
  // Returns whether this worker can go on: `sessionUsable` and no stop met in the checks.
  bool Finish(TableState& t, const WorkItem& item, const TableAccount& account,
              std::optional<ContentCheck>& content, int rows, CopySession& s, bool sessionUsable) {
    std::unique_lock lock(shared_.mutex);
    --t.underWay;
    if (item.part < 0) {
      shared_.PublishLocked(t, account, rows, account.seconds);
      return sessionUsable;
    }
    Merge(t.account, account);
    if (!content) {
      t.contentOfEveryPart = false;
    } else if (!t.content) {
      t.content = std::move(content);
    } else {
      t.content->Merge(*content);
    }
    t.rows += rows;
    if (--t.partsLeft > 0) return sessionUsable;
    lock.unlock();
    // Every part is committed by now; the table's account and check are this worker's alone.
    bool goOn = sessionUsable;
    try {
      CheckCopiedTable(s, *this, keys_, t.content ? &*t.content : nullptr,
                       sessionUsable && t.account.tableError.empty(), sessionUsable && t.contentOfEveryPart,
                       t.account);
    } catch (const RunStopped& e) {
      if (t.account.tableError.empty()) t.account.tableError = "Stopped by signal " + SignalName(e.signal);
      goOn = false;
    }
    lock.lock();
    t.account.seconds = SecondsSince(t.start);
    shared_.PublishLocked(t, t.account, t.rows, t.account.seconds);
    return goOn;
  }

  Shared& shared_;
  Context& ctx_;
  const RowKeys& keys_;
  MSConnection sql_;
  MSQuery source_{sql_};
  OraSession ora_;
  OraScript script_{ora_};
  OraQuery target_{ora_};
  std::thread thread_;
  TableAccount* current_ = nullptr;  // refused rows count here
  int shownRows_ = 0;
  bool lost_ = false;
};

// "tBig, tSmall": the tables under way, largest first.
std::string UnderWay(const Shared& shared) {
  std::string out;
  for (const TableState& t : shared.tables)
    if (t.underWay > 0) out += (out.empty() ? "" : ", ") + t.plan->name;
  return out;
}

}  // namespace

bool CopyOverSessions(Context& ctx, const std::vector<std::string>& tables, const RowKeys& keys) {
  if (tables.empty() || !ctx.mscSQL.Connected() || !ctx.orasORA.Connected()) return false;
  const int sessions = ctx.config.copySessions;
  const std::vector<PlannedTable> plan =
      PlanCopy(ctx.mscSQL, tables, ctx.ExeDir + kIndexSnapshot, sessions, ctx.config.copyPartMinRows);

  Shared shared(ctx);
  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < sessions; ++i) {
    auto worker = std::make_unique<Worker>(shared, keys);
    try {
      worker->Open();
      workers.push_back(std::move(worker));
    } catch (const std::exception& e) {
      ctx.FLog.LogLine(e.what());
      ctx.FLog.CountFailure(e.what());
    }
  }
  if (workers.empty()) return false;

  long long allRows = 0;
  shared.tables.resize(plan.size());
  for (size_t i = 0; i < plan.size(); ++i) {
    TableState& t = shared.tables[i];
    t.plan = &plan[i];
    t.account.name = plan[i].name;
    t.partsLeft = plan[i].parts.size();
    allRows += plan[i].rows;
    if (plan[i].parts.empty()) {
      shared.queue.push_back({i, -1});
    } else {
      for (size_t p = 0; p < plan[i].parts.size(); ++p) shared.queue.push_back({i, static_cast<int>(p)});
    }
  }

  // One table's bar means nothing while several run: `pb` counts rows of all tables instead.
  ctx.sb.DetailVisible = false;
  const long long scale = std::max(1LL, allRows / 1000000000 + 1);
  ctx.sb.pb.Reset(0, static_cast<int>(allRows / scale));
  shared.running = static_cast<int>(workers.size());
  for (auto& w : workers) w->Start();

  std::optional<int> stopSignal;
  while (true) {
    std::unique_lock lock(shared.mutex);
    shared.changed.wait_for(lock, kPumpInterval);
    const long long done = shared.rowsDone;
    ctx.sb.PanelObject = UnderWay(shared);
    ctx.sb.PanelCount = std::to_string(done);
    ctx.sb.pb.Position = static_cast<int>(std::min(done, allRows) / scale);
    for (const FinishedTable& f : shared.finished) {
      // The progress file is written on this thread only.
      RecordCopy(ctx, f.account);
      if (ctx.OnTableCopied) ctx.OnTableCopied(f.account.name, f.account.rowsRead, f.seconds);
    }
    shared.finished.clear();
    if (!stopSignal) {
      try {
        ctx.ui.Repaint(UiPart::StatusBar);
        ctx.ui.PumpMessages();
      } catch (const RunStopped& stopped) {
        stopSignal = stopped.signal;  // the workers see it at their next row
      }
    }
    if (shared.running == 0) break;
  }
  for (auto& w : workers) w->Join();
  workers.clear();  // their connections close here, on the window's thread
  ctx.sb.DetailVisible = true;

  if (!stopSignal && ctx.stop.Requested()) stopSignal = ctx.stop.Signal();
  // Tables begun but not ended (their other parts never ran), and, unless stopped, tables no
  // worker was left to copy.
  for (TableState& t : shared.tables) {
    if (t.published || (!t.started && stopSignal)) continue;
    const std::string message = stopSignal ? "Stopped by signal " + SignalName(*stopSignal)
                                           : "Table " + t.plan->name + " not copied: no copy session is left";
    if (!stopSignal) {
      ctx.FLog.LogLine(message);
      ctx.FLog.CountFailure(message);
    }
    if (t.account.tableError.empty()) t.account.tableError = message;
    t.account.seconds = t.started ? SecondsSince(t.start) : 0;
    shared.PublishLocked(t, t.account, t.rows, t.account.seconds);
  }
  if (stopSignal) throw RunStopped{*stopSignal};
  return true;
}

}  // namespace kestrel
