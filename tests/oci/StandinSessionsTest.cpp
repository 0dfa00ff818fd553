// The stand-in's sessions, as Oracle documents them: each session has its own transaction, a
// rollback (or a session that is gone) takes back its own changes only, DDL commits the session's
// work first. Calls may come from several threads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "OciStandin.h"
#include "OciStandinBackend.h"

namespace kestrel {
namespace {

using ::testing::HasSubstr;

class StandinSessionsTest : public testing::Test {
 protected:
  void SetUp() override {
    backend.Setup("create table tS (anId NUMBER(9), acBy VARCHAR2(10))");
    a = backend.driver().Connect(backend.Params());
    b = backend.driver().Connect(backend.Params());
    a->SetAutoCommit(false);
    b->SetAutoCommit(false);
  }
  void TearDown() override {
    a.reset();
    b.reset();
    backend.Release();
  }
  void Insert(Connection& c, int id, const std::string& by) {
    c.Prepare("insert into tS (anId, acBy) values (:1, :2)")->Execute({Variant(int64_t{id}), Variant(by)});
  }
  std::vector<std::vector<std::string>> Rows() {
    return RowsAsText(backend.Rows("select anId, acBy from tS order by anId"));
  }

  OciStandinBackend backend;
  std::unique_ptr<Connection> a, b;
};

TEST_F(StandinSessionsTest, ARollbackTakesBackItsOwnSessionsChangesOnly) {
  backend.Setup("insert into tS values (1, 'setup')");
  Insert(*a, 2, "a");
  a->Execute("update tS set acBy = 'a' where anId = 1");
  Insert(*b, 3, "b");
  a->Execute("delete from tS where anId = 3");  // B's uncommitted row, seen by A
  b->Commit();
  a->Rollback();
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"1", "setup"}, {"3", "b"}}));
}

// The driver rolls back what is not committed before it ends a session; the server would commit it
// (StandinOracleRulesTest).
TEST_F(StandinSessionsTest, DdlCommitsTheSessionsWorkAndTheDriverRollsBackBeforeLogOff) {
  Insert(*a, 1, "a");
  a->Execute("create table tOther (anX NUMBER(9))");
  a->Rollback();
  Insert(*b, 2, "b");
  b.reset();  // the driver rolls back, then logs off
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"1", "a"}}));
}

TEST_F(StandinSessionsTest, ACutSessionLosesItsTransactionAndAnswersNotConnectedTheOtherGoesOn) {
  Insert(*a, 1, "a");
  Insert(*b, 2, "b");
  OciStandin_CutSession("INSERT INTO TS", 2);  // letter case ignored
  Insert(*b, 3, "b");                          // the first match
  try {
    Insert(*a, 4, "a");
    ADD_FAILURE() << "the cut session took the insert";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("ORA-03113"));
  }
  EXPECT_THROW(a->Commit(), DatabaseError);
  b->Commit();
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"2", "b"}, {"3", "b"}}));
}

TEST_F(StandinSessionsTest, SessionsOnSeveralThreadsEachCommitTheirOwnRows) {
  std::vector<std::unique_ptr<Connection>> sessions;
  for (int i = 0; i < 4; ++i) sessions.push_back(backend.driver().Connect(backend.Params()));
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      Connection& c = *sessions[static_cast<size_t>(i)];
      c.SetAutoCommit(false);
      auto insert = c.Prepare("insert into tS (anId, acBy) values (:1, :2)");
      std::vector<Row> rows;
      for (int k = 0; k < 200; ++k)
        rows.push_back({Variant(int64_t{i * 1000 + k}), Variant("t" + std::to_string(i))});
      insert->ExecuteBatch(rows);
      if (i % 2 == 0)
        c.Commit();
      else
        c.Rollback();
    });
  }
  for (std::thread& t : threads) t.join();
  sessions.clear();
  EXPECT_EQ(backend.Rows("select count(*) from tS")[0][0].AsInteger(), 400);
  EXPECT_EQ(backend.Rows("select count(*) from tS where acBy in ('t1', 't3')")[0][0].AsInteger(), 0);
}

// A database file outlives the program, as a server does: what the sessions of a program that was
// killed had not committed is undone when the file is opened again; what they committed stays.
TEST(StandinDatabaseFileTest, AKilledProgramsUncommittedWorkIsUndoneAtTheNextOpen) {
  const std::string path = testing::TempDir() + "standin_undo_" + std::to_string(getpid()) + ".db";
  std::remove(path.c_str());
  setenv("KESTREL_STANDIN_DATABASE", path.c_str(), 1);
  const pid_t pid = fork();
  if (pid == 0) {
    OciStandinBackend backend;
    backend.Setup("create table tS (anId NUMBER(9), acBy VARCHAR2(10))");
    auto a = backend.driver().Connect(backend.Params());
    auto b = backend.driver().Connect(backend.Params());
    a->SetAutoCommit(false);
    b->SetAutoCommit(false);
    a->Execute("insert into tS values (1, 'a')");
    a->Commit();
    a->Execute("update tS set acBy = 'x' where anId = 1");
    b->Execute("insert into tS values (2, 'b')");
    a->Execute("delete from tS where anId = 1");
    raise(SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  {
    OciStandinBackend backend;  // the file opened anew
    EXPECT_EQ(RowsAsText(backend.Rows("select anId, acBy from tS order by anId")),
              (std::vector<std::vector<std::string>>{{"1", "a"}}));
  }
  OciStandin_Reset();
  unsetenv("KESTREL_STANDIN_DATABASE");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kestrel
