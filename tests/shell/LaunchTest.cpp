#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "db/FileIO.h"
#include "shell/Launch.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

TEST(LaunchTest, StartsDetachedWithOneArgument) {
  TempDir dir;
  const std::string script = dir.Path() + "client with blank.sh";
  const std::string out = dir.Path() + "out";
  // Writes its argument count, its argument and whether it leads a session of its own (or is
  // below one that is not ours).
  WriteFileAtomically(
      script, "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$(cut -d' ' -f6 /proc/$$/stat)\" > \"" + out +
                  ".tmp\" && mv \"" + out + ".tmp\" \"" + out + "\"\n");
  ::chmod(script.c_str(), 0700);
  ASSERT_TRUE(LaunchDetached(script, "/INI=/a b/Tessaron.ini"));
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(out));
  const std::string got = ReadWholeFile(out);
  const std::string prefix = "1|/INI=/a b/Tessaron.ini|";
  ASSERT_EQ(got.substr(0, prefix.size()), prefix);
  EXPECT_NE(got.substr(prefix.size()), std::to_string(::getsid(0)));
}

TEST(LaunchTest, MissingProgramIsReportedNotThrown) {
  EXPECT_FALSE(LaunchDetached("/nonexistent/Tessaron55.ORA.exe", "/INI=x"));
  EXPECT_FALSE(LaunchDetached("", "/INI=x"));
}

}  // namespace
}  // namespace kestrel
