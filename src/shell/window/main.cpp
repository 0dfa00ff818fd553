// Program entry of MgrKestrel.

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"
#include "shell/DerivationSettings.h"
#include "shell/Machine.h"
#include "shell/window/TfMain.h"

int main(int argc, char** argv) {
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

  // The drivers follow the settings file's extra sections, read by FormCreate.
  const kestrel::Config& config = fMain.ctx().config;
  std::unique_ptr<kestrel::Driver> sqlServer = kestrel::MakeOdbcDriver(config.sqlServerConnectionTemplate);
  std::unique_ptr<kestrel::Driver> catalogue = kestrel::MakeOdbcDriver(config.catalogueConnectionTemplate);
  std::unique_ptr<kestrel::Driver> oracle = kestrel::MakeOciDriver(config.oracleClientLibrary);
  fMain.ctx().SetDrivers({oracle.get(), sqlServer.get(), catalogue.get()});

  if (QScreen* screen = QGuiApplication::primaryScreen())
    fMain.move(screen->availableGeometry().center() - fMain.rect().center());
  fMain.show();
  int rc = app.exec();
  // The window goes before the drivers it uses.
  fMain.ctx().SetDrivers({});
  return rc;
}
