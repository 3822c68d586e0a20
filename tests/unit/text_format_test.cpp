/*
 * Checks the helpers that turn numbers, texts and times into display strings of fixed width, where
 * a value too long for its width is kept whole.
 */
#include <gtest/gtest.h>

#include "render/text_format.h"

namespace sx::render {
namespace {

TEST(TextFormat, ZeroPadding) {
  EXPECT_EQ(ZeroPad3(5), "005");
  EXPECT_EQ(ZeroPad3(100), "100");
  EXPECT_EQ(ZeroPad3(1000), "1000");
  // The sign counts toward the width and the zeros go in front of it.
  EXPECT_EQ(ZeroPad(-5, 4), "00-5");
  EXPECT_EQ(ZeroPad(42, 7), "0000042");
  EXPECT_EQ(ZeroPad(12345, 4), "12345");
}

TEST(TextFormat, PadRightFillsWithBlanksOnly) {
  EXPECT_EQ(PadRight(40, " "), std::string(40, ' '));
  EXPECT_EQ(PadRight(20, "SCTRX.SAV"), "SCTRX.SAV" + std::string(11, ' '));
  EXPECT_EQ(PadRight(3, "ABCDE"), "ABCDE");
}

TEST(TextFormat, HoursMinutesSeconds) {
  struct Case {
    long long seconds;
    const char* text;
  };
  // Hours do not wrap at 24: 90600 is 25 * 3600 + 600. For negative times each part carries its
  // own sign, as -3661 divides into -1, -1 and -1.
  for (Case c : {Case{0, "00:00:00"}, Case{3661, "01:01:01"}, Case{59, "00:00:59"},
                 Case{86399, "23:59:59"}, Case{90600, "25:10:00"}, Case{360000, "100:00:00"},
                 Case{-5, "00:00:-5"}, Case{-3661, "-1:-1:-1"}})
    EXPECT_EQ(FormatHms(c.seconds), c.text) << c.seconds;
}

TEST(TextFormat, SecondsOfDayOnTheTwentyFourHourClock) {
  platform::LocalTime t;
  t.hour = 23;
  t.minute = 59;
  t.second = 59;
  EXPECT_EQ(SecondsOfDay(t), 86399);
  t.hour = 0;
  t.minute = 1;
  t.second = 2;
  EXPECT_EQ(SecondsOfDay(t), 62);
}

}  // namespace
}  // namespace sx::render
