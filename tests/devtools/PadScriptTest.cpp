// The timed pad states of `pad_script`: the parser's steps and its refusals
// (fields cut short, values out of range, scripts over the bounds), and the
// scripted pads reading each step's state for its frames, then keeping the
// last one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/console/PadScript.h"

namespace pad_script_test {
namespace {

// Each line holds eight fields: frames, left stick x and y, right stick x and y, left trigger,
// right trigger, buttons. The values sit at the ends of their ranges, and the header comment, the
// empty line and the trailing note must not add steps, so two remain.
TEST(PadScriptTest, ParsesStepsAndSkipsCommentsAndBlankLines) {
    std::vector<db::PadStep> steps;
    std::string error;
    ASSERT_TRUE(db::ParsePadScript(u"# header\r\n\r\n60 0 32767 -100 0 0 255 1000\r\n2 -32768 0 0 32767 7 0 ffff # note\r\n",
                                   steps, error))
        << error;
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].frames, 60);
    EXPECT_EQ(steps[0].state.thumbLY, 32767);
    EXPECT_EQ(steps[0].state.thumbRX, -100);
    EXPECT_EQ(steps[0].state.rightTrigger, 255);
    // The buttons field is read as hex without a prefix: "1000" is 0x1000, the A button, not
    // decimal one thousand.
    EXPECT_EQ(steps[0].state.buttons, pal::pad::kA);
    EXPECT_EQ(steps[1].frames, 2);
    EXPECT_EQ(steps[1].state.thumbLX, -32768);
    EXPECT_EQ(steps[1].state.thumbRY, 32767);
    EXPECT_EQ(steps[1].state.leftTrigger, 7);
    EXPECT_EQ(steps[1].state.buttons, 0xFFFF);
}

TEST(PadScriptTest, RefusesBrokenOrOversizedScriptsNamingTheLine) {
    const std::string longest = std::to_string(db::kMaxPadStepFrames);
    std::u16string tooLong;
    for (int i = 0; i < db::kMaxPadTotalFrames / db::kMaxPadStepFrames + 1; ++i)
        tooLong += std::u16string(longest.begin(), longest.end()) + u" 0 0 0 0 0 0 0\n";
    // A case's line number counts from 1, and "no step" carries none because it concerns the whole
    // text.
    struct Case {
        const char* name;
        std::u16string text;
        const char* error;
    };
    const Case kCases[] = {
        {"cut short", u"10 0 0 0\n", "line 1: eight fields expected"},
        {"no frames", u"0 0 0 0 0 0 0 0\n", "line 1: a value out of range"},
        {"step too long", u"3601 0 0 0 0 0 0 0\n", "line 1: a value out of range"},
        {"stick past its range", u"1 0 0 0 0 0 0 0\n1 32768 0 0 0 0 0 0\n", "line 2: a value out of range"},
        {"trigger past its range", u"1 0 0 0 0 256 0 0\n", "line 1: a value out of range"},
        {"buttons past 16 bits", u"1 0 0 0 0 0 0 10000\n", "line 1: a value out of range"},
        {"longer than allowed", tooLong, "line 11: the script is longer than allowed"},
        {"nothing", u"# only a comment\n", "no step"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<db::PadStep> steps;
        std::string error;
        EXPECT_FALSE(db::ParsePadScript(c.text, steps, error));
        EXPECT_EQ(error, c.error);
        // The stick case matters here: its first line is valid and would leave one step behind if
        // the parser did not drop it on failure.
        EXPECT_TRUE(steps.empty()) << "a refused script leaves no steps of its first lines";
    }
}

TEST(PadScriptTest, ThePadsReadEachStepForItsFramesThenKeepTheLast) {
    std::vector<db::PadStep> steps(2);
    steps[0].frames = 2;
    steps[0].state.thumbLY = 100;
    steps[1].frames = 1;
    steps[1].state.rightTrigger = 200;
    // The backend in place before is kept, to be put back once the scripted pads have been read.
    pal::pad::Backend* before = pal::pad::SetBackend(nullptr);
    db::PlayPadScript(steps);
    std::vector<int> ly, rt;
    uint32_t lastPacket = 0;
    // Each read of pad 0 counts as one frame of the script, so five reads run two frames past its
    // three.
    for (int i = 0; i < 5; ++i) {
        pal::pad::State state;
        ASSERT_EQ(pal::pad::GetState(0, &state), pal::pad::Result::kOk);
        ly.push_back(state.thumbLY);
        rt.push_back(state.rightTrigger);
        if (i < 3) {
            EXPECT_GT(state.packet, lastPacket) << "each frame's state is new";
        }
        lastPacket = state.packet;
    }
    // Reads 1 and 2 get the first step, read 3 the second, and reads 4 and 5 repeat it instead of
    // going back to neutral.
    EXPECT_EQ(ly, (std::vector<int>{100, 100, 0, 0, 0}));
    EXPECT_EQ(rt, (std::vector<int>{0, 0, 200, 200, 200}));
    pal::pad::SetBackend(before);
}

}  // namespace
}  // namespace pad_script_test
