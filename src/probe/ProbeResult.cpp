#include "probe/ProbeResult.h"

namespace kestrel {

int ProbeResult::Failing() const {
  int n = 0;
  for (const Probe& p : probes) n += p.holds ? 0 : 1;
  return n;
}

int64_t ProbeResult::RowsWritten(const std::string& area) const {
  int64_t n = 0;
  for (const Probe& p : probes)
    if (p.area == area) n += p.rows;
  return n;
}

int ProbeResult::Count(const std::string& area) const {
  int n = 0;
  for (const Probe& p : probes) n += p.area == area ? 1 : 0;
  return n;
}

}  // namespace kestrel
