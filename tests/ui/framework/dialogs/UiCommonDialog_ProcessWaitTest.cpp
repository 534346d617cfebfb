// The wait dialog: its size from the unwrapped text and the minimum size,
// its centre at twice its position, the input it takes or leaves to the
// screen below, and Open, which makes one in the process's UI system.
#include <gtest/gtest.h>

#include <algorithm>

#include "DialogRig.h"
#include "tests/ui/framework/UiRig.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"

namespace wait_dialog_test {

using Wait = UiCommonDialog_ProcessWait;
using xgs::ui::ObjectWeak;

class WaitDialogTest : public dialogrig::DialogTest {
protected:
    // The pointer returned is only borrowed, as the lock taken here ends with the statement. It
    // may be used until the dialog is closed or the system cleared; a null means that no Wait was
    // made, so callers check it first.
    Wait* Open(Wait::InitParam& param, ObjectWeak* keep) {
        *keep = system->Create<Wait>(param);
        return dynamic_cast<Wait*>(keep->Lock().Get());
    }
};

TEST_F(WaitDialogTest, TheSizeIsTheTextsOrTheMinimumAndTheCentreTwiceThePosition) {
    std::u16string lines;
    // Forty lines make the text tall enough to reach the height cap, which a short message would
    // never test.
    for (int i = 0; i < 40; ++i) lines += u"one more line\n";
    struct Case {
        const char* name;
        std::u16string message;
        float position[2];
        float minSize[2];
        int32_t width;   // 0: the text's width + 64
        int32_t height;  // 0: the text's height + 64
    };
    // The two cases with many lines fix how the limits rank: the cap alone gives 832, but a
    // minimum of 900 still wins over it. An empty message measures no width, which leaves the 64
    // of margin.
    const Case kCases[] = {
        {"as the host's decision waits", u"Waiting for the host", {0.0f, 75.0f}, {0.0f, 0.0f}, 0, 0},
        {"narrow text, minimum width", u"Wait", {0.0f, 0.0f}, {600.0f, 0.0f}, 600, 0},
        {"minimum height", u"Wait", {-40.0f, 10.0f}, {0.0f, 300.0f}, 0, 300},
        {"many lines: capped", lines, {0.0f, 0.0f}, {0.0f, 0.0f}, 0, 832},
        {"many lines under a taller minimum", lines, {0.0f, 0.0f}, {0.0f, 900.0f}, 0, 900},
        {"empty", u"", {0.0f, 0.0f}, {0.0f, 0.0f}, 64, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Wait::InitParam param;
        param.message = c.message;
        param.position[0] = c.position[0];
        param.position[1] = c.position[1];
        param.minSize[0] = c.minSize[0];
        param.minSize[1] = c.minSize[1];
        ObjectWeak keep;
        Wait* wait = Open(param, &keep);
        ASSERT_NE(wait, nullptr);
        // Measured with the dialog's own letter spacing; any other value would give a different
        // width from the one the dialog computes.
        const float w = Width(c.message, Wait::kLetterSpacing), h = Height(c.message, Wait::kLetterSpacing);
        // The margin is added before the fraction is cut off: a text 100.7 wide gives 164.
        const int32_t width = c.width ? c.width : static_cast<int32_t>(w + 64.0f);
        const int32_t height = c.height ? c.height : static_cast<int32_t>(h + 64.0f);
        const ui::FrameBase::Rect& rect = *wait->GetRect();
        EXPECT_EQ(rect.width, width);
        EXPECT_EQ(rect.height, height);
        // The rectangle's middle placed by the transform: twice the position.
        const tpk::mt::Matrix& at = wait->GetTransform();
        // Half the width is an integer division, so 165 counts as 82. For the position {-40, 10}
        // the centre has to come out at {-80, 20}.
        EXPECT_EQ(static_cast<float>(rect.x) + static_cast<float>(width / 2) + at.m[3][0], 2.0f * c.position[0]);
        EXPECT_EQ(static_cast<float>(rect.y) + static_cast<float>(height / 2) + at.m[3][1], 2.0f * c.position[1]);
        EXPECT_EQ(at.m[3][2], -800.0f);
        EXPECT_EQ(wait->GetKind(), 2);
        // Removes this case's dialog, so the next one starts with an empty system.
        system->Clear();
    }
}

TEST_F(WaitDialogTest, TakingTheInputShutsTheScreenBelowOut) {
    for (uint8_t takes : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(takes));
        uirig::Probe::InitParam below;
        below.name = "below";
        ObjectWeak screen = system->Create<uirig::Probe>(below);
        auto* probe = dynamic_cast<uirig::Probe*>(screen.Lock().Get());
        ASSERT_NE(probe, nullptr);
        probe->EnableInput(-1);
        Frame();
        // The screen must have the input before the dialog opens, or the null expected later would
        // prove nothing.
        ASSERT_NE(probe->lastActive, nullptr);
        Wait::InitParam param;
        param.message = u"Waiting";
        param.takesInput = takes;
        ObjectWeak keep = system->Create<Wait>(param);
        Frames(2);
        // With takes at 0 the screen keeps its input, with 1 it reads null.
        EXPECT_EQ(probe->lastActive != nullptr, takes == 0);
        ui::CloseAndRelease(keep);
        // Ten updates leave time for the folding, during which the input may still be held.
        Frames(10);
        EXPECT_NE(probe->lastActive, nullptr) << "the input is back once it has folded away";
        system->Clear();
    }
}

TEST_F(WaitDialogTest, OpenMakesOneAtTheOriginTakingNoInput) {
    Wait::Handle handle;
    // Any value but 0 will do: it makes the reset by Open visible.
    handle.state = 5;
    Wait::OpenRequest request;
    request.message = u"Press a button on the second pad";
    request.minSize[0] = 700.0f;
    Wait::Open(handle, request);
    EXPECT_EQ(handle.state, 0);
    auto* wait = dynamic_cast<Wait*>(handle.dialog.Lock().Get());
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->GetMessage(), request.message);
    // The larger of the two wins: a text 500 wide needs 564 and gets 700, one 800 wide gets 864.
    // The check therefore holds whatever the font measures.
    EXPECT_EQ(wait->GetRect()->width, std::max(700, static_cast<int32_t>(Width(request.message, 2.0f) + 64.0f)));
    EXPECT_EQ(wait->GetTransform().m[3][0], 0.0f);
    EXPECT_EQ(wait->GetTransform().m[3][1], 0.0f);
    EXPECT_EQ(wait->GetListener().mode, xgs::controller::InputListener::kNever);
}

}  // namespace wait_dialog_test
