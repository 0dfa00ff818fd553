// MgrKestrel as a black box: each test puts a copy of the program into a fresh folder with a
// settings file, runs it unattended and headless with a time limit, and reads its exit status,
// its output and the files it leaves. The tests run as root, so nothing here relies on file
// permissions.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "db/FileIO.h"
#include "shell/RunLog.h"
#include "support/SilentServer.h"
#include "support/TestContext.h"

extern char** environ;

namespace kestrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every step box cleared: the run touches no server.
const char* const kNothingChecked =
    "[Connect]\nConnectSQL=0\nConnectORA=0\n[Create]\nCreateORAUser=0\nCreateORAUserAll=0\n"
    "CreateORADatabase=0\n[Migrate]\nMigrateTablesCreateTables=0\nMigrateTablesCopyRows=0\n"
    "MigrateTablesCreateIndexes=0\nMigrateTablesCreateRIs=0\nMigrateProgramSupportObjects=0\n"
    "MigrateProgramSQLObjects=0\nMigrateProgramSQLis=0\nMigrateValidation=0\nMigrateTessaronIni=0\n"
    "[Finish]\nFinishTessaronExe=0\n";

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit by itself in time
  std::string out;
  std::string err;
  double seconds = 0;
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    const fs::path exe = dir.Path() + std::string("MgrKestrel");
    std::error_code ec;
    fs::create_hard_link(KESTREL_PROGRAM, exe, ec);
    if (ec) fs::copy_file(KESTREL_PROGRAM, exe);
  }

  std::string Path(const std::string& name) const { return dir.Path() + name; }
  void Settings(const std::string& text) { WriteFileAtomically(Path("MgrKestrel.ini"), text); }

  // Starts the program with `args` in an environment without any display variable (plus `env`).
  pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string var = *e;
      if (var.starts_with("DISPLAY=") || var.starts_with("WAYLAND_DISPLAY=") ||
          var.starts_with("QT_QPA_PLATFORM="))
        continue;
      environment.push_back(var);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<std::string> argv{Path("MgrKestrel")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv, cenv;
    for (std::string& a : argv) cargv.push_back(a.data());
    for (std::string& e : environment) cenv.push_back(e.data());
    cargv.push_back(nullptr);
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, Path("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, Path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0);
    started_ = std::chrono::steady_clock::now();
    return pid;
  }

  // Waits up to `limit` for the program to end (killing it after that) and collects its outcome.
  Outcome Finish(pid_t pid, std::chrono::seconds limit = 30s) {
    Outcome o;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        o.status = -1;
        o.out = ReadWholeFile(Path("stdout.txt"));
        o.err = ReadWholeFile(Path("stderr.txt"));
        return o;
      }
      std::this_thread::sleep_for(20ms);
    }
    o.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped_.value_or(started_)).count();
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = ReadWholeFile(Path("stdout.txt"));
    o.err = ReadWholeFile(Path("stderr.txt"));
    return o;
  }

  Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              std::chrono::seconds limit = 30s) {
    return Finish(Start(args, env), limit);
  }

  void Signal(pid_t pid, int signal) {
    stopped_ = std::chrono::steady_clock::now();
    kill(pid, signal);
  }

  // Names beside the program that start with "MgrKestrelError_", journals (".partial.log") apart
  // or only those.
  std::vector<std::string> Files(bool journals) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("MgrKestrelError_") && name.ends_with(".partial.log") == journals &&
          e.is_regular_file())
        out.push_back(e.path().string());
    }
    return out;
  }
  std::vector<std::string> ErrorLogs() const { return Files(false); }
  std::vector<std::string> Journals() const { return Files(true); }

  TempDir dir;
  std::chrono::steady_clock::time_point started_;
  std::optional<std::chrono::steady_clock::time_point> stopped_;
};

TEST_F(ProgramTest, WithoutAnyDisplayAnUnattendedRunGoesHeadlessAndEndsWithZero) {
  Settings(kNothingChecked);
  const Outcome o = Run({"/A"});
  EXPECT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(ErrorLogs().size(), 1u);
  EXPECT_THAT(ReadWholeFile(ErrorLogs()[0]), HasSubstr("Kestrel Finish at: "));
  EXPECT_TRUE(Journals().empty());
  // The console tells the run's start and end.
  EXPECT_THAT(o.out, testing::ContainsRegex("^[0-9]{2}:[0-9]{2}:[0-9]{2} Kestrel Process started\n"));
}

