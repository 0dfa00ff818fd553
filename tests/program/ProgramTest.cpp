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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "base/FileIO.h"
#include "shell/IniFile.h"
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
          var.starts_with("QT_QPA_PLATFORM=") || var.starts_with("XDG_RUNTIME_DIR="))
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
  // The first line of a text, without its line break.
  static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
  std::vector<std::string> Journals() const { return Files(true); }

  TempDir dir;
  std::chrono::steady_clock::time_point started_;
  std::optional<std::chrono::steady_clock::time_point> stopped_;
};

TEST_F(ProgramTest, WithoutAnyDisplayAnUnattendedRunGoesHeadlessAndEndsWithZero) {
  Settings(kNothingChecked);
  const Outcome o = Run({"/A"});
  EXPECT_EQ(o.status, 0) << o.err;
  // Not a word on standard error, Qt's start-up warnings included: scripts read any as a failure.
  EXPECT_EQ(o.err, "");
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
  // Every name the error-log file could take in the next minute, suffixes included, is a folder
  // already: no name is free, whoever runs the test (root included).
  std::tm t = LocalNow();
  std::time_t now = std::mktime(&t);
  for (int s = 0; s < 60; ++s) {
    std::time_t at = now + s;
    std::tm when{};
    localtime_r(&at, &when);
    const std::string stamp = Path("MgrKestrelError_" + FileTimestamp(when));
    fs::create_directory(stamp + ".log");
    for (int n = 2; n <= 99; ++n) fs::create_directory(stamp + "_" + std::to_string(n) + ".log");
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

TEST_F(ProgramTest, ResumeWithoutAProgressFileIsRefusedWithTwoAndTouchesNothing) {
  Settings(kNothingChecked);
  const Outcome o = Run({"/A", "/RESUME"}, {"QT_QPA_PLATFORM=offscreen"});
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_THAT(o.err,
              HasSubstr("Error: Cannot resume: there is no progress file \"" + Path("MgrKestrel.progress")));
  EXPECT_FALSE(fs::exists(Path("MgrKestrel.progress")));
  // The same settings without /RESUME: a run that finishes, recorded as finished, and then a resume
  // that has nothing left to do.
  ASSERT_EQ(Run({"/A"}).status, 0);
  const Outcome again = Run({"/A", "/resume"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("Nothing left to do: the run of "));
}

// A free loopback port for this test's use.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  ::close(fd);
  return ntohs(a.sin_port);
}

TEST_F(ProgramTest, StopSignalWhileAMessageBoxWaitsBeforeTheWindowEndsTheProgram) {
  // A [Derivation] value outside its form, on a platform that shows boxes (a VNC screen nobody
  // watches): the box waits before the window exists.
  Settings(std::string(kNothingChecked) + "[Derivation]\nPrefix=kstr\n");
  const pid_t pid = Start({}, {"QT_QPA_PLATFORM=vnc:port=" + std::to_string(FreePort())});
  for (int i = 0; i < 500 && ReadWholeFile(Path("stderr.txt")).find("Prefix=kstr") == std::string::npos; ++i)
    std::this_thread::sleep_for(20ms);
  ASSERT_THAT(ReadWholeFile(Path("stderr.txt")), HasSubstr("Prefix=kstr"));
  std::this_thread::sleep_for(300ms);
  Signal(pid, SIGTERM);
  const Outcome o = Finish(pid, 20s);
  EXPECT_EQ(o.status, 143) << o.err;
  EXPECT_LT(o.seconds, 10.0);
  EXPECT_TRUE(Journals().empty());
}

// The text in UTF-16, low byte first, after its mark, as Windows saves it.
std::string Utf16LE(const std::string& ascii) {
  std::string out("\xFF\xFE");
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

struct SettingsCase {
  const char* name;
  // Lays out the settings file at `path` (nothing for a missing one).
  std::function<void(const std::string& path)> make;
  int status;
  std::string firstErrorLine;  // after "Error: Settings file <path>"; "" for a run that is accepted
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
  *os << c.name;
}

class UnattendedSettingsTest : public ProgramTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(UnattendedSettingsTest, RefusedFilesStopTheRunBeforeItDoesAnything) {
  const SettingsCase& c = GetParam();
  const std::string ini = Path("MgrKestrel.ini");
  c.make(ini);
  std::error_code ec;
  const bool regular = fs::is_regular_file(ini, ec);
  const std::string before = regular ? ReadWholeFile(ini) : "";
  const Outcome o = Run({"/A"});
  EXPECT_EQ(o.status, c.status) << o.err;
  if (c.firstErrorLine.empty()) {
    EXPECT_EQ(o.err, "");
    // Written back in its own encoding: the mark it came with, and every key.
    const std::string after = ReadWholeFile(ini);
    EXPECT_EQ(after.substr(0, 2), before.substr(0, 2));
    const bool utf16 = before.starts_with("\xFF\xFE");
    auto in = [utf16](const std::string& text) { return utf16 ? Utf16LE(text).substr(2) : text; };
    EXPECT_NE(after.find(in("\nSQLDatabase=Mirotek55\n")), std::string::npos);  // a key the file lacked
    EXPECT_EQ(after.find(in("[Connect]"), after.find(in("[Connect]")) + 1), std::string::npos)
        << "no second [Connect]";
    return;
  }
  const std::string line = "Error: Settings file " + ini + c.firstErrorLine;
  EXPECT_EQ(FirstLine(o.err), line);
  EXPECT_EQ(o.out, "");  // no progress: nothing ran
  // The same in the error-log file, and the settings file as it was (a missing one not made).
  ASSERT_EQ(ErrorLogs().size(), 1u);
  EXPECT_THAT(ReadWholeFile(ErrorLogs()[0]), HasSubstr("\r\n" + line + "\r\n"));
  EXPECT_EQ(fs::is_regular_file(ini, ec), regular);
  if (regular) {
    EXPECT_EQ(ReadWholeFile(ini), before);
  }
  EXPECT_TRUE(Journals().empty());
}

std::string WithBox(const std::string& box) {
  std::string ini = kNothingChecked;
  const std::string key = box.substr(0, box.find('=') + 1);
  const size_t at = ini.find(key);
  return ini.replace(at, ini.find('\n', at) - at, box);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnattendedSettingsTest,
    ::testing::Values(
        SettingsCase{"Missing", [](const std::string&) {}, 2, ": No such file or directory"},
        SettingsCase{"Folder", [](const std::string& p) { fs::create_directory(p); }, 2, ": Is a directory"},
        SettingsCase{"Pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, 2,
                     ": not a regular file"},
        SettingsCase{"Empty", [](const std::string& p) { WriteFileAtomically(p, ""); }, 2, ": empty"},
        SettingsCase{"Garbage",
                     [](const std::string& p) { WriteFileAtomically(p, "PK\x03\x04 not settings\n"); }, 2,
                     ": holds none of the sections this program reads ([Connect], [Create], [Migrate], "
                     "[Finish], [SQLServer], [Oracle], [Catalogue], [Derivation])"},
        SettingsCase{
            "StepBoxNo", [](const std::string& p) { WriteFileAtomically(p, WithBox("ConnectSQL=no")); }, 2,
            ", section [Connect]: ConnectSQL=no is not an integer (1 runs the step, 0 leaves it out)"},
        SettingsCase{
            "StepBoxFalse",
            [](const std::string& p) { WriteFileAtomically(p, WithBox("MigrateTablesCopyRows=false")); }, 2,
            ", section [Migrate]: MigrateTablesCopyRows=false is not an integer (1 runs the step, 0 "
            "leaves it out)"},
        SettingsCase{"Utf16WithoutMark",
                     [](const std::string& p) { WriteFileAtomically(p, Utf16LE(kNothingChecked).substr(2)); },
                     2,
                     ": holds NUL bytes: not text in the ANSI code page or UTF-8 (UTF-16 saved without its "
                     "byte-order mark?)"},
        SettingsCase{"Utf8WithMark",
                     [](const std::string& p) {
                       WriteFileAtomically(p, std::string("\xEF\xBB\xBF") + kNothingChecked);
                     },
                     0, ""},
        SettingsCase{"Utf16", [](const std::string& p) { WriteFileAtomically(p, Utf16LE(kNothingChecked)); },
                     0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, UnreadableSettingsFileIsRefusedByName) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Settings(kNothingChecked);
  ::chmod(Path("MgrKestrel.ini").c_str(), 0);
  const Outcome o = Run({"/A"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(FirstLine(o.err), "Error: Settings file " + Path("MgrKestrel.ini") + ": Permission denied");
}

struct SwitchCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;  // the whole of standard output
  std::string err;  // the whole of standard error
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kUsage =
    "MgrKestrel [/A] [/VTD] [/CHECK] [/PROBE] [/RESUME] [/SAMPLE[=<folder>[,rows=<n>]]] [/INI=<settings file>]\n";
const std::string kHelp =
    kUsage +
    "  /A                      run every checked step unattended, then close\n"
    "  /VTD                    write the snapshot files from the SQL Server catalogue first\n"
    "  /CHECK                  check, without writing to Oracle, what the migration would refuse or change\n"
    "  /PROBE                  try the night's statements and array writes in a scratch Oracle account, then "
    "drop it\n"
    "  /RESUME                 take up the last unfinished run and do only what is left\n"
    "  /SAMPLE[=<folder>[,rows=<n>]] make or reuse the sample site (kestrel-sample/ by default) and run on "
    "it; its Oracle is the stand-in\n"
    "  /INI=<settings file>    the settings file (default: the program's path ending in .ini)\n"
    "  /?                      this text (also -h, --help)\n";

class CommandLineProgramTest : public ProgramTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(CommandLineProgramTest, RefusesWhatItDoesNotKnowAndHelpsWhenAsked) {
  Settings(kNothingChecked);
  const std::string before = ReadWholeFile(Path("MgrKestrel.ini"));
  // Even with a screen to show a window on: the command line is read first.
  const Outcome o = Run(GetParam().args, {"QT_QPA_PLATFORM=offscreen"}, 20s);
  EXPECT_EQ(o.status, GetParam().status);
  EXPECT_EQ(o.out, GetParam().out);
  EXPECT_EQ(o.err, GetParam().err);
  EXPECT_TRUE(ErrorLogs().empty());
  EXPECT_EQ(ReadWholeFile(Path("MgrKestrel.ini")), before);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineProgramTest,
    ::testing::Values(
        SwitchCase{"DashA", {"-A"}, 2, "", "MgrKestrel: Unknown switch \"-A\"\n" + kUsage},
        SwitchCase{"UnknownSlash", {"/A", "/X"}, 2, "", "MgrKestrel: Unknown switch \"/X\"\n" + kUsage},
        SwitchCase{"IniWithoutEquals",
                   {"/INI", "x.ini", "/A"},
                   2,
                   "",
                   "MgrKestrel: Unknown switch \"/INI\"\n" + kUsage},
        SwitchCase{"SlashQuestion", {"/?"}, 0, kHelp, ""}, SwitchCase{"DashH", {"-h", "/A"}, 0, kHelp, ""},
        SwitchCase{"DoubleDashHelp", {"--help"}, 0, kHelp, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, SettingsPathThatIsNotUtf8NamesTheFileGiven) {
  const std::string latin1 = Path("caf\xE9.ini");
  WriteFileAtomically(latin1, kNothingChecked);
  const Outcome o = Run({"/A", "/INI=" + latin1});
  EXPECT_EQ(o.status, 0) << o.err;
  // That file, and no other, was read and written back with every key.
  EXPECT_THAT(ReadWholeFile(latin1), HasSubstr("SQLDatabase=Mirotek55"));
  EXPECT_FALSE(fs::exists(Path("MgrKestrel.ini")));
}

TEST_F(ProgramTest, WithoutADisplayTheWindowIsRefusedInOneLine) {
  Settings(kNothingChecked);
  const Outcome o = Run({}, {}, 20s);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "MgrKestrel: no display to show the window on: set DISPLAY, or run unattended with /A\n");
  EXPECT_TRUE(ErrorLogs().empty());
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

// /SAMPLE as a newcomer runs it, headless: the site made, the check naming the planted problems,
// then the migration into the stand-in, each saying plainly that its Oracle is the stand-in.
TEST_F(ProgramTest, TheSampleSiteIsMadeCheckedAndMigrated) {
  const std::string site = Path("site");
  const Outcome check = Run({"/SAMPLE=" + site + ",rows=1000", "/CHECK"}, {}, 60s);
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_THAT(check.out, HasSubstr("its Oracle the stand-in client library, not a server; made in"));
  for (const char* found :
       {"(too long 3 in ACNAME2 (actual: 74, maximum: 50))", "too many digits 1", "orphan rows 2",
        "(invalid date 1)", "duplicate key 2", "account 2nd.shift: refused name"})
    EXPECT_THAT(check.out, HasSubstr(found));
  EXPECT_FALSE(fs::exists(Path("MgrKestrel.ini")));  // the site's own settings, not the program's

  const Outcome run = Run({"/sample=" + site + ",rows=1000", "/A"}, {}, 120s);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.out, HasSubstr("made earlier, reused"));
  EXPECT_THAT(run.out, HasSubstr("40 tables verified"));
  EXPECT_THAT(run.out, HasSubstr("Report: " + site + "/MgrKestrelReport_"));

  const Outcome bad = Run({"/SAMPLE=" + site + ",rows=many", "/A"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, HasSubstr("rows=\"many\""));
}

// /SAMPLE /PROBE as a newcomer runs it, on a site of its own (its Oracle holds no table yet): stopped
// by SIGTERM in the middle, it drops its scratch user, or leaves it for the next probe, which drops
// it and says so; then it runs to its end, naming the sample's planted refusals.
TEST_F(ProgramTest, TheSampleSiteIsProbedAndAStoppedProbeLeavesNoUser) {
  const std::string site = Path("probe-site");
  const std::string record = site + "/MgrKestrel.ini.probe";
  const pid_t pid = Start({"/SAMPLE=" + site + ",rows=1000", "/PROBE"}, {});
  // The record appears just before the scratch user is made.
  for (int i = 0; i < 3000 && !fs::exists(record); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(record));
  std::this_thread::sleep_for(500ms);
  Signal(pid, SIGTERM);
  const Outcome stopped = Finish(pid, 60s);
  EXPECT_EQ(stopped.status, 143) << stopped.err;

  // The night's rates measured for a blink (the site is reused, its settings file kept).
  IniFile(site + "/MgrKestrel.ini").WriteString("Probe", "MeasureSeconds", "0.05");
  const Outcome probe = Run({"/SAMPLE=" + site + ",rows=1000", "/PROBE"}, {}, 90s);
  EXPECT_EQ(probe.status, 1) << probe.err;
  EXPECT_THAT(probe.out, HasSubstr("\nNight foreseen: "));
  const bool droppedByItself = stopped.out.find(" dropped\n") != std::string::npos;
  EXPECT_EQ(probe.out.find("the scratch user of a probe that was stopped") == std::string::npos, droppedByItself)
      << stopped.out << probe.out;
  EXPECT_THAT(probe.out, Not(HasSubstr("Left in place")));
  EXPECT_THAT(probe.out, HasSubstr("3 rows refused: ORA-12899: value too large for column"));
  EXPECT_THAT(probe.out, HasSubstr("Probe report: " + site + "/MgrKestrelProbe_"));
  EXPECT_FALSE(fs::exists(record));
  // Only the planted refusals do not hold: every type's edges do, the CLOB's at its full 10 MB.
  EXPECT_THAT(probe.out, HasSubstr("Probe: 113 probes, 3 do not hold"));
  const size_t report = probe.out.find("Probe report: ");
  ASSERT_NE(report, std::string::npos);
  const std::string stem = probe.out.substr(report + 14, probe.out.find(".html", report) - report - 14);
  EXPECT_THAT(ReadWholeFile(stem + ".csv"), HasSubstr("\r\nColumn edges,CLOB,yes,\"10 MB of text"));
}

}  // namespace
}  // namespace kestrel
