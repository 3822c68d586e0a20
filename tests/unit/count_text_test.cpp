/*
 * Checks that a count is joined to its noun with a plural s for each value tried except 1, zero
 * included.
 */
#include "util/count_text.h"

#include <gtest/gtest.h>

namespace sx::util {
namespace {

TEST(CountText, OnlyACountOfOneKeepsTheNounSingular) {
  const struct {
    long long count;
    const char* text;
  } cases[] = {{0, "0 sectors"}, {1, "1 sector"}, {2, "2 sectors"}, {2880, "2880 sectors"}};
  for (const auto& c : cases)
    EXPECT_EQ(Counted(c.count, "sector"), c.text);
}

}  // namespace
}  // namespace sx::util
