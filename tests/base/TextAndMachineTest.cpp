// Encodings, case folding, fingerprints and the path splitter: the same answers on every platform.
#include <gtest/gtest.h>

#include <string>

#include "base/CaseFold.h"
#include "base/ContentHash.h"
#include "base/Machine.h"
#include "base/TextEncoding.h"

namespace kestrel {
namespace {

// Each case converts UTF-8 to the named encoding and back, checking the bytes both ways. The
// UTF-16 expectations carry explicit lengths because they contain zero bytes. The empty case shows
// that empty input succeeds and gives empty output.
TEST(TextEncodingTest, RoundTripsThroughUtf16AndCp1252) {
  struct Case {
    const char* encoding;
    std::string utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-16LE", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       std::string("A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10)},
      {"UTF-16BE", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       std::string("\0A\0\xE9\x20\xAC\xD8\x3D\xDE\x00", 10)},
      {"CP1252", "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC",
       "Gr\xFC\xDF"
       "e \x80"},
      {"UTF-16LE", "", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(ConvertText(c.encoding, "UTF-8", c.utf8, out)) << c.encoding;
    EXPECT_EQ(out, c.bytes) << c.encoding;
    ASSERT_TRUE(ConvertText("UTF-8", c.encoding, c.bytes, out)) << c.encoding;
    EXPECT_EQ(out, c.utf8) << c.encoding;
  }
}

// Every case must make ConvertText return false. The why text only labels the failure message. The
// inputs cover unknown encoding names on either side, truncated or invalid input, and a character
// the target cannot hold.
TEST(TextEncodingTest, RefusesWhatItCannotConvert) {
  struct Case {
    const char* to;
    const char* from;
    std::string in;
    const char* why;
  };
  const Case cases[] = {
      {"UTF-8", "NO-SUCH-SET", "abc", "unknown source encoding"},
      {"NO-SUCH-SET", "UTF-8", "abc", "unknown target encoding"},
      {"UTF-16LE", "UTF-8", "ab\xC3", "UTF-8 cut short"},
      {"UTF-16LE", "UTF-8",
       "a\xFF"
       "b",
       "no UTF-8 byte"},
      {"UTF-8", "UTF-16LE", std::string("A\0B", 3), "UTF-16 cut short"},
      {"UTF-8", "UTF-16LE",
       std::string("\x3D\xD8"
                   "A\0",
                   4),
       "unpaired surrogate"},
      {"CP1252", "UTF-8", "\xD0\x96", "a character CP1252 has not"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_FALSE(ConvertText(c.to, c.from, c.in, out)) << c.why;
  }
}

TEST(TextEncodingTest, CharsetReplacesWhatItCannotHoldAndCountsIt) {
  // lost starts at -1 so the test can see that each call writes it.
  int lost = -1;
  EXPECT_EQ(Utf8ToCharset("Gr\xC3\xBC\xC3\x9F\x65 \xD0\x96\xD1\x83\xD0\xBA!", "CP1252", lost),
            "Gr\xFC\xDF"
            "e ??"
            "?!");
  // Each character CP1252 cannot hold becomes one '?', and lost counts those characters, not
  // bytes.
  EXPECT_EQ(lost, 3);
  EXPECT_EQ(Utf8ToCharset("\xD0\x96\xD1\x83\xD0\xBA", "CP1251", lost), "\xC6\xF3\xEA");
  EXPECT_EQ(lost, 0);
  // The reset keeps the 0 left by the previous call from passing the check after an unknown
  // charset.
  lost = -1;
  // For a charset name that is not known, the input comes back unchanged with nothing counted as
  // lost.
  EXPECT_EQ(Utf8ToCharset("\xD0\x96 stays", "NO-SUCH-SET", lost), "\xD0\x96 stays");
  EXPECT_EQ(lost, 0);
}

// Both digests are 64 lowercase hex digits, and the empty input is also checked.
TEST(ContentHashTest, IsSha256InLowerCaseHex) {
  EXPECT_EQ(ContentHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ContentHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// FoldCase maps one code point to exactly one code point. Characters already folded, and digits,
// come back unchanged, and the last case lies above 0xFFFF, so char32_t is needed.
TEST(CaseFoldTest, FoldsOneCharacterToOne) {
  struct Case {
    char32_t in, out;
  };
  const Case cases[] = {
      {U'A', U'a'},
      {U'z', U'z'},
      {U'1', U'1'},
      {U'\u0416', U'\u0436'},  // Cyrillic Zhe
      {U'\u0436', U'\u0436'},
      {U'\u03A3', U'\u03C3'},          // Greek capital sigma
      {U'\u03C2', U'\u03C3'},          // final sigma folds with the others
      {U'\u212A', U'k'},               // Kelvin sign
      {U'\u1E9E', U'\u00DF'},          // capital sharp s: the simple fold, not "ss"
      {U'\U00010400', U'\U00010428'},  // Deseret, beyond 16 bits
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(FoldCase(c.in)), static_cast<uint32_t>(c.out))
        << std::hex << static_cast<uint32_t>(c.in);
}

// Only '/' separates: the directory keeps everything up to and including the last '/', and the
// name is the rest, which is empty for "logs/". A path with no '/' gets "./" as its directory.
TEST(PathTest, SplitsAtTheLastSeparator) {
  struct Case {
    std::string path, directory, name;
  };
  const Case cases[] = {
      {"/opt/kestrel/MgrKestrel.ini", "/opt/kestrel/", "MgrKestrel.ini"},
      {"MgrKestrel.ini", "./", "MgrKestrel.ini"},
      {"/MgrKestrel", "/", "MgrKestrel"},
      {"logs/", "logs/", ""},
      {"a b/c.d/e", "a b/c.d/", "e"},
      {"x\\y/z", "x\\y/", "z"},  // a '/' last on every platform
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    // The separator sits at the directory's length minus one. For example, "/opt/kestrel/" has 13
    // characters, so it is at index 12. The "./" case has no separator, so npos is expected.
    EXPECT_EQ(LastPathSeparator(c.path), c.directory == "./" ? std::string::npos : c.directory.size() - 1);
  }
}

}  // namespace
}  // namespace kestrel
