#pragma once
// A log-on that keeps the window painting: the driver's Connect runs on a worker thread while the
// window's thread waits for it, showing in the status bar that it waits and processing the
// window's messages.

#include <memory>
#include <string>

#include "db/Driver.h"

namespace kestrel {

class Context;

// Runs `logOn` on a worker thread and returns its connection, or throws its error, on the calling
// thread. Every 100 ms that it waits, the status bar shows PanelStep "Connect", PanelObject
// `server` and PanelCount "waiting <s> s", and the window processes its messages; the status bar
// is put back as it was once the log-on has answered. A log-on that answers at once shows nothing.
// When the wait is left by an error of the pump (a stop signal's RunStopped), the log-on goes on
// on its own thread and closes its connection there when it answers.
std::unique_ptr<Connection> WaitForLogOn(Context& ctx, const std::string& server, LogOn logOn);

// Binds RunLogOn of mscSQL and orasORA to WaitForLogOn.
void WaitForLogOnsWhilePainting(Context& ctx);

// Log-ons left to finish on their own threads that have not finished yet: the drivers they use
// must stay until the process ends.
int LogOnsLeftRunning();

}  // namespace kestrel
