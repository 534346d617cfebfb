// The keys of `key_script`: the parser's steps (waits for a screen, for
// listed rooms and for room members, presses counted or until a screen
// opens) and its refusals, each naming the line it stopped at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/console/KeyScript.h"

namespace key_script_test {
namespace {

// Eight lines give six steps, since the header comment and the blank line add none; CRLF endings
// and a comment after a step's words are accepted too.
TEST(KeyScriptTest, ParsesEachKindOfStepAndSkipsCommentsAndBlankLines) {
    std::vector<db::KeyStep> steps;
    std::string error;
    ASSERT_TRUE(db::ParseKeyScript(u"# header\r\n\r\nuntil lobby\r\npress down 2 # note\r\npress return until room 600\r\n"
                                   u"rooms 1\r\nmembers 2 900\r\nframes 30\r\n",
                                   steps, error))
        << error;
    // Stops the test here on a wrong count, because the checks below index up to steps[5].
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].kind, db::KeyStep::kUntil);
    EXPECT_EQ(steps[0].frames, 3600) << "the default bound";
    EXPECT_EQ(steps[1].kind, db::KeyStep::kPress);
    // Virtual-key codes: 0x28 is the down arrow, 0x0D below is Return.
    EXPECT_EQ(steps[1].key, 0x28u);
    EXPECT_EQ(steps[1].count, 2);
    EXPECT_EQ(steps[1].screen, -1) << "a counted press waits for no screen";
    EXPECT_EQ(steps[2].key, 0x0Du);
    // Screens are compared only with -1 and with each other, so the test does not depend on their
    // numbering.
    EXPECT_NE(steps[2].screen, -1);
    EXPECT_NE(steps[2].screen, steps[0].screen);
    // After "until SCREEN" the number bounds the wait in frames; it is not a press count.
    EXPECT_EQ(steps[2].frames, 600);
    EXPECT_EQ(steps[3].kind, db::KeyStep::kRooms);
    EXPECT_EQ(steps[3].count, 1);
    EXPECT_EQ(steps[4].kind, db::KeyStep::kMembers);
    EXPECT_EQ(steps[4].frames, 900);
    EXPECT_EQ(steps[5].kind, db::KeyStep::kFrames);
    // A "frames" step keeps its number in count, not in frames.
    EXPECT_EQ(steps[5].count, 30);
}

TEST(KeyScriptTest, RefusesBrokenScriptsNamingTheLine) {
    std::u16string tooLong;
    for (size_t i = 0; i <= db::kMaxKeySteps; ++i) tooLong += u"frames 1\n";
    struct Case {
        const char* name;
        std::u16string text;
        const char* error;
    };
    // Lines count from 1, comments included. "no step" carries no line number, as no single line
    // is at fault. After a key, a missing and an unknown screen share one message.
    const Case kCases[] = {
        {"empty", u"# nothing\n", "no step"},
        {"unknown step", u"frames 1\njump\n", "line 2: no step \"jump\""},
        {"unknown screen", u"until hangar\n", "line 1: no screen \"hangar\""},
        {"unknown key", u"press f13\n", "line 1: no key \"f13\""},
        {"press until nothing", u"press return until\n", "line 1: \"until SCREEN\" expected after the key"},
        {"press until unknown", u"press return until hangar\n", "line 1: \"until SCREEN\" expected after the key"},
        {"press with words", u"press return twice\n", "line 1: a count or \"until SCREEN\" expected after the key"},
        {"frames without count", u"frames\n", "line 1: a count expected"},
        {"count zero", u"press up 0\n", "line 1: a value out of range"},
        {"bound too long", u"until room 36001\n", "line 1: a value out of range"},
        {"too many steps", tooLong, "line 513: the script is longer than allowed"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so no earlier message can satisfy the comparison.
        std::vector<db::KeyStep> steps;
        std::string error;
        EXPECT_FALSE(db::ParseKeyScript(c.text, steps, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace key_script_test
