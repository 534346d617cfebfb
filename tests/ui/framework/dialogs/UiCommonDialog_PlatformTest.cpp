// The platform dialogs on a platform without store overlay or system
// dialogs: the chat-restriction notice is closed when its handle is handed
// out and dropped at the next update; the invitation receiver, the save
// dialog and the user profile of a user report once, one update after
// they were made, and a profile without a user reports inside the creation.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DialogRig.h"
#include "ui/framework/dialogs/UiCommonDialog_Platform.h"

namespace platform_dialog_test {

using xgs::ui::ObjectWeak;

// The tests share these three fields, which the callback from Count writes. Each dialog is given
// the fixture itself as context, so a seenContext equal to `this` shows that the pointer came
// through unchanged.
class PlatformDialogTest : public dialogrig::DialogTest {
protected:
    // The returned callback captures the fixture and counts its calls instead of setting a flag,
    // so a second report shows up as 2. The other two fields keep only what the latest report
    // brought.
    ui::DialogCallback Count() {
        return [this](const ui::Base::CommonCallbackResult& result, void* context) {
            ++reports;
            valid = result.IsValid() && result.GetResult() != nullptr;
            seenContext = context;
        };
    }
    int32_t reports = 0;
    bool valid = false;
    void* seenContext = nullptr;
};

TEST_F(PlatformDialogTest, TheChatRestrictionNoticeIsClosedWhenItsHandleIsHandedOut) {
    UiCommonDialog_ChatRestriction::InitParam param;
    param.value = 7;
    const ObjectWeak weak = system->Create<UiCommonDialog_ChatRestriction>(param);
    auto notice = xgs::ui::LockAs<UiCommonDialog_ChatRestriction>(weak);
    ASSERT_NE(notice.object, nullptr);
    EXPECT_TRUE(notice.object->IsClosed());
    EXPECT_EQ(notice.object->GetValue(), 7);
    EXPECT_EQ(notice.object->GetLayer(), 3);
    // The test lets go of its own locked handle before the update, so that the expiry checked next
    // depends on the system alone.
    notice = {};
    Frame();
    EXPECT_TRUE(weak.Expired()) << "dropped at the next update";
}

TEST_F(PlatformDialogTest, EachReportingDialogReportsOnceAtItsTimeAndCloses) {
    struct Case {
        const char* name;
        // Wrapped in a function because every dialog has its own InitParam type, while the loop
        // below treats the cases alike.
        std::function<ObjectWeak(xgs::ui::SystemCore&, const ui::DialogCallback&, void*)> open;
        // Decides the count expected between the creation and the first update: 1 when true, 0
        // when false. After that update every case must stand at 1.
        bool atOnce;
        // Null skips the trace check, as for the save dialog.
        const char* traced;
    };
    const Case kCases[] = {
        {"the invitation receiver",
         [](xgs::ui::SystemCore& core, const ui::DialogCallback& report, void* context) {
             UiCommonDialog_ReceiveInvite::InitParam param;
             param.callback = report;
             param.context = context;
             return core.Create<UiCommonDialog_ReceiveInvite>(param);
         },
         false, "store::ActivateGameOverlay(Friends): no overlay"},
        {"the save dialog",
         [](xgs::ui::SystemCore& core, const ui::DialogCallback& report, void* context) {
             UiCommonDialog_SaveDialog::InitParam param;
             // Must not be zero: the record is expected to read 0 afterwards, and a 0 given here
             // would pass even if nothing cleared it.
             param.platformFlag = 5;
             param.message = "Saving";
             param.platformMode = 2;
             param.callback = report;
             param.context = context;
             const ObjectWeak weak = core.Create<UiCommonDialog_SaveDialog>(param);
             auto dialog = xgs::ui::LockAs<UiCommonDialog_SaveDialog>(weak);
             EXPECT_EQ(dialog.object->GetRecord().platformFlag, 0) << "cleared in its copy";
             EXPECT_EQ(dialog.object->GetRecord().message, "Saving");
             return weak;
         },
         false, nullptr},
        {"a user's profile",
         [](xgs::ui::SystemCore& core, const ui::DialogCallback& report, void* context) {
             UiCommonDialog_UserProfile::InitParam param;
             // The leading zero counts: the expected trace spells the id with all sixteen hex
             // digits.
             param.userId = 0x0110000100000007ull;
             param.callback = report;
             param.context = context;
             return core.Create<UiCommonDialog_UserProfile>(param);
         },
         false, "store::ActivateGameOverlayToUser(profile, 0x0110000100000007): no overlay"},
        {"a profile without a user",
         [](xgs::ui::SystemCore& core, const ui::DialogCallback& report, void* context) {
             UiCommonDialog_UserProfile::InitParam param;
             param.callback = report;
             param.context = context;
             return core.Create<UiCommonDialog_UserProfile>(param);
         },
         true, "UiCommonDialog_UserProfile( no user"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // One fixture serves all four cases. Without the reset the second would start with reports
        // at 1 and seenContext already equal to `this`.
        reports = 0;
        valid = false;
        seenContext = nullptr;
        ClearTrace();
        const ObjectWeak weak = c.open(*system, Count(), this);
        // Holds for the case that reports inside its creation too: the object outlives that report
        // until a later update.
        ASSERT_FALSE(weak.Expired());
        EXPECT_EQ(reports, c.atOnce ? 1 : 0);
        if (c.traced) EXPECT_TRUE(Traced(c.traced));
        Frame();
        EXPECT_EQ(reports, 1);
        EXPECT_TRUE(valid);
        EXPECT_EQ(seenContext, this);
        // Further updates give the dialog time to go and would expose a repeated report, hence the
        // second look at the count.
        Frames(3);
        EXPECT_TRUE(weak.Expired());
        EXPECT_EQ(reports, 1) << "once";
    }
}

}  // namespace platform_dialog_test
