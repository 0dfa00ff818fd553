#pragma once
// The sample site at a small size, shared by the end-to-end tests: made once per test program in
// a temporary folder (about 4,000 rows: every table of the sample, every planted problem), with
// the stand-in as its Oracle. Runs of the wizard on it use the real drivers: SQLite's ODBC driver
// for the source, the stand-in client library through the OCI driver for Oracle.

#include <string>
#include <vector>

#include "sample/SampleSite.h"

namespace kestrel::test {

inline constexpr int64_t kSmallSampleRows = 4000;

// The small site, made at the first call. Each call gives the site a new, empty Oracle database
// (the stand-in's file removed) and no progress file or records of earlier runs.
const sample::SampleSite& FreshSmallSample(const std::string& oracleLibrary);

// A site of its own, made anew in `request.folder`, with `tables` beside the sample's own in its
// source and its catalogue: for rows at an edge the sample does not plant. Throws
// sample::SampleError.
sample::SampleSite SampleSiteWith(const sample::SampleRequest& request,
                                  const std::vector<sample::AddedTable>& tables,
                                  const std::string& oracleLibrary);

// Gives `site` a new, empty Oracle database (the stand-in's file removed) and removes its progress
// file and the records of earlier runs (error logs, reports, check reports).
void ClearRuns(const sample::SampleSite& site);

// Deletes the rows the sample plants for the check to find (sample::kPlantedProblems) from the
// site's source, for a run that should meet no problem. Throws std::runtime_error with SQLite's
// reason.
void RemovePlantedProblems(const sample::SampleSite& site);

// Points the stand-in loaded in this process at the site's Oracle database and starts it as the
// sample's server (its sys account), as the program does for /SAMPLE.
void UseSampleOracle(const sample::SampleSite& site);

}  // namespace kestrel::test
