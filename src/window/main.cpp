// Program entry of MgrKestrel.

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"
#include "shell/DerivationSettings.h"
#include "shell/Headless.h"
#include "shell/Machine.h"
#include "shell/SignalWatch.h"
#include "shell/SilentUi.h"
#include "window/TfMain.h"
#include "wizard/CheckCommand.h"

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

// SIGINT, SIGTERM and SIGHUP: the run stops at its next boundary; when the window's thread does
// not get there in time, the run is finished from the signal's thread and the process ends there.
std::unique_ptr<kestrel::SignalWatch> WatchStopSignals(kestrel::TfMain& fMain) {
  return std::make_unique<kestrel::SignalWatch>([&fMain](int signal) {
    fMain.ctx().stop.Request(signal);
    QMetaObject::invokeMethod(
        &fMain, [&fMain] { fMain.StopBySignal(); }, Qt::QueuedConnection);
    if (std::optional<int> status = fMain.wizard().AwaitStop(signal, kStopGrace)) {
      std::cout.flush();
      std::fflush(nullptr);
      ::_exit(*status);
    }
  });
}

// "/CHECK": no window, no display needed. A stop signal ends the check at its next row; when it
// does not get there in time, the process ends without its files.
int RunCheck(const std::vector<std::string>& args) {
  const std::string exePath = kestrel::ExecutablePath();
  try {
    kestrel::LoadPasswordDerivation(args, exePath);
  } catch (const kestrel::DerivationError& e) {
    std::cerr << "MgrKestrel: " << e.what() << std::endl;
    return 2;
  }
  kestrel::SilentUi ui;
  kestrel::CheckCommand check(ui, kestrel::DirectoryOf(exePath), kestrel::LocalHostName());
  check.Prepare(args, exePath);
  Drivers drivers = MakeDrivers(check.ctx().config);
  check.ctx().SetDrivers({drivers.oracle.get(), drivers.sqlServer.get(), drivers.catalogue.get()});
  int status;
  {
    kestrel::SignalWatch watch([&check](int signal) {
      check.ctx().stop.Request(signal);
      const auto until = std::chrono::steady_clock::now() + 2 * kStopGrace;
      while (!check.Finished() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!check.Finished()) {
        std::fflush(nullptr);
        ::_exit(kestrel::StopExitStatus(signal));
      }
    });
    status = check.Run(std::cout, std::cerr);
  }
  check.ctx().SetDrivers({});
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread exists, so that every thread inherits the mask and the watch takes them.
  kestrel::BlockStopSignals();
  if (kestrel::IsCheckCommand(ArgumentsOf(argc, argv))) return RunCheck(ArgumentsOf(argc, argv));
  kestrel::ChooseOffscreenWithoutDisplay(ArgumentsOf(argc, argv));

  QApplication app(argc, argv);
  QApplication::setApplicationName("MgrKestrel");

  std::vector<std::string> args;
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
  std::string exePath = kestrel::ExecutablePath();
  if (exePath.empty()) exePath = QCoreApplication::applicationFilePath().toStdString();

  // The password derivation's values come before the window, whose defaults are derived with them.
  try {
    kestrel::LoadPasswordDerivation(args, exePath);
  } catch (const kestrel::DerivationError& e) {
    std::cerr << "MgrKestrel: " << e.what() << std::endl;
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal")
      QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromStdString(e.what()));
    return 2;
  }

  kestrel::TfMain fMain(kestrel::DirectoryOf(exePath), kestrel::LocalHostName());
  fMain.FormCreate(args, exePath);

  Drivers drivers = MakeDrivers(fMain.ctx().config);
  fMain.ctx().SetDrivers({drivers.oracle.get(), drivers.sqlServer.get(), drivers.catalogue.get()});

  std::unique_ptr<kestrel::SignalWatch> stopWatch = WatchStopSignals(fMain);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    fMain.move(screen->availableGeometry().center() - fMain.rect().center());
  fMain.show();
  app.exec();
  // The watch goes first (it reaches the window), and the window before the drivers it uses.
  stopWatch.reset();
  fMain.ctx().SetDrivers({});
  return fMain.wizard().ExitStatus();
}
