/*
 * Decides whether an unattended run switches Qt to its offscreen platform when no display is
 * named. It also supplies a temporary runtime folder for Qt when the environment has none.
 */
#include "window/Headless.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include "shell/CommandLine.h"

namespace kestrel {

namespace {
bool Set(const char* name) {
  return !qEnvironmentVariableIsEmpty(name);
}
}  // namespace

bool DisplayNamed() {
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

bool ChooseOffscreenWithoutDisplay(const CommandLine& commandLine) {
  if (DisplayNamed() || !commandLine.autoRun) return false;
  // qputenv reports whether the variable could be set, so a failed write also returns false.
  return qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

PrivateRuntimeFolder::PrivateRuntimeFolder() {
  if (Set("XDG_RUNTIME_DIR")) return;
  // Made readable by its owner only, as Qt wants a runtime folder to be.
  QTemporaryDir folder(QDir::tempPath() + "/MgrKestrel-runtime-XXXXXX");
  if (!folder.isValid()) return;
  // The folder has to outlive this QTemporaryDir; Remove deletes it later through path_.
  folder.setAutoRemove(false);
  path_ = folder.path().toStdString();
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(path_));
}

void PrivateRuntimeFolder::Remove() {
  if (path_.empty()) return;
  QDir(QString::fromStdString(path_)).removeRecursively();
  path_.clear();
}

}  // namespace kestrel
