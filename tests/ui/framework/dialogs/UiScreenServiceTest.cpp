// The scripts' screen service of the UI layer: the records of the message,
// texture, error and wait dialogs as the scripts fill them become dialogs
// of the process's UI system (texts looked up, style bits and player
// mapped); the answer lands in the caller's slot only while the caller holds
// it; broadcasts, the script's message and the reset reach the system; and
// without a UI system every row answers as the stand-in does.
#include <gtest/gtest.h>

#include <memory>

#include "DialogRig.h"
#include "framework/input/UiInput.h"
#include "ui/framework/dialogs/UiCommonDialog_ErrorMessage.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_MissionFailed.h"
#include "ui/framework/dialogs/UiCommonDialog_Platform.h"
#include "ui/framework/dialogs/UiExit.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"
#include "ui/framework/dialogs/UiScreenService.h"

namespace screen_service_test {

using xgs::ui::DialogResult;
using xgs::ui::MessageDialogRecord;

// The base rig supplies `system`, `Frame` and `Frames`; the service is only the way in. A test
// makes a dialog through `service`, then drives it with frames of input and inspects the system it
// landed in.
class UiScreenServiceTest : public dialogrig::DialogTest {
protected:
    ui::UiScreenService& service = ui::GetUiScreenService();
};

TEST_F(UiScreenServiceTest, AScriptsQuestionBecomesAMessageDialogWhoseAnswerLandsInTheCallersSlot) {
    // `style` is the script's number and `flags` spells the same choice in the dialog's own bits:
    // 1 is yes/no, 3 adds no first, 5 adds cancelable. The expected starting index is derived from
    // the kDefaultNo bit of `flags`.
    struct Case {
        const char* name;
        int32_t buttons;
        uint32_t style;
        int32_t player;
        uint8_t flags;
        uint32_t pressed;
        int32_t code;
    };
    // The codes follow the button, not its label: 1 for the first, 2 for the second, 3 for a
    // cancel. In "no first" the cursor starts at index 1, so Decide without any move already gives
    // 2.
    const Case kCases[] = {
        {"one button", 1, 0, -1, 0, xgs::kUiDecide, 1},
        {"yes or no", 2, 1, 0, UiCommonDialog_Message::kYesNo, xgs::kUiDecide, 1},
        {"no first", 2, 3, -1, UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo, xgs::kUiDecide,
         2},
        {"cancelable", 2, 5, 1, UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kCancelable, xgs::kUiCancel,
         3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh slot for each case, so an answer left by the case before cannot satisfy the
        // checks below.
        auto slot = std::make_shared<DialogResult>();
        MessageDialogRecord record;
        record.titleKey = u"Test_Title";
        record.messageKey = u"Test_Ask";
        record.buttons = c.buttons;
        record.style = c.style;
        record.player = c.player;
        record.maxTextWidth = 640;
        record.result = slot;
        const tpk::ut::SmartPtr<xgs::ui::ScreenObject> screen = service.CreateMessageDialog(record);
        auto* dialog = dynamic_cast<UiCommonDialog_Message*>(screen.Get());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetTitle(), u"A title");
        EXPECT_EQ(dialog->GetMessage(), u"Overwrite the save?");
        // The player passes through as the input group unchanged, -1 included.
        EXPECT_EQ(dialog->GetInputGroup(), c.player);
        EXPECT_EQ(dialog->GetKind(), 2);
        EXPECT_EQ(dialog->GetCursor().ItemCount(), c.buttons == 2 ? 2u : 1u);
        EXPECT_EQ(dialog->GetCursor().GetIndex(), (c.flags & UiCommonDialog_Message::kDefaultNo) ? 1 : 0);
        EXPECT_EQ(dialog->GetCursor().GetButton(0).label, c.buttons == 2 ? u"Yes" : u"OK");
        // One frame without input comes first: the dialog must not decide by itself. The press
        // then gets two more frames before the slot is read, so the test does not demand an answer
        // within the frame of the press.
        Frame();
        EXPECT_FALSE(slot->decided);
        Frame(c.pressed);
        Frames(2);
        EXPECT_EQ(slot->decided, 1);
        EXPECT_EQ(slot->code, c.code);
        // The answered dialog is removed before the next case, so that case's presses can reach
        // only its own dialog.
        system->Clear();
    }
}

// The slot's owner goes away between the opening of the dialog and its answer. The dialog must
// still take the press, close and leave the system, with nowhere to write the result.
TEST_F(UiScreenServiceTest, AnAnswerAfterTheCallerLetItsSlotGoIsWrittenNowhere) {
    auto slot = std::make_shared<DialogResult>();
    const std::weak_ptr<DialogResult> watch = slot;
    MessageDialogRecord record;
    record.messageKey = u"Test_Ask";
    record.result = slot;
    ASSERT_TRUE(service.CreateMessageDialog(record));
    Frame();
    // The mission that opened it is released; a new one opens its own.
    slot.reset();
    // `record` is still in scope and the dialog still open, so the expiry proves that neither of
    // them keeps the slot alive. If either held a strong reference, a late answer would land in a
    // slot nobody reads.
    ASSERT_TRUE(watch.expired());
    Frame(xgs::kUiDecide);
    // Ten frames leave time for the closing to run its course before the list of live objects is
    // checked.
    Frames(10);
    EXPECT_TRUE(system->LiveObjects().empty()) << "answered and folded away";
}

// One record serves both the texture and the error dialog; the extra argument of each call (the
// picture's path, the error code) is what the record does not carry.
TEST_F(UiScreenServiceTest, TheOtherDialogsComeFromTheirRecords) {
    MessageDialogRecord record;
    record.titleKey = u"Test_Title";
    record.messageKey = u"Test_Ask";
    record.player = 1;
    auto slot = std::make_shared<DialogResult>();
    record.result = slot;
    const auto texture = service.CreateTextureDialog(record, u"app:/Menu/NowSavingImage.dds");
    auto* textureDialog = dynamic_cast<UiCommonDialog_TextureDialog*>(texture.Get());
    ASSERT_NE(textureDialog, nullptr);
    EXPECT_EQ(textureDialog->GetMessage(), u"Overwrite the save?");
    // The dialog is 100 taller than the layout's window height. The sum is made in float and cut
    // to an integer, as the rectangle holds whole units.
    EXPECT_EQ(textureDialog->GetRect()->height, static_cast<int32_t>(textureDialog->GetLayout().windowHeight + 100.0f));

    // Code 7 gives the dialog a second item beside its first; the player of the record arrives as
    // the input group here too.
    const auto error = service.CreateErrorDialog(record, 7);
    auto* errorDialog = dynamic_cast<UiCommonDialog_ErrorMessage*>(error.Get());
    ASSERT_NE(errorDialog, nullptr);
    EXPECT_EQ(errorDialog->GetCursor().ItemCount(), 2u) << "the code is its detail code";
    EXPECT_EQ(errorDialog->GetInputGroup(), 1);

    const auto wait = service.CreateProcessWait(u"Test_Wait");
    auto* waitDialog = dynamic_cast<UiCommonDialog_ProcessWait*>(wait.Get());
    ASSERT_NE(waitDialog, nullptr);
    EXPECT_EQ(waitDialog->GetMessage(), u"Waiting");
    EXPECT_EQ(waitDialog->GetListener().mode, xgs::controller::InputListener::kExclusive) << "it takes the input";
}

// Keeps the script's messages (type 11) it is sent.
class ScriptListener final : public xgs::ui::Object {
public:
    explicit ScriptListener(InitParamBase& param) : Object(param) {}
    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context&) override {}
    // The payload is an untyped pointer, so it is cast only once the type says script message and
    // the pointer is not null. The handler returns true for other types as well, without recording
    // them.
    bool OnMessage(uint32_t type, void* message) override {
        if (type == xgs::ui::kUiMessageScript && message) {
            const auto* posted = static_cast<const xgs::ui::UiScriptMessage*>(message);
            got.emplace_back(posted->first, posted->second);
        }
        return true;
    }
    // The pairs in order of arrival; a message delivered twice would show as a second entry and
    // fail the comparison.
    std::vector<std::pair<int32_t, int32_t>> got;
};

