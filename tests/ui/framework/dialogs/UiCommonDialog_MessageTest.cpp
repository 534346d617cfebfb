// The message dialog: its window's size from the measured title and message
// (at least 300 wide, wrapped at the maximum width, its height capped), the
// buttons' places, the answers through decide, Left and Right, cancel and
// the auto-decide timer, and a close from outside that answers nothing; the
// texture dialog's taller window with its buttons moved down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DialogRig.h"
#include "framework/input/UiInput.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"

namespace message_dialog_test {

using Dialog = UiCommonDialog_Message;
using xgs::ui::ObjectWeak;

// Builds message dialogs from tables of cases and compares their layout, cursor items and answers
// with values measured by the same font. A case opens a dialog, runs frames with pressed or repeat
// words, then reads the shared result record, the callback's count and the weak handle that shows
// whether the dialog is gone. The cases of one table share the UI system and the trace, so the
// loops that leave a dialog open clear the system before the next case. Time stands still unless a
// test moves the clock.
class MessageDialogTest : public dialogrig::DialogTest {
protected:
    // Stores the weak handle in keep and returns a raw pointer for reading. The lock ends with the
    // statement, so the pointer does not keep the dialog alive; it is null when the handle locks
    // to nothing or to another type.
    Dialog* Open(Dialog::InitParam& param, ObjectWeak* keep) {
        *keep = system->Create<Dialog>(param);
        return dynamic_cast<Dialog*>(keep->Lock().Get());
    }
    static std::u16string Times(std::u16string_view piece, int n) {
        std::u16string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    }
};

TEST_F(MessageDialogTest, TheWindowFollowsTheTextAtLeast300WideWrappedAt800AndNoTallerThan832) {
    // Sixty wide characters without a space, so the text has to be broken inside the run to fit
    // the maximum width.
    const std::u16string wide = Times(u"\u3042", 60);
    // Forty short lines: tall enough to reach the height cap, yet narrower than 300, so the width
    // stays at its minimum.
    std::u16string tall;
    for (int i = 0; i < 40; ++i) tall += u"line\n";
    struct Case {
        const char* name;
        std::u16string title;
        std::u16string message;
        float textWidth;  // 0: as measured
        // 0 here means the width is worked out from the measured text, as for the title case.
        int32_t width;
        bool capped;
    };
    const Case kCases[] = {
        {"one word, no title", u"", u"Yes", 300.0f, 364, false},
        {"over 800 wide: wrapped", u"", wide, 800.0f, 864, false},
        {"a title wider than the message", Times(u"T", 30), u"x", 0.0f, 0, false},
        {"very long: capped", u"", tall, 300.0f, 364, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Dialog::InitParam param;
        param.title = c.title;
        param.message = c.message;
        ObjectWeak keep;
        Dialog* dialog = Open(param, &keep);
        ASSERT_NE(dialog, nullptr);
        const ui::DialogLayout& layout = dialog->GetLayout();
        const float textWidth = c.textWidth > 0.0f ? c.textWidth : Width(c.title);
        // Without this guard a title under 300 would be hidden by the minimum width and the case
        // would prove nothing.
        if (c.textWidth == 0.0f) ASSERT_GT(textWidth, 300.0f) << "the title sets the width";
        EXPECT_EQ(layout.textWidth, textWidth);
        // The 64 is a margin of 32 on both sides, which is also originX. A title measured at 412.5
        // gives 476.5, cut to 476.
        const int32_t width = c.width > 0 ? c.width : static_cast<int32_t>(textWidth + 64.0f);
        const ui::FrameBase::Rect& rect = *dialog->GetRect();
        EXPECT_EQ(rect.width, width);
        // The rectangle is centred on its own position: 364 wide starts at -182. The halving is
        // done on whole numbers, so 477 starts at -238.
        EXPECT_EQ(rect.x, -(width / 2));
        EXPECT_EQ(layout.originX, 32.0f);
        EXPECT_EQ(layout.originY, Height(c.title) + 16.0f);
        // The message's height is that of its lines as wrapped at the area's
        // width, the buttons 32 below it.
        float lineWidth = 0.0f, lineHeight = 0.0f;
        // Height sets no wrap width, so the message is measured here with its own parameters. They
        // have to match the dialog's, letter spacing included, or the lines would break elsewhere.
        xgl::Font::TextParam wrap = ui::DialogMeasureParam(ui::DialogLayout::kLetterSpacing);
        wrap.wrapWidth = 800;
        UiResource::CurrentFont()->MeasureText(c.message.c_str(), &lineWidth, &lineHeight, wrap, false);
        EXPECT_EQ(layout.messageHeight, lineHeight);
        if (c.message == wide) EXPECT_GT(lineHeight, 2.0f * Height(u"x")) << "wrapped onto several lines";
        // This holds for the capped case too: the cap limits the window's rectangle, not the
        // measured message or the place of the buttons worked out from it.
        EXPECT_EQ(layout.buttonTop, layout.originY + lineHeight + 32.0f);
        // Below buttonTop come the 32-high button row and a margin of 32. A buttonTop of 104 gives
        // a height of 168, and y is then -84.
        const int32_t height = c.capped ? 832 : static_cast<int32_t>(layout.buttonTop + 32.0f + 32.0f);
        EXPECT_EQ(rect.height, height);
        EXPECT_EQ(rect.y, -(height / 2));
        // Its place: the position at z -800.
        EXPECT_EQ(dialog->GetTransform().m[3][2], -800.0f);
        // Removes this case's dialog at once, without waiting for it to fold away, so the next
        // case starts with an empty system.
        system->Clear();
    }
}

TEST_F(MessageDialogTest, YesAndNoSitEitherSideOfTheCentreAndOkInTheMiddle) {
    struct Case {
        const char* name;
        uint8_t flags;
        std::vector<int32_t> xs;  // filled below from the labels
        int32_t selected;
    };
    const float yes = Width(u"Yes"), no = Width(u"No"), ok = Width(u"OK");
    // A font that measured nothing would let the places and widths below agree at zero.
    ASSERT_GT(yes, 0.0f);
    ASSERT_LT(yes, 125.0f) << "a label narrower than a drawn button";
    // A 300-wide area: the centre at (300 + 64) / 2.
    const int32_t centre = 182;
    // OK is centred on 150, half of the text area, while the pair is placed around 182, half of
    // the window: Yes at 182 - 125 - 16 = 41 and No at 182 + 16 = 198.
    const Case kCases[] = {
        {"OK", 0, {150 - static_cast<int32_t>(ok) / 2}, 0},
        {"Yes and No", Dialog::kYesNo, {centre - 125 - 16, centre + 16}, 0},
        {"No first", Dialog::kYesNo | Dialog::kDefaultNo, {centre - 125 - 16, centre + 16}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Dialog::InitParam param;
        param.message = u"Go?";
        param.flags = c.flags;
        ObjectWeak keep;
        Dialog* dialog = Open(param, &keep);
        ASSERT_NE(dialog, nullptr);
        const UiCursor_Model& cursor = dialog->GetCursor();
        ASSERT_EQ(cursor.ItemCount(), c.xs.size());
        // The first label depends on the number of buttons; the second entry is read only when
        // there are two.
        const float widths[] = {c.xs.size() == 1 ? ok : yes, no};
        for (size_t i = 0; i < c.xs.size(); ++i) {
            SCOPED_TRACE(i);
            const ui::CursorBase::Item* item = cursor.GetItem(static_cast<int32_t>(i));
            EXPECT_EQ(item->rect.x, c.xs[i]);
            EXPECT_EQ(item->rect.y, static_cast<int32_t>(dialog->GetLayout().buttonTop));
            // The item is as wide as its label, cut to a whole number, and not as wide as the 125
            // used to place the pair.
            EXPECT_EQ(item->rect.width, static_cast<int32_t>(widths[i]));
            EXPECT_EQ(item->rect.height, 32);
            // The value is the button's index: 0 for OK or Yes and 1 for No, which the next test
            // sees answered as 1 and 2.
            EXPECT_EQ(item->value, i);
        }
        EXPECT_EQ(cursor.GetIndex(), c.selected);
        system->Clear();
    }
}

TEST_F(MessageDialogTest, EachInputGivesItsAnswerOnceAndTheDialogFoldsAway) {
    constexpr uint32_t kDecide = xgs::kUiDecide, kCancel = xgs::kUiCancel;
    constexpr uint32_t kLeft = xgs::kUiLeft, kRight = xgs::kUiRight;
    // One frame of input. Decide and cancel go in the pressed word, Left and Right in the repeat
    // word.
    struct Step {
        uint32_t pressed;
        uint32_t repeat;
    };
    struct Case {
        const char* name;
        uint8_t flags;
        std::vector<Step> steps;
        int32_t answer;  // 0: none
    };
    // The two "stays" cases show that the selection does not wrap: a wrap from Yes to No, or back,
    // would turn the answer round. Right then Left goes 0, 1, 0 and answers 1. With cancel and
    // decide in one frame cancel wins, giving 3 and not 1.
    const Case kCases[] = {
        {"OK", 0, {{kDecide, 0}}, 1},
        {"Yes", Dialog::kYesNo, {{kDecide, 0}}, 1},
        {"No first, decided at once", Dialog::kYesNo | Dialog::kDefaultNo, {{kDecide, 0}}, 2},
        {"Left on Yes stays", Dialog::kYesNo, {{0, kLeft}, {kDecide, 0}}, 1},
        {"Right then decide", Dialog::kYesNo, {{0, kRight}, {kDecide, 0}}, 2},
        {"Right then Left", Dialog::kYesNo, {{0, kRight}, {0, kLeft}, {kDecide, 0}}, 1},
        {"Right at No stays", Dialog::kYesNo | Dialog::kDefaultNo, {{0, kRight}, {kDecide, 0}}, 2},
        {"cancel when cancelable", Dialog::kYesNo | Dialog::kCancelable, {{kCancel, 0}}, 3},
        {"cancel and decide at once", Dialog::kCancelable, {{kCancel | kDecide, 0}}, 3},
        {"cancel ignored otherwise", Dialog::kYesNo, {{kCancel, 0}}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        Dialog::Result handed;
        Dialog::InitParam param;
        param.message = u"Go?";
        param.flags = c.flags;
        // Starts from a used record, decided with 9, so that the clearing at creation can be seen;
        // a fresh record would pass without it.
        param.result = std::make_shared<Dialog::Result>(Dialog::Result{true, 9});
        param.callback = [&](const ui::Base::CommonCallbackResult& result, void* context) {
            ++calls;
            EXPECT_TRUE(result.IsValid());
            EXPECT_EQ(context, &calls);
            // Copied inside the callback, so the checks after the frames do not depend on how long
            // the handed result lives.
            handed = *result.GetResultAs<Dialog::Result>();
        };
        param.context = &calls;
        // The test's own share of the record keeps it readable after the dialog is gone.
        const std::shared_ptr<Dialog::Result> result = param.result;
        ObjectWeak keep;
        ASSERT_NE(Open(param, &keep), nullptr);
        EXPECT_FALSE(result->decided) << "cleared at creation";
        EXPECT_EQ(result->answer, 0);
        Frame();
        for (const Step& step : c.steps) Frame(step.pressed, step.repeat);
        // The answer is not expected in the very frame of the press: without button models the
        // press ends at the next update, and three frames leave room for that.
        Frames(3);
        EXPECT_EQ(result->decided, c.answer != 0);
        EXPECT_EQ(result->answer, c.answer);
        EXPECT_EQ(calls, c.answer != 0 ? 1 : 0);
        if (calls == 1) {
            EXPECT_TRUE(handed.decided);
            EXPECT_EQ(handed.answer, c.answer);
        }
        // Expected for the cancel answer and for no other. Traced searches all that was captured
        // since the last clearing, which is why each case ends with ClearTrace.
        EXPECT_EQ(Traced("ui::PlayMenuSe(\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab)"), c.answer == 3);
        // Folded away within its 0.1 s.
        Frames(8);
        if (c.answer != 0) {
            EXPECT_TRUE(keep.Expired());
        } else {
            ASSERT_FALSE(keep.Expired());
        }
        // A later decide answers a dialog still open, and nothing once answered.
        Frame(kDecide);
        Frames(12);
        EXPECT_EQ(calls, 1);
        system->Clear();
        // Without this the trace of a cancel case would still be found in the next case, which
        // expects none.
        ClearTrace();
    }
}

TEST_F(MessageDialogTest, TheTimerDecidesAfterItsSecondsAndOnlyWhileTheDialogHasTheInput) {
    struct Case {
        const char* name;
        bool input;
    };
    for (const Case& c : {Case{"with the input", true}, Case{"input held elsewhere", false}}) {
        SCOPED_TRACE(c.name);
        Dialog::InitParam param;
        param.message = u"Starting soon";
        param.flags = Dialog::kYesNo | Dialog::kDefaultNo;
        param.autoDecideSeconds = 5;
        param.result = std::make_shared<Dialog::Result>();
        const std::shared_ptr<Dialog::Result> result = param.result;
        ObjectWeak keep;
        ASSERT_NE(Open(param, &keep), nullptr);
        // The case without input passes a null input to the update, which is not the same as a
        // frame with nothing pressed.
        const auto frame = [&] { c.input ? Frame() : FrameWithoutInput(); };
        // The clock moves before the first frame, so the five seconds are counted from creation.
        // Frames do not move this clock.
        AdvanceSeconds(5.0);
        frame();
        frame();
        EXPECT_FALSE(result->decided) << "not yet at 5 s";
        // Exactly 5 s is not enough; 5.02 s is past the limit.
        AdvanceSeconds(0.02);
        frame();
        frame();
        frame();
        EXPECT_EQ(result->decided, c.input);
        // The dialog opens with No selected, so the timer answers 2 and not the 1 of Yes.
        EXPECT_EQ(result->answer, c.input ? 2 : 0) << "the selected button";
        if (!c.input) {
            // The clock is not moved again: the time that passed without input still counts, and
            // the overdue decision comes within these frames.
            Frame();
            Frames(2);
            EXPECT_TRUE(result->decided) << "once the input is back";
        }
        system->Clear();
    }
}

TEST_F(MessageDialogTest, ClosedFromOutsideItAnswersNothing) {
    for (bool byMessage : {false, true}) {
        SCOPED_TRACE(byMessage ? "close message" : "CloseAndRelease");
        int calls = 0;
        Dialog::InitParam param;
        param.message = u"Go?";
        param.flags = Dialog::kYesNo;
        param.result = std::make_shared<Dialog::Result>();
        param.callback = [&](const ui::Base::CommonCallbackResult&, void*) { ++calls; };
        const std::shared_ptr<Dialog::Result> result = param.result;
        ObjectWeak keep = system->Create<Dialog>(param);
        // A second handle to watch the dialog, so the check below does not depend on what
        // CloseAndRelease leaves in keep.
        ObjectWeak held = keep;
        Frames(2);
        if (byMessage) {
            xgs::ui::UiMessage message;
            message.target = 2;
            system->SendMessage(xgs::ui::kUiMessageCloseRequest, &message);
        } else {
            ui::CloseAndRelease(keep);
        }
        // Pressed after the close was asked for: a dialog on its way out must not turn a late
        // decide into an answer.
        Frame(xgs::kUiDecide);
        Frames(10);
        EXPECT_TRUE(held.Expired());
        EXPECT_FALSE(result->decided);
        EXPECT_EQ(result->answer, 0);
        EXPECT_EQ(calls, 0);
    }
}

TEST_F(MessageDialogTest, TheTextureDialogIs100TallerWithItsButtonsAboveTheNewBottom) {
    UiCommonDialog_TextureDialog::InitParam param;
    param.title = u"Saving";
    param.message = u"Do not switch off.";
    param.imagePath = u"app:/Menu/NowSavingImage.dds";  // not there: no image, traced
    ObjectWeak keep = system->Create<UiCommonDialog_TextureDialog>(param);
    auto* dialog = dynamic_cast<UiCommonDialog_TextureDialog*>(keep.Lock().Get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->HasImage());
    EXPECT_TRUE(Traced("UiCommonDialog_TextureDialog( image not loaded : app:/Menu/NowSavingImage.dds )"));
    const ui::DialogLayout& layout = dialog->GetLayout();
    // The layout keeps the message dialog's own height and the 100 is added on top: a layout
    // height of 200 gives a window of 300, with y at -150.
    const auto height = static_cast<int32_t>(layout.windowHeight + 100.0f);
    EXPECT_EQ(dialog->GetRect()->height, height);
    EXPECT_EQ(dialog->GetRect()->y, -(height / 2));
    EXPECT_EQ(layout.originY, Height(u"Saving") + 16.0f) << "the text stays where it was";
    const UiCursor_Model& cursor = dialog->GetCursor();
    ASSERT_EQ(cursor.ItemCount(), 1u) << "the first row of buttons is gone";
    const auto width = static_cast<int32_t>(layout.windowWidth);
    // The button's 32 and a margin of 32 up from the new bottom, the same distance the message
    // dialog keeps.
    EXPECT_EQ(cursor.GetItem(0)->rect.y, height - 64);
    // In a 364-wide window a label 40 wide starts at 182 - 20 - 50 = 112.
    EXPECT_EQ(cursor.GetItem(0)->rect.x, width / 2 - static_cast<int32_t>(Width(u"OK")) / 2 - 50);
}

}  // namespace message_dialog_test
