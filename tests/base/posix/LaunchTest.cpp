#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/FileIO.h"
#include "base/Launch.h"
#include "base/StopSignals.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

TEST(LaunchTest, StartsDetachedWithOneArgument) {
  TempDir dir;
  const std::string script = dir.Path() + "client with blank.sh";
  const std::string out = dir.Path() + "out";
  // Writes its argument count, its argument, its blocked signals and its session (one of its own,
  // or one below that is not ours).
  WriteFileAtomically(
      script,
      "#!/bin/sh\nprintf '%s|%s|%s|%s' \"$#\" \"$1\" \"$(grep SigBlk /proc/$$/status | cut -f2)\" "
      "\"$(cut -d' ' -f6 /proc/$$/stat)\" > \"" +
          out + ".tmp\" && mv \"" + out + ".tmp\" \"" + out + "\"\n");
  ::chmod(script.c_str(), 0700);
  // The program launches with its stop signals blocked (they go to its watch thread); the client
  // must not inherit that. A thread of its own keeps the test program's signals as they are.
  bool launched = false;
  std::thread([&] {
    BlockStopSignals();
    launched = LaunchDetached(script, "/INI=/a b/Tessaron.ini");
  }).join();
  ASSERT_TRUE(launched);
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(out));
  const std::string got = ReadWholeFile(out);
  const std::string prefix = "1|/INI=/a b/Tessaron.ini|0000000000000000|";
  ASSERT_EQ(got.substr(0, prefix.size()), prefix);
  EXPECT_NE(got.substr(prefix.size()), std::to_string(::getsid(0)));
}

TEST(LaunchTest, MissingProgramIsReportedNotThrown) {
  EXPECT_FALSE(LaunchDetached("/nonexistent/Tessaron55.ORA.exe", "/INI=x"));
  EXPECT_FALSE(LaunchDetached("", "/INI=x"));
}

}  // namespace
}  // namespace kestrel