// The listener and a wait dialog live side by side, so one broadcast meets both a screen that uses
// it and one that does not.
TEST_F(UiScreenServiceTest, BroadcastsTheScriptsMessageAndTheResetReachTheSystem) {
    ScriptListener::InitParam param;
    const xgs::ui::ObjectWeak made = system->Create<ScriptListener>(param);
    ASSERT_TRUE(service.CreateProcessWait(u"Test_Wait"));
    Frame();
    // Every screen hears it; the dialogs, which have no use for it, ignore it.
    service.PostScriptMessage(1, 0);
    auto listener = xgs::ui::LockAs<ScriptListener>(made);
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->got, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
    // The existence query: the wait dialog is a kind-2 screen.
    EXPECT_TRUE(service.SendMessage(xgs::ui::kUiMessageQuery, 2));
    // The listener returns true to whatever it gets, so a false here shows that its return value
    // does not pass for a screen of kind 4.
    EXPECT_FALSE(service.SendMessage(xgs::ui::kUiMessageQuery, 4));
    // The reset has to empty both lists: objects already live and those still waiting to be taken
    // in.
    service.ReleaseAll();
    EXPECT_TRUE(system->LiveObjects().empty());
    EXPECT_EQ(system->PendingCount(), 0u);
}

TEST_F(UiScreenServiceTest, TheMissionFailedExitAndChatRestrictionRowsMakeTheirDialogs) {
    // The host's form: Exit lands as code 2 in the caller's slot.
    auto slot = std::make_shared<DialogResult>();
    const tpk::ut::SmartPtr<xgs::ui::ScreenObject> failed = service.CreateMissionFailed(false, slot);
    ASSERT_NE(dynamic_cast<UiCommonDialog_MissionFailed*>(failed.Get()), nullptr);
    Frame();
    // Right moves the cursor from the first button to the second, so the Decide of the next frame
    // answers 2 rather than 1.
    Frame(0, xgs::kUiRight);
    Frame(xgs::kUiDecide);
    EXPECT_EQ(slot->decided, 1);
    EXPECT_EQ(slot->code, 2);
    system->Clear();
    // The guest's form never answers.
    auto guestSlot = std::make_shared<DialogResult>();
    const tpk::ut::SmartPtr<xgs::ui::ScreenObject> guest = service.CreateMissionFailed(true, guestSlot);
    ASSERT_NE(dynamic_cast<UiCommonDialog_MissionFailed_Client*>(guest.Get()), nullptr);
    Frames(3);
    EXPECT_EQ(guestSlot->decided, 0);
    system->Clear();
    // The exit question hands its answer to the caller.
    int32_t quits = 0;
    const tpk::ut::SmartPtr<xgs::ui::ScreenObject> exit = service.CreateExit([&quits](bool quit) { quits += quit; });
    ASSERT_NE(dynamic_cast<UiExit*>(exit.Get()), nullptr);
    EXPECT_EQ(quits, 0);
    system->Clear();
    const tpk::ut::SmartPtr<xgs::ui::ScreenObject> notice = service.CreateChatRestriction(1);
    auto* chat = dynamic_cast<UiCommonDialog_ChatRestriction*>(notice.Get());
    ASSERT_NE(chat, nullptr);
    // The notice is closed as soon as it is made, yet the caller still receives the object and can
    // read its value, here the argument 1.
    EXPECT_TRUE(chat->IsClosed());
    EXPECT_EQ(chat->GetValue(), 1);
}

// A plain TEST without the dialog fixture, because the rig would bring up a UI system; the
// assertion on GetInstance makes sure none is left over from another test.
TEST(UiScreenServiceStandInTest, WithoutAUiSystemTheDialogsAnswerAsTheStandInDoes) {
    testsupport::TraceCapture trace;
    ASSERT_EQ(xgs::ui::System::GetInstance(), nullptr);
    auto slot = std::make_shared<DialogResult>();
    MessageDialogRecord record;
    record.result = slot;
    // The caller gets a null pointer but a filled slot: decided with code 1, the code of the first
    // button. A script that polls the slot therefore goes on instead of waiting for a dialog that
    // does not exist.
    EXPECT_FALSE(ui::GetUiScreenService().CreateMessageDialog(record));
    EXPECT_EQ(slot->decided, 1);
    EXPECT_EQ(slot->code, 1);
    EXPECT_FALSE(ui::GetUiScreenService().CreateProcessWait(u"Test_Wait"));
    EXPECT_FALSE(ui::GetUiScreenService().SendMessage(xgs::ui::kUiMessageQuery, 2));
    EXPECT_TRUE(trace.Contains("ScreenService( no UI system : message dialog decided with code 1 )"));
}

}  // namespace screen_service_test
