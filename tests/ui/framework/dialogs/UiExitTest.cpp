// The exit question: No answers false 15 updates after the question went,
// with no second dialog; Yes shows the closing notice 15 updates after the
// question went and OK answers true 15 updates after the notice went. Closed
// from outside it closes its question and answers nothing, and a question
// that answers after the UiExit went reaches nothing.
#include <gtest/gtest.h>

#include <vector>

#include "DialogRig.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiExit.h"

namespace exit_test {

using xgs::ui::ObjectWeak;

class UiExitTest : public dialogrig::DialogTest {
protected:
    ObjectWeak Open() {
        UiExit::InitParam param;
        param.answer = [this](bool quit) { answers.push_back(quit); };
        return system->Create<UiExit>(param);
    }
    static UiExit* Exit(const ObjectWeak& weak) { return xgs::ui::LockAs<UiExit>(weak).object; }
    static UiCommonDialog_Message* Dialog(const UiExit& exit) {
        return xgs::ui::LockAs<UiCommonDialog_Message>(exit.GetDialog()).object;
    }
    // Frames until the UiExit's dialog goes (the answer after the press);
    // false when it stays.
    bool UntilAnswered(const UiExit& exit) {
        for (int i = 0; i < 10; ++i) {
            if (exit.GetDialog().Expired()) return true;
            Frame();
        }
        return false;
    }
    // Frames until `done`, at most `limit`; the count, or -1.
    template <typename Done>
    int FramesUntil(Done done, int limit) {
        for (int n = 0; n <= limit; ++n) {
            if (done()) return n;
            Frame();
        }
        return -1;
    }

    std::vector<bool> answers;
};

TEST_F(UiExitTest, NoAnswersFalseFifteenUpdatesAfterTheQuestionWent) {
    const ObjectWeak weak = Open();
    UiExit* exit = Exit(weak);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->GetKind(), 6);
    EXPECT_EQ(exit->GetLayer(), 7);
    UiCommonDialog_Message* question = Dialog(*exit);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetMessage(), u"Quit?");
    EXPECT_EQ(question->GetKind(), 6);
    EXPECT_EQ(question->GetLayer(), 7);
    EXPECT_TRUE(question->GetTitle().empty());
    ASSERT_EQ(question->GetCursor().ItemCount(), 2u);
    EXPECT_EQ(question->GetCursor().GetIndex(), 1) << "No first";
    Frames(5);
    EXPECT_EQ(exit->GetStep(), UiExit::kAsking) << "it waits for the answer";
    Frame(xgs::kUiDecide);
    ASSERT_TRUE(UntilAnswered(*exit));
    EXPECT_EQ(exit->GetStep(), UiExit::kFinishing);
    const int frames = FramesUntil([&] { return !answers.empty(); }, 40);
    EXPECT_EQ(frames, 16) << "15 updates between";
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(exit->GetDialog().Expired()) << "no second dialog";
    Frames(2);
    EXPECT_TRUE(weak.Expired());
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(UiExitTest, YesShowsTheNoticeAndOkAnswersTrueEachFifteenUpdatesLater) {
    const ObjectWeak weak = Open();
    UiExit* exit = Exit(weak);
    ASSERT_NE(exit, nullptr);
    Frames(2);
    Frame(0, xgs::kUiLeft);
    Frame(xgs::kUiDecide);
    ASSERT_TRUE(UntilAnswered(*exit));
    EXPECT_EQ(exit->GetStep(), UiExit::kConfirmed);
    const int untilNotice = FramesUntil([&] { return Dialog(*exit) != nullptr; }, 40);
    EXPECT_EQ(untilNotice, 16) << "15 updates between";
    UiCommonDialog_Message* notice = Dialog(*exit);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetMessage(), u"Closing");
    ASSERT_EQ(notice->GetCursor().ItemCount(), 1u);
    EXPECT_EQ(notice->GetCursor().GetButton(0).label, u"OK");
    EXPECT_EQ(exit->GetStep(), UiExit::kFinishing);
    Frames(3);
    EXPECT_TRUE(answers.empty());
    Frame(xgs::kUiDecide);
    ASSERT_TRUE(UntilAnswered(*exit));
    const int untilAnswer = FramesUntil([&] { return !answers.empty(); }, 40);
    EXPECT_EQ(untilAnswer, 16) << "15 updates between";
    EXPECT_EQ(answers, std::vector<bool>{true});
    Frames(2);
    EXPECT_TRUE(weak.Expired());
}

TEST_F(UiExitTest, ClosedFromOutsideItClosesItsQuestionAndAnswersNothing) {
    const ObjectWeak weak = Open();
    UiExit* exit = Exit(weak);
    ASSERT_NE(exit, nullptr);
    const ObjectWeak question = exit->GetDialog();
    Frames(2);
    exit->OnCloseRequest();
    exit->RequestClose();
    Frames(20);
    EXPECT_TRUE(weak.Expired());
    EXPECT_TRUE(question.Expired());
    EXPECT_TRUE(answers.empty());
}

TEST_F(UiExitTest, AnAnswerAfterTheUiExitWentReachesNothing) {
    ObjectWeak weak = Open();
    UiExit* exit = Exit(weak);
    ASSERT_NE(exit, nullptr);
    const ObjectWeak question = exit->GetDialog();
    Frames(2);
    // Dropped without its close request: the question stays.
    exit->RequestClose();
    Frames(2);
    ASSERT_TRUE(weak.Expired());
    auto* dialog = xgs::ui::LockAs<UiCommonDialog_Message>(question).object;
    ASSERT_NE(dialog, nullptr);
    dialog->AnswerYes();
    Frames(40);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(question.Expired());
}

}  // namespace exit_test