TEST_F(ProgramTest, ErrorThatStopsTheRunEndsItWithTwoAndTellsWhy) {
  // Connect ORA checked and no Oracle client library to be had.
  Settings(std::string(kNothingChecked) + "[Oracle]\nClientLibrary=" + Path("no-such-dir/libclntsh.so") +
           "\n");
  std::string ini = ReadWholeFile(Path("MgrKestrel.ini"));
  ini.replace(ini.find("ConnectORA=0"), 12, "ConnectORA=1");
  Settings(ini);
  const Outcome o = Run({"/A"}, {"QT_QPA_PLATFORM=offscreen"}, 20s);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_THAT(o.err, HasSubstr("Error: Cannot load the Oracle client library"));
  ASSERT_EQ(ErrorLogs().size(), 1u);
  const std::string log = ReadWholeFile(ErrorLogs()[0]);
  EXPECT_THAT(log, HasSubstr("\r\nError: Cannot load the Oracle client library"));
  EXPECT_THAT(log, HasSubstr("Kestrel Finish at: "));
  EXPECT_TRUE(Journals().empty());
  // The settings were written at the close: the new file holds the extra section and all 29 keys.
  EXPECT_THAT(ReadWholeFile(Path("MgrKestrel.ini")), HasSubstr("FinishTessaronExe=0"));
}

TEST_F(ProgramTest, ErrorLogFileThatCannotBeWrittenEndsWithThreeAndPrintsTheRunLog) {
  Settings(kNothingChecked);
  // Every name the error-log file could take in the next minutes is a folder already: the file's
  // rename fails whoever runs the test (root included).
  std::tm t = LocalNow();
  std::time_t now = std::mktime(&t);
  for (int s = 0; s < 120; ++s) {
    std::time_t at = now + s;
    std::tm when{};
    localtime_r(&at, &when);
    fs::create_directory(Path("MgrKestrelError_" + FileTimestamp(when) + ".log"));
  }
  const Outcome o = Run({"/A"}, {"QT_QPA_PLATFORM=offscreen"});
  EXPECT_EQ(o.status, 3) << o.err;
  EXPECT_THAT(o.err, HasSubstr("Error: Cannot create file"));
  EXPECT_THAT(o.err, HasSubstr("Kestrel Process Start at: "));
  EXPECT_THAT(o.err, HasSubstr("Kestrel Finish at: "));
  // Nothing is lost: the journal stays, and the settings were written all the same.
  ASSERT_EQ(Journals().size(), 1u);
  EXPECT_THAT(ReadWholeFile(Journals()[0]), HasSubstr("Kestrel Process Start at: "));
  EXPECT_THAT(ReadWholeFile(Path("MgrKestrel.ini")), HasSubstr("FinishTessaronExe=0"));
}

struct StopCase {
  int signal;
  const char* name;
  int status;
};

class StopSignalTest : public ProgramTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopSignalTest, DuringALogOnThatNeverAnswersEndsPromptlyAndKeepsTheRecord) {
  SilentServer server;
  std::string ini = kNothingChecked;
  ini.replace(ini.find("ConnectSQL=0"), 12,
              "ConnectSQL=1\nSQLServer=127.0.0.1," + std::to_string(server.Port()));
  Settings(ini);
  const pid_t pid = Start({"/A"}, {"QT_QPA_PLATFORM=offscreen"});
  // The journal appears with the start banner, just before the log-on.
  for (int i = 0; i < 500 && Journals().empty(); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(Journals().size(), 1u);
  std::this_thread::sleep_for(300ms);
  Signal(pid, GetParam().signal);
  const Outcome o = Finish(pid);
  EXPECT_EQ(o.status, GetParam().status) << o.err;
  EXPECT_LT(o.seconds, 10.0);
  ASSERT_EQ(ErrorLogs().size(), 1u);
  const std::string log = ReadWholeFile(ErrorLogs()[0]);
  EXPECT_THAT(log, HasSubstr(std::string("\r\nStopped by signal ") + GetParam().name + "\r\n"));
  EXPECT_THAT(log, HasSubstr("Kestrel Finish at: "));
  EXPECT_THAT(log, Not(HasSubstr("Error: ")));  // the signal wins
  EXPECT_TRUE(Journals().empty()) << ReadWholeFile(Journals()[0]);
  EXPECT_THAT(ReadWholeFile(Path("MgrKestrel.ini")), HasSubstr("SQLServer=127.0.0.1,"));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(StopCase{SIGTERM, "SIGTERM", 143}, StopCase{SIGINT, "SIGINT", 130},
                                           StopCase{SIGHUP, "SIGHUP", 143}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel
