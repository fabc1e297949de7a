/*
 * Checks the small service pieces one at a time: the handle table that packs a kind, a check
 * number and a slot into one handle, CP932, UTF-8 and UTF-16 text conversion, seeded and scripted
 * random draws, point-to-segment distance, the log file and the plain asset reader. The
 * HandleTable tests read a handle back apart with HandleKindOf, HandleCheckOf and HandleSlotOf,
 * and expect Get to return null when the kind, check number or slot does not match a live entry.
 * The random tests call SeedRandom again before each comparison, because RandomUpTo draws from the
 * state that SeedRandom sets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/handle_table.h"
#include "platform/services.h"
#include "tests/support/random_script.h"

namespace {
// The value lets a test see which stored object a handle reaches.
struct Thing {
  int value;
};
}  // namespace

// The first Add into an image table lands in slot 0, and kind 1 is the image kind.
TEST(HandleTable, HandlesCarryKindCheckAndSlot) {
  Kit::HandleTable<Thing> table(Kit::HANDLE_KIND_IMAGE);
  Kit::ObjectHandle h = table.Add(std::make_unique<Thing>(Thing{5}));
  ASSERT_NE(h, -1);
  EXPECT_EQ(Kit::HandleKindOf(h), 1);
  EXPECT_EQ(Kit::HandleSlotOf(h), 0);
  EXPECT_GE(h, 0);
  ASSERT_NE(table.Get(h), nullptr);
  EXPECT_EQ(table.Get(h)->value, 5);
  // Same slot and check number, other kind: refused.
  Kit::ObjectHandle otherKind = Kit::MakeObjectHandle(Kit::HANDLE_KIND_SOUND, Kit::HandleCheckOf(h), 0);
  EXPECT_EQ(table.Get(otherKind), nullptr);
  // Kind 1 is the table's own kind, so only the check number differs here.
  Kit::ObjectHandle otherCheck = Kit::MakeObjectHandle(1, Kit::HandleCheckOf(h) + 1, 0);
  EXPECT_EQ(table.Get(otherCheck), nullptr);
  EXPECT_EQ(table.Get(-1), nullptr);
  // Slot 500 lies outside the table, so Get returns null even though the kind and check number
  // match.
  EXPECT_EQ(table.Get(Kit::MakeObjectHandle(1, Kit::HandleCheckOf(h), 500)), nullptr);
}

// A released slot is reused by the next Add, but with a new check number, so the old handle
// returns null and a second Release of it returns false.
TEST(HandleTable, StaleHandleNeverReachesTheNewOccupant) {
  Kit::HandleTable<Thing> table(Kit::HANDLE_KIND_MODEL);
  Kit::ObjectHandle first = table.Add(std::make_unique<Thing>(Thing{1}));
  EXPECT_TRUE(table.Release(first));
  EXPECT_FALSE(table.Release(first));
  Kit::ObjectHandle second = table.Add(std::make_unique<Thing>(Thing{2}));
  EXPECT_EQ(Kit::HandleSlotOf(second), Kit::HandleSlotOf(first));
  EXPECT_NE(second, first);
  EXPECT_EQ(table.Get(first), nullptr);
  EXPECT_EQ(table.Get(second)->value, 2);
  table.ReleaseAll();
  EXPECT_EQ(table.Get(second), nullptr);
  EXPECT_EQ(table.Count(), 0);
}

TEST(HandleTable, FullTableRefuses) {
  // The second constructor argument caps the table at 3 entries; a fourth Add returns -1.
  Kit::HandleTable<Thing> table(Kit::HANDLE_KIND_SOUND, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(table.Add(std::make_unique<Thing>(Thing{i})), -1);
  EXPECT_EQ(table.Add(std::make_unique<Thing>(Thing{9})), -1);
}

TEST(CodePage932, RoundTripsJapaneseText) {
  std::string utf8 = "コンフィグデータの書き出しに失敗しました。";
  std::string sjis = Kit::Utf8ToCp932(utf8);
  EXPECT_EQ(sjis.size(), 42u);  // 21 two-byte characters
  EXPECT_EQ(Kit::Cp932CharLength(static_cast<uint8_t>(sjis[0])), 2);
  EXPECT_EQ(Kit::Cp932ToUtf8(sjis), utf8);
  EXPECT_EQ(Kit::Cp932ToUtf8("ABC"), "ABC");
  // A lone lead byte at the end is replaced, not overrun.
  std::string broken = sjis.substr(0, 3);
  // The first three bytes are the first character's two bytes and the lead byte of the second; the
  // unpaired lead byte comes out as '?'.
  EXPECT_EQ(Kit::Cp932ToUtf8(broken), "コ?");
  // A non-ASCII path passes through UTF-16 and back unchanged.
  EXPECT_EQ(Kit::Utf16ToUtf8(Kit::Utf8ToUtf16("Vyk/img/画像.png")), "Vyk/img/画像.png");
}

TEST(Random, StaysWithinInclusiveRange) {
  Kit::SeedRandom(1234);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Kit::RandomUpTo(4);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 4);
    seen.insert(v);
  }
  // 2000 draws over the inclusive range 0 to 4 must reach all 5 values.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(Kit::RandomUpTo(0), 0);
  Kit::SeedRandom(99);
  int a = Kit::RandomUpTo(1000000);
  Kit::SeedRandom(99);
  // The same seed gives the same draw.
  EXPECT_EQ(Kit::RandomUpTo(1000000), a);
}

TEST(Random, ScriptedDrawsAreClampedAndTheGeneratorComesBack) {
  {
    // While the script object is alive, RandomUpTo returns its entries in order, clamped to
    // 0..bound, and Asked records each bound it was called with.
    TestRandom::ScriptedRandom script({3, 99, -5, 7});
    EXPECT_EQ(Kit::RandomUpTo(10), 3);
    EXPECT_EQ(Kit::RandomUpTo(10), 10);  // above the bound: clamped
    EXPECT_EQ(Kit::RandomUpTo(10), 0);   // below 0: clamped
    EXPECT_EQ(Kit::RandomUpTo(0), 0);    // a draw with one answer still takes its entry
    EXPECT_EQ(Kit::RandomUpTo(10), 0);   // script used up: the `then` value
    EXPECT_EQ(script.Asked(), (std::vector<int>{10, 10, 10, 0, 10}));
  }
  // After the script goes out of scope, seeded draws repeat again.
  Kit::SeedRandom(99);
  int a = Kit::RandomUpTo(1000000);
  Kit::SeedRandom(99);
  EXPECT_EQ(Kit::RandomUpTo(1000000), a);
}

TEST(Geometry, DistancePointToSegment) {
  struct Case {
    Kit::Vector3 p, a, b;
    float d;
  };
  // Before the start, the closest point is a, so the distance is sqrt(4*4 + 3*3) = 5; a segment of
  // zero length measures from its single point, giving sqrt(3).
  const Case cases[] = {
      {{0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, 1.0f},   // above the middle
      {{3, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 2.0f},   // beyond the end
      {{-4, 0, 3}, {0, 0, 0}, {5, 0, 0}, 5.0f},   // before the start
      {{2, 2, 2}, {1, 1, 1}, {1, 1, 1}, std::sqrt(3.0f)},  // degenerate segment
  };
  for (const Case& c : cases) EXPECT_NEAR(Kit::DistancePointToSegment(c.p, c.a, c.b), c.d, 1e-5f);
}

TEST(Log, WritesLinesToTheLogFile) {
  std::string path = ::testing::TempDir() + "kit_log_test.txt";
  Kit::SetLogPath(path);
  Kit::LogLine("first %d", 1);
  // A line logged from another thread reaches the same file.
  std::thread t([] { Kit::LogLine("from a loader thread"); });
  t.join();
  // The path is reset before the file is read back.
  Kit::SetLogPath("");
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("first 1\n"), std::string::npos);
  EXPECT_NE(ss.str().find("from a loader thread\n"), std::string::npos);
  std::remove(path.c_str());
}

TEST(AssetFiles, PlainReaderRefusesDirectoriesAndMissingFiles) {
  std::vector<uint8_t> out{1, 2, 3};
  // On failure the output vector is emptied, so the earlier bytes 1, 2, 3 are gone; a directory
  // counts as a failure.
  EXPECT_FALSE(Kit::ReadAssetFile(::testing::TempDir().c_str(), out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(Kit::ReadAssetFile("/no/such/file", out));
  std::string path = ::testing::TempDir() + "asset_read.bin";
  {
    std::ofstream f(path, std::ios::binary);
    f << "hello";
  }
  ASSERT_TRUE(Kit::ReadAssetFile(path.c_str(), out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
  std::remove(path.c_str());
}
