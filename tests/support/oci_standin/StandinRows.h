#pragma once
// A query's result, taken whole at execute as Oracle's read consistency has it (Database Concepts,
// "Statement-Level Read Consistency": a query sees the data as of its start), and held packed:
// a few large buffers instead of a vector and a text per value, so that reading a table of
// millions of rows costs the stand-in little more than the bytes it holds.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct Value;

class ResultRows {
 public:
  void Clear();
  // Packs the row `q` stands on, its first `columns` columns.
  void Add(sqlite3_stmt* q, int columns);
  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  // The values of row `row` (< size()), into `out`, whose texts' room is used again.
  void Read(size_t row, std::vector<Value>& out) const;

 private:
  // Rows go into chunks of about kChunkBytes, never moved once written: a buffer that doubled
  // would copy and fault in its whole size again at each step.
  static constexpr size_t kChunkBytes = size_t{1} << 20;
  std::vector<std::string> chunks_;
  struct Start {
    uint32_t chunk;
    uint32_t offset;
  };
  std::vector<Start> starts_;
  int columns_ = 0;
};

}  // namespace standin
