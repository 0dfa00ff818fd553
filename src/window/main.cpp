// Program entry of MgrKestrel.

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Machine.h"
#include "base/StopSignals.h"
#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"
#include "sample/SampleSite.h"
#include "shell/CommandLine.h"
#include "shell/CopySessionsSetting.h"
#include "shell/DerivationSettings.h"
#include "shell/LogOnWait.h"
#include "shell/SilentUi.h"
#include "window/Headless.h"
#include "window/TfMain.h"
#include "wizard/CheckCommand.h"
#include "wizard/ProbeCommand.h"

namespace {

// How long a stop signal waits for the window's thread to reach a row or statement boundary
// before the run is finished from the signal's thread.
constexpr std::chrono::seconds kStopGrace{5};

// The arguments after the program path, as the program was given them.
std::vector<std::string> ArgumentsOf(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

struct Drivers {
  std::unique_ptr<kestrel::Driver> sqlServer, catalogue, oracle;
};

// The drivers follow the settings file's extra sections, read by FormCreate.
Drivers MakeDrivers(const kestrel::Config& config) {
  return {kestrel::MakeOdbcDriver(config.sqlServerConnectionTemplate),
          kestrel::MakeOdbcDriver(config.catalogueConnectionTemplate),
          kestrel::MakeOciDriver(config.oracleClientLibrary)};
}

// Before the window can stop a run (the settings load, a message box about them), a stop signal
// ends the program at once: there is nothing to write yet.
std::unique_ptr<kestrel::SignalWatch> WatchStopSignals() {
  return std::make_unique<kestrel::SignalWatch>([](int signal) {
    std::fflush(nullptr);
    std::_Exit(kestrel::StopExitStatus(signal));
  });
}

// SIGINT, SIGTERM and SIGHUP: the run stops at its next boundary; when the window's thread does
// not get there in time, the run is finished from the signal's thread and the process ends there.
void RouteStopSignals(kestrel::SignalWatch& watch, kestrel::TfMain& fMain,
                      kestrel::PrivateRuntimeFolder& runtime) {
  watch.Route([&fMain, &runtime](int signal) {
    fMain.ctx().stop.Request(signal);
    QMetaObject::invokeMethod(
        &fMain, [&fMain] { fMain.StopBySignal(); }, Qt::QueuedConnection);
    if (std::optional<int> status = fMain.wizard().AwaitStop(signal, kStopGrace)) {
      std::cout.flush();
      std::fflush(nullptr);
      runtime.Remove();
      std::_Exit(*status);
    }
  });
}

// "/CHECK" and "/PROBE": no window, no display needed. A stop signal ends the command at its next
// row; when it does not get there in time, the process ends without its files. The watch ends with
// the command.
template <class Command>
int RunCommand(const std::vector<std::string>& args, std::unique_ptr<kestrel::SignalWatch>& stopWatch,
               const std::string& sampleExePath) {
  const std::string exePath = sampleExePath.empty() ? kestrel::ExecutablePath() : sampleExePath;
  try {
    kestrel::LoadPasswordDerivation(args, exePath);
    kestrel::CheckCopySessions(args, exePath);
  } catch (const kestrel::DerivationError& e) {
    std::cerr << "MgrKestrel: " << e.what() << std::endl;
    return 2;
  } catch (const kestrel::SettingValueError& e) {
    std::cerr << "MgrKestrel: " << e.what() << std::endl;
    return 2;
  }
  kestrel::SilentUi ui;
  Command command(ui, kestrel::DirectoryOf(exePath), kestrel::LocalHostName());
  command.Prepare(args, exePath);
  Drivers drivers = MakeDrivers(command.ctx().config);
  command.ctx().SetDrivers({drivers.oracle.get(), drivers.sqlServer.get(), drivers.catalogue.get()});
  stopWatch->Route([&command](int signal) {
    command.ctx().stop.Request(signal);
    const auto until = std::chrono::steady_clock::now() + 2 * kStopGrace;
    while (!command.Finished() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!command.Finished()) {
      std::fflush(nullptr);
      std::_Exit(kestrel::StopExitStatus(signal));
    }
  });
  const int status = command.Run(std::cout, std::cerr);
  // Before the command goes: a signal being handled now is waited for.
  stopWatch.reset();
  command.ctx().SetDrivers({});
  return status;
}

// "/SAMPLE": the sample site made or reused; the program then takes its folder for its own, so it
// finds the site's catalogue and settings there and writes its logs and reports there. The
// stand-in, the site's Oracle, opens its database file and starts as a server from the
// environment. Returns the path the program takes as its own.
std::string PrepareSample(const kestrel::CommandLine& commandLine) {
  const auto started = std::chrono::steady_clock::now();
  const kestrel::sample::SampleSite site = kestrel::sample::PrepareSampleSite(
      kestrel::sample::ParseSampleRequest(commandLine.sampleValue), KESTREL_SAMPLE_ORACLE_LIBRARY);
  qputenv("KESTREL_STANDIN_DATABASE", QByteArray::fromStdString(site.OracleDatabase()));
  qputenv("KESTREL_STANDIN_SERVER", kestrel::sample::kSampleSysPassword);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char made[64];
  std::snprintf(made, sizeof made, "made in %.1f s", seconds);
  std::cout << "MgrKestrel: " << kestrel::sample::SampleBanner(site) << "; "
            << (site.made ? made : "made earlier, reused") << std::endl;
  return site.ExePath();
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread exists, so that every thread inherits the mask and the watch takes them.
  kestrel::BlockStopSignals();
  std::unique_ptr<kestrel::SignalWatch> stopWatch = WatchStopSignals();
  // As bytes: a path that is not UTF-8 still names the file the user gave.
  const std::vector<std::string> args = ArgumentsOf(argc, argv);
  kestrel::CommandLine commandLine;
  try {
    commandLine = kestrel::ParseCommandLine(args);
  } catch (const kestrel::UsageError& e) {
    std::cerr << "MgrKestrel: " << e.what() << "\n" << kestrel::UsageLine() << std::endl;
    return 2;
  }
  if (commandLine.help) {
    std::cout << kestrel::HelpText() << std::flush;
    return 0;
  }
  std::string sampleExePath;
  if (commandLine.sample) {
    try {
      sampleExePath = PrepareSample(commandLine);
    } catch (const kestrel::sample::SampleError& e) {
      std::cerr << "MgrKestrel: " << e.what() << std::endl;
      return 2;
    }
  }
  if (commandLine.check) return RunCommand<kestrel::CheckCommand>(args, stopWatch, sampleExePath);
  if (commandLine.probe) return RunCommand<kestrel::ProbeCommand>(args, stopWatch, sampleExePath);
  kestrel::ChooseOffscreenWithoutDisplay(commandLine);
  if (!kestrel::DisplayNamed()) {
    std::cerr << "MgrKestrel: no display to show the window on: set DISPLAY, or run unattended with /A"
              << std::endl;
    return 2;
  }
  kestrel::PrivateRuntimeFolder runtime;

  QApplication app(argc, argv);
  QApplication::setApplicationName("MgrKestrel");

  std::string exePath = kestrel::ExecutablePath();
  if (exePath.empty()) exePath = QCoreApplication::applicationFilePath().toStdString();
  if (!sampleExePath.empty()) exePath = sampleExePath;

  // The password derivation's values come before the window, whose defaults are derived with them;
  // a bad value of either kind stops the program before anything runs.
  auto refuse = [](const std::exception& e) {
    std::cerr << "MgrKestrel: " << e.what() << std::endl;
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal")
      QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromStdString(e.what()));
    return 2;
  };
  try {
    kestrel::LoadPasswordDerivation(args, exePath);
    kestrel::CheckCopySessions(args, exePath);
  } catch (const kestrel::DerivationError& e) {
    return refuse(e);
  } catch (const kestrel::SettingValueError& e) {
    return refuse(e);
  }

  kestrel::TfMain fMain(kestrel::DirectoryOf(exePath), kestrel::LocalHostName());
  fMain.FormCreate(args, exePath);
  if (!sampleExePath.empty())
    fMain.setWindowTitle(fMain.windowTitle() +
                         " \u2014 sample site; its Oracle is the stand-in, not a server");

  Drivers drivers = MakeDrivers(fMain.ctx().config);
  fMain.ctx().SetDrivers({drivers.oracle.get(), drivers.sqlServer.get(), drivers.catalogue.get()});

  RouteStopSignals(*stopWatch, fMain, runtime);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    fMain.move(screen->availableGeometry().center() - fMain.rect().center());
  fMain.show();
  app.exec();
  // The watch goes first (it reaches the window), and the window before the drivers it uses.
  stopWatch.reset();
  const int status = fMain.wizard().ExitStatus();
  // A log-on that a stop left waiting on its own thread still uses its driver: end here.
  if (kestrel::LogOnsLeftRunning() > 0) {
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  fMain.ctx().SetDrivers({});
  return status;
}
