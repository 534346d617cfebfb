// The error box: one OK without a detail code; with one, OK and details with
// details selected, where decide opens (and at once closes) an error-detail
// dialog and leaves the box open, and OK folds it away; cancel does nothing.
// The error-detail dialog reports to its callback inside its creation and is
// dropped without ever being updated.
#include <gtest/gtest.h>

#include "DialogRig.h"
#include "framework/input/UiInput.h"
#include "ui/framework/dialogs/UiCommonDialog_ErrorMessage.h"

namespace error_dialog_test {

using xgs::ui::ObjectWeak;

// Opens the error box and the error-detail dialog in the rig's UI system, feeds them frames of
// input and checks selection, button places and lifetime. Each test keeps the weak handle that
// Create returns and a raw pointer got through it: the handle tells when the dialog is gone, and
// the pointer may be used only until then. The helpers count live objects of one type, to show
// that a detail dialog did not stay behind.
class ErrorDialogTest : public dialogrig::DialogTest {
protected:
    static int Count(const xgs::ui::System& core, bool (*is)(const xgs::ui::Object&)) {
        int n = 0;
        for (const xgs::ui::ObjectHandle& object : core.LiveObjects()) n += is(*object) ? 1 : 0;
        return n;
    }
    // The pointer form of the cast gives null for another type, where a reference cast would
    // throw.
    static bool IsDetail(const xgs::ui::Object& object) {
        return dynamic_cast<const UiCommonDialog_ErrorDialog*>(&object) != nullptr;
    }
};

TEST_F(ErrorDialogTest, WithoutADetailCodeOneOkClosesIt) {
    UiCommonDialog_ErrorMessage::InitParam param;
    param.message = u"Damaged.";  // narrower than 300
    ObjectWeak keep = system->Create<UiCommonDialog_ErrorMessage>(param);
    auto* dialog = dynamic_cast<UiCommonDialog_ErrorMessage*>(keep.Lock().Get());
    ASSERT_NE(dialog, nullptr);
    const UiCursor_Model& cursor = dialog->GetCursor();
    ASSERT_EQ(cursor.ItemCount(), 1u);
    // OK is centred in the 300-wide text area: a label 41.6 wide is cut to 41, halved to 20, and x
    // becomes 130. The window adds 64 to that area.
    EXPECT_EQ(cursor.GetItem(0)->rect.x, 150 - static_cast<int32_t>(Width(u"OK")) / 2);
    EXPECT_EQ(dialog->GetRect()->width, 364);
    Frame();
    Frame(xgs::kUiCancel);
    // Ten frames are enough to tell: had cancel closed the box, it would be gone by now, as it is
    // ten frames after the decide below.
    Frames(10);
    ASSERT_FALSE(keep.Expired()) << "cancel does nothing";
    Frame(xgs::kUiDecide);
    Frames(10);
    EXPECT_TRUE(keep.Expired());
}

TEST_F(ErrorDialogTest, DetailsOpenAndCloseADetailDialogAndTheBoxStaysUntilOk) {
    UiCommonDialog_ErrorMessage::InitParam param;
    param.message = u"Lost.";
    param.detailCode = 7;
    ObjectWeak keep = system->Create<UiCommonDialog_ErrorMessage>(param);
    auto* dialog = dynamic_cast<UiCommonDialog_ErrorMessage*>(keep.Lock().Get());
    ASSERT_NE(dialog, nullptr);
    const UiCursor_Model& cursor = dialog->GetCursor();
    ASSERT_EQ(cursor.ItemCount(), 2u);
    // The window's middle is 364 / 2 = 182; a 125-wide button and a gap of 16 to each side of it
    // give x 41 and 198.
    EXPECT_EQ(cursor.GetItem(0)->rect.x, 182 - 125 - 16);
    EXPECT_EQ(cursor.GetItem(1)->rect.x, 182 + 16);
    EXPECT_EQ(cursor.GetIndex(), 1) << "details selected";
    Frame();
    Frame(xgs::kUiDecide);
    EXPECT_EQ(dialog->GetDetailsShown(), 1);
    EXPECT_EQ(system->PendingCount(), 1u) << "the detail dialog, closed already";
    Frame();
    EXPECT_EQ(Count(*system, &IsDetail), 0) << "dropped without an update";
    Frames(10);
    ASSERT_FALSE(keep.Expired()) << "the error stays";
    EXPECT_FALSE(dialog->closing);
    // Left goes in through the repeat word. The move is needed because a decide on details would
    // leave the box open again.
    Frame(0, xgs::kUiLeft);
    EXPECT_EQ(cursor.GetIndex(), 0);
    Frame(xgs::kUiDecide);
    Frames(10);
    EXPECT_TRUE(keep.Expired());
}

TEST_F(ErrorDialogTest, TheDetailDialogHasReportedOnceWhenItsCreationReturns) {
    int calls = 0;
    UiCommonDialog_ErrorDialog::InitParam param;
    param.errorCode = 7;
    // The lambda holds calls by reference and its address is the context, so calls has to outlive
    // the dialog.
    param.callback = [&](const ui::Base::CommonCallbackResult& result, void* context) {
        EXPECT_TRUE(result.IsValid());
        EXPECT_NE(result.GetResult(), nullptr);
        EXPECT_EQ(context, &calls);
        ++calls;
    };
    param.context = &calls;
    ObjectWeak keep = system->Create<UiCommonDialog_ErrorDialog>(param);
    // Checked before the first frame, so the report can only have come from inside Create.
    EXPECT_EQ(calls, 1);
    auto* dialog = dynamic_cast<UiCommonDialog_ErrorDialog*>(keep.Lock().Get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsClosed());
    EXPECT_EQ(dialog->GetErrorCode(), 7);
    Frame();
    Frames(2);
    EXPECT_TRUE(keep.Expired());
    EXPECT_EQ(calls, 1);
}

}  // namespace error_dialog_test
