#pragma once
// The sample site: a folder holding a sample TESSARON database (a SQLite file the SQLite ODBC
// driver reads, standing for SQL Server), its migration catalogue (the snapshot files and upgrade
// scripts the steps read), a settings file naming both, and the database file of the sample's
// Oracle, the stand-in client library. The program runs on it as it would beside a real site's
// catalogue: the folder takes the place of the program's own.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "sample/SampleDatabase.h"

namespace kestrel::sample {

// "/SAMPLE" and its value "<folder>[,rows=<n>]".
struct SampleRequest {
  std::string folder = "kestrel-sample";
  int64_t rows = 200000;
};

class SampleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the switch's value ("" for the bare switch). Throws SampleError naming what is wrong
// (an empty folder, rows that are no number from 100 to 100,000,000, an unknown option).
SampleRequest ParseSampleRequest(const std::string& value);

// The file names in the folder.
inline constexpr const char* kSampleSourceFile = "tessaron.db";
inline constexpr const char* kSampleOracleFile = "oracle.db";
inline constexpr const char* kSampleSettingsFile = "MgrKestrel.ini";
inline constexpr const char* kSampleStampFile = "sample.txt";
// The sample Oracle's sys password (the stand-in is no server and holds no one's data).
inline constexpr const char* kSampleSysPassword = "change_on_install";

struct SampleSite {
  std::string folder;  // absolute, ending in "/"
  int64_t rows = 0;
  bool made = false;  // false: an earlier site of the same size was reused
  // The path the program takes as its own, so that it finds the catalogue and the settings file
  // in the folder and writes its logs and reports there.
  std::string ExePath() const { return folder + "MgrKestrel"; }
  std::string OracleDatabase() const { return folder + kSampleOracleFile; }
};

// Makes the site in `request.folder` (relative to the current folder), or reuses the one there
// when it was made for the same rows by this version of the sample. `oracleLibrary` is the stand-in
// library's path for [Oracle] ClientLibrary. A new site starts with a new Oracle database. Throws
// SampleError naming the file and the reason.
SampleSite PrepareSampleSite(const SampleRequest& request, const std::string& oracleLibrary);

// Adds `tables` with their rows to the site's source and its catalogue beside the sample's own, for
// rows the sample does not plant. The site is no longer the sample of its size: the next
// PrepareSampleSite makes it anew. Throws SampleError naming the file and the reason.
void AddToSampleSite(const SampleSite& site, const std::vector<AddedTable>& tables);

// The line the console and the window's title give the sample: that this is the sample site and
// that its Oracle is the stand-in, not a server.
std::string SampleBanner(const SampleSite& site);

}  // namespace kestrel::sample
