#include "StandinRows.h"

#include <cstring>

#include "StandinObjects.h"

namespace standin {

namespace {

template <class T>
void Put(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T Take(const char*& at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

}  // namespace

void ResultRows::Clear() {
  chunks_.clear();
  starts_.clear();
  columns_ = 0;
}

// Each value: its SQLite kind in one byte, then the integer or double, or the length and bytes of
// a text or blob; nothing more for NULL.
void ResultRows::Add(sqlite3_stmt* q, int columns) {
  columns_ = columns;
  // A row starts a new chunk once the last one is full; a long value makes its chunk longer.
  if (chunks_.empty() || chunks_.back().size() >= kChunkBytes) {
    chunks_.emplace_back();
    chunks_.back().reserve(kChunkBytes + kChunkBytes / 4);
  }
  std::string& bytes = chunks_.back();
  starts_.push_back({static_cast<uint32_t>(chunks_.size() - 1), static_cast<uint32_t>(bytes.size())});
  for (int c = 0; c < columns; ++c) {
    const int kind = sqlite3_column_type(q, c);
    bytes += static_cast<char>(kind);
    if (kind == SQLITE_INTEGER) {
      Put(bytes, static_cast<int64_t>(sqlite3_column_int64(q, c)));
    } else if (kind == SQLITE_FLOAT) {
      Put(bytes, sqlite3_column_double(q, c));
    } else if (kind == SQLITE_TEXT || kind == SQLITE_BLOB) {
      const void* data = kind == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(q, c))
                                             : sqlite3_column_blob(q, c);
      const auto length = static_cast<uint64_t>(sqlite3_column_bytes(q, c));
      Put(bytes, length);
      bytes.append(static_cast<const char*>(data), length);
    }
  }
}

void ResultRows::Read(size_t row, std::vector<Value>& out) const {
  out.resize(static_cast<size_t>(columns_));
  const char* at = chunks_[starts_[row].chunk].data() + starts_[row].offset;
  for (Value& v : out) {
    v.kind = static_cast<unsigned char>(*at++);
    v.integer = 0;
    v.real = 0;
    v.text.clear();
    if (v.kind == SQLITE_INTEGER) {
      v.integer = Take<int64_t>(at);
    } else if (v.kind == SQLITE_FLOAT) {
      v.real = Take<double>(at);
    } else if (v.kind == SQLITE_TEXT || v.kind == SQLITE_BLOB) {
      const auto length = Take<uint64_t>(at);
      v.text.assign(at, length);
      at += length;
    }
  }
}

}  // namespace standin
