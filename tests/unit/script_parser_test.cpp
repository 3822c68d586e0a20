/*
 * Feeds script text to ParseScript and checks both outcomes: a list of commands in script order,
 * or an error that carries a line number and leaves the list empty. One long script covers the
 * accepted forms, and a table of short ones covers the rejected forms.
 */
#include "app/script.h"

#include <gtest/gtest.h>

namespace sx::script {
namespace {

TEST(ScriptParser, ParsesEveryCommand) {
  ParseResult r = ParseScript(
      "wait 250\n"
      "waitidle\n"
      "waitidle 900\n"
      "move 10 20\n"
      "press 1 2 right\n"
      "click 300 290\n"
      "key Left\n"
      "keyup q\n"
      "answer Retry\n"
      "input  my disk.SAV\n"
      "input-cancel\n"
      "disk change other.img\n"
      "disk eject\n"
      "screenshot about a.png\n"
      "dump d.txt\n"
      "autoanswer on\n"
      "close\n");
  // Both asserts must hold before the reads by index below, which would otherwise run past the end
  // of the list.
  ASSERT_FALSE(r.error) << r.error->message;
  ASSERT_EQ(r.commands.size(), 17u);
  EXPECT_EQ(r.commands[0].ms, 250);
  EXPECT_EQ(r.commands[1].ms, kDefaultWaitIdleMs);
  EXPECT_EQ(r.commands[2].ms, 900);
  EXPECT_TRUE(r.commands[4].right);
  EXPECT_EQ(r.commands[5].op, Op::Click);
  // 37 is the Windows virtual key code of the left arrow; a letter key gives its upper-case
  // character, so "q" becomes 'Q'.
  EXPECT_EQ(r.commands[6].keyCode, 37);
  EXPECT_EQ(r.commands[7].keyCode, 'Q');
  EXPECT_EQ(r.commands[9].text, " my disk.SAV");  // the rest of the line after one blank
  EXPECT_EQ(r.commands[11].file, "other.img");
  EXPECT_TRUE(r.commands[13].about);
  EXPECT_EQ(r.commands[16].op, Op::Close);
  EXPECT_EQ(r.commands[16].line, 17);
}

TEST(ScriptParser, ErrorsNameTheLine) {
  struct Case {
    const char* script;
    int line;
  };
  for (Case c : {Case{"wait 10\nfrobnicate\n", 2}, Case{"wait ten\n", 1}, Case{"\nmove 1\n", 2},
                 Case{"click 1 2 middle\n", 1}, Case{"key F13\n", 1}, Case{"answer Maybe\n", 1},
                 Case{"close\nwait 1\n", 2}, Case{"disk spin\n", 1}, Case{"wait -5\n", 1},
                 Case{"autoanswer yes\n", 1}}) {
    ParseResult r = ParseScript(c.script);
    ASSERT_TRUE(r.error) << c.script;
    EXPECT_EQ(r.error->line, c.line) << c.script;
    EXPECT_TRUE(r.commands.empty());
  }
}

}  // namespace
}  // namespace sx::script
