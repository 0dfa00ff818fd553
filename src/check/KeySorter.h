#pragma once
// Keys of any number of rows in bounded memory: records are held until they take more than the
// limit, then sorted and spilled to a temporary file (a run); reading merges the runs and what is
// still held, in order of key and then tag.
//
//   KeySorter s(64 << 20);
//   s.Add(key, 0, "row 1");           // a key, a tag (say parent 0, child 1) and a label
//   s.ForEach([](const KeyRecord& r, bool firstOfKey) { ... });   // once, after the last Add

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

struct KeyRecord {
  std::string key;
  uint8_t tag = 0;
  std::string label;
};

class KeySorter {
 public:
  // `memoryLimit`: bytes of records held before a spill.
  explicit KeySorter(size_t memoryLimit);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Throws std::runtime_error when a spill cannot be written (a full disk, say).
  void Add(std::string key, uint8_t tag, std::string label);
  // Spills what is held now (nothing when nothing is).
  void Spill();
  // Every record in order of (key, tag); firstOfKey marks the first record of each key.
  // Throws std::runtime_error when a run cannot be read back.
  void ForEach(const std::function<void(const KeyRecord& record, bool firstOfKey)>& visit);

  size_t HeldBytes() const { return heldBytes_; }
  size_t Runs() const { return runs_.size(); }
  // The most bytes held at any time.
  size_t PeakBytes() const { return peakBytes_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  const size_t limit_;
  std::vector<KeyRecord> held_;
  size_t heldBytes_ = 0;
  size_t peakBytes_ = 0;
  std::vector<std::unique_ptr<std::FILE, FileCloser>> runs_;
};

}  // namespace kestrel
