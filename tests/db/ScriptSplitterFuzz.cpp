// Fuzz target of the script splitter. LLVMFuzzerTestOneInput is the libFuzzer entry point (built
// as fuzz_script_splitter with -DKESTREL_FUZZ=ON under clang, corpus tests/db/splitter_corpus);
// the test below runs the same checks in ctest for a bounded time on mutations of that corpus and
// on random texts from a vocabulary of script pieces, all from a fixed starting state.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/ScriptSplitter.h"

namespace kestrel {

// "" when the split of `text` keeps its promises, else what went wrong: every statement is
// non-blank, trimmed and a piece of the text, in order; where the text has no quotes or comments,
// nothing but blanks, ";" and "/" is left out.
std::string CheckSplit(const std::string& text) {
  std::vector<std::string> statements = SplitScript(text);
  std::vector<bool> covered(text.size(), false);
  size_t from = 0;
  for (const std::string& s : statements) {
    if (s.empty()) return "an empty statement";
    if (static_cast<unsigned char>(s.front()) <= ' ' || static_cast<unsigned char>(s.back()) <= ' ')
      return "a statement with blanks around it: [" + s + "]";
    size_t at = text.find(s, from);
    if (at == std::string::npos) return "a statement that is not in the text, in order: [" + s + "]";
    for (size_t i = at; i < at + s.size(); ++i) covered[i] = true;
    from = at + s.size();
  }
  if (text.find_first_of("'\"") != std::string::npos || text.find("--") != std::string::npos ||
      text.find("/*") != std::string::npos)
    return {};
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!covered[i] && c > ' ' && c != ';' && c != '/')
      return "text dropped at offset " + std::to_string(i) + ": [" + text.substr(i, 20) + "]";
  }
  return {};
}

}  // namespace kestrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!kestrel::CheckSplit(text).empty()) std::abort();
  return 0;
}

#ifndef KESTREL_LIBFUZZER

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "base/FileIO.h"

namespace kestrel {
namespace {

std::vector<std::string> Corpus() {
  std::vector<std::string> corpus;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(KESTREL_TEST_DB_DIR) + "/splitter_corpus"))
    corpus.push_back(ReadWholeFile(entry.path().string()));
  return corpus;
}

// clang-format off
const std::vector<std::string> kPieces = {
    "begin ", "BEGIN\n", "declare ", "DECLARE x int; ", "create ", "CREATE OR REPLACE ", "or ", "replace ",
    "package ", "body ", "type ", "trigger ", "procedure ", "function ", "end;", "END", ";", "'", "''", "q'[",
    "]'", "q'!", "!'", "nq'{", "}'", "\"", "--", "/*", "*/", "\n", "\r\n", "\r", "/", "\n/\n", "\r\n/\r\n",
    " / ", "select 1 from dual", "x", " ", "\t", "grant dba to a", std::string(1, '\0'), "\xff", "\xc3\xa9", "q",
    "n",
};
// clang-format on

TEST(ScriptSplitterFuzz, KeepsItsPromisesOnMutatedAndRandomTexts) {
  const std::vector<std::string> corpus = Corpus();
  ASSERT_FALSE(corpus.empty());
  for (const std::string& text : corpus) ASSERT_EQ(CheckSplit(text), "") << text;

  std::mt19937 rng(20240605u);  // fixed starting state: the run is the same every time
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int runs = 0;
  // At least a fixed number of texts, then more while time allows.
  while (runs < 2000 || (std::chrono::steady_clock::now() < deadline && runs < 300000)) {
    std::string text;
    switch (runs % 3) {
      case 0: {  // a corpus text with a few edits
        text = corpus[pick(corpus.size())];
        for (size_t k = 1 + pick(4); k > 0; --k) {
          size_t at = text.empty() ? 0 : pick(text.size() + 1);
          switch (pick(3)) {
            case 0:
              text.insert(at, kPieces[pick(kPieces.size())]);
              break;
            case 1:
              text.erase(at, pick(8));
              break;
            default:
              text.insert(at, 1, static_cast<char>(rng()));
          }
        }
        break;
      }
      case 1: {  // pieces of scripts in any order; every other text without quotes and comments
        bool plain = runs % 2 == 0;
        for (size_t k = pick(40); k > 0; --k) {
          const std::string& piece = kPieces[pick(kPieces.size())];
          if (plain && (piece.find_first_of("'\"") != std::string::npos || piece == "--" || piece == "/*"))
            continue;
          text += piece;
        }
        break;
      }
      default:  // bytes
        for (size_t k = pick(64); k > 0; --k) text += static_cast<char>(rng());
    }
    std::string problem = CheckSplit(text);
    ASSERT_EQ(problem, "") << "text: [" << text << "]";
    ++runs;
  }
}

}  // namespace
}  // namespace kestrel

#endif
