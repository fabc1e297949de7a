#include <gtest/gtest.h>

#include <string>

#include "services/text_copy.h"

namespace {

TEST(TextCopy, EndsWithATerminatorAndNeverSplitsATwoByteCharacter) {
  const struct {
    std::string source;
    size_t size;
    std::string expected;
  } cases[] = {
      {"abc", 10, "abc"},
      {"abcdef", 4, "abc"},
      {"\x82\xA0\x82\xA2", 5, "\x82\xA0\x82\xA2"},  // two kana fit exactly
      {"\x82\xA0\x82\xA2", 4, "\x82\xA0"},          // the second would leave no room to end
      {"a\x82\xA0", 3, "a"},                        // the kana is left out whole
      {"\xB1\xB2\xB3", 3, "\xB1\xB2"},              // one-byte kana
      {"ab\x82", 10, "ab\x82"},                     // a lead byte at the end stays one byte
      {"", 1, ""},
      {"xyz", 1, ""},
  };
  for (const auto& c : cases) {
    char buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    const size_t n = CopyTextBounded(buffer, c.size, c.source.c_str());
    EXPECT_EQ(std::string(buffer), c.expected) << c.source << " " << c.size;
    EXPECT_EQ(n, c.expected.size());
    EXPECT_EQ(buffer[n], '\0');
  }
  char one[1] = {'#'};
  EXPECT_EQ(CopyTextBounded(one, sizeof(one), nullptr), 0u);
  EXPECT_EQ(one[0], '\0');
}

}  // namespace
