#include "check/KeySorter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>
#include <stdexcept>

#include "base/FileIO.h"

namespace kestrel {

namespace {

size_t Cost(const KeyRecord& r) {
  return sizeof(KeyRecord) + r.key.capacity() + r.label.capacity();
}

bool Less(const KeyRecord& a, const KeyRecord& b) {
  const int c = a.key.compare(b.key);
  return c != 0 ? c < 0 : a.tag < b.tag;
}

void Put(std::FILE* f, const std::string& s) {
  const uint32_t n = static_cast<uint32_t>(s.size());
  if (std::fwrite(&n, sizeof n, 1, f) != 1 || (n && std::fwrite(s.data(), 1, n, f) != n))
    throw std::runtime_error(std::string("Cannot write the check's temporary file. ") + std::strerror(errno));
}

bool Get(std::FILE* f, std::string& s) {
  uint32_t n;
  if (std::fread(&n, sizeof n, 1, f) != 1) return false;
  s.resize(n);
  if (n && std::fread(s.data(), 1, n, f) != n)
    throw std::runtime_error("The check's temporary file is cut short");
  return true;
}

bool Read(std::FILE* f, KeyRecord& r) {
  if (!Get(f, r.key)) return false;
  const int tag = std::fgetc(f);
  if (tag == EOF || !Get(f, r.label)) throw std::runtime_error("The check's temporary file is cut short");
  r.tag = static_cast<uint8_t>(tag);
  return true;
}

}  // namespace

KeySorter::KeySorter(size_t memoryLimit) : limit_(memoryLimit) {}
KeySorter::~KeySorter() = default;

void KeySorter::Add(std::string key, uint8_t tag, std::string label) {
  held_.push_back({std::move(key), tag, std::move(label)});
  heldBytes_ += Cost(held_.back());
  peakBytes_ = std::max(peakBytes_, heldBytes_);
  if (heldBytes_ > limit_) Spill();
}

void KeySorter::Spill() {
  if (held_.empty()) return;
  std::sort(held_.begin(), held_.end(), Less);
  std::unique_ptr<std::FILE, FileCloser> f(CreateTemporaryFile());
  if (!f)
    throw std::runtime_error(std::string("Cannot create the check's temporary file. ") +
                             std::strerror(errno));
  for (const KeyRecord& r : held_) {
    Put(f.get(), r.key);
    if (std::fputc(r.tag, f.get()) == EOF)
      throw std::runtime_error("Cannot write the check's temporary file");
    Put(f.get(), r.label);
  }
  if (std::fflush(f.get()) != 0)
    throw std::runtime_error(std::string("Cannot write the check's temporary file. ") + std::strerror(errno));
  std::rewind(f.get());
  runs_.push_back(std::move(f));
  held_.clear();
  held_.shrink_to_fit();
  heldBytes_ = 0;
}

void KeySorter::ForEach(const std::function<void(const KeyRecord&, bool)>& visit) {
  std::sort(held_.begin(), held_.end(), Less);
  // Sources 0..runs-1 are the runs, the last one what is held.
  struct Head {
    KeyRecord record;
    size_t source;
  };
  const auto later = [](const Head& a, const Head& b) { return Less(b.record, a.record); };
  std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
  size_t nextHeld = 0;
  const auto advance = [&](size_t source) {
    Head h{{}, source};
    if (source < runs_.size()) {
      if (Read(runs_[source].get(), h.record)) heads.push(std::move(h));
    } else if (nextHeld < held_.size()) {
      h.record = std::move(held_[nextHeld++]);
      heads.push(std::move(h));
    }
  };
  for (size_t s = 0; s <= runs_.size(); ++s) advance(s);
  std::string lastKey;
  bool any = false;
  while (!heads.empty()) {
    Head h = heads.top();
    heads.pop();
    const bool first = !any || h.record.key != lastKey;
    if (first) lastKey = h.record.key;
    any = true;
    visit(h.record, first);
    advance(h.source);
  }
  held_.clear();
  heldBytes_ = 0;
  runs_.clear();
}

}  // namespace kestrel
