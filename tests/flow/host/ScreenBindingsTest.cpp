// The game-flow script's screens over a recording screen service:
// backgrounds replace each other, functions without their screen return at
// once, the yes/no dialog's style bits and its wait for the answer, messages
// from a screen's queue, the broadcasts that close and query screens.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "FlowHostRig.h"

namespace {

using flowrig::Logged;
using ScreenRef = tpk::ut::SmartPtr<ScriptUiObject>;

// A screen that queues messages for the script.
class PumpScreen : public ScriptUiObject {
public:
    // Takes messages in the order they were queued. An empty queue leaves both outputs as they
    // were and answers kEmpty, on which the script goes on waiting.
    Pop PopMessage(int32_t& first, int32_t& second) override {
        if (queue.empty()) return Pop::kEmpty;
        first = queue.front().first;
        second = queue.front().second;
        queue.pop_front();
        return Pop::kTaken;
    }
    std::deque<std::pair<int32_t, int32_t>> queue;
};

// The UI system as the bindings see it: it holds every screen it made.
class RecordingScreens : public xgs::ui::ScreenService {
public:
    ScreenRef Create(const char16_t* factoryName) override {
        const std::u16string name(factoryName);
        // Knows three factory names; any other gives no screen, which the script sees as handle
        // -1.
        if (name != u"ui_title" && name != u"ui_fade_screen_test" && name != u"ui_chat_watchdog") return {};
        return Keep(tpk::ut::MakeShared<ScriptUiObject>());
    }
    ScreenRef CreateBackground(const char16_t*, const xgs::ui::BackgroundRecord& record) override {
        backgrounds.push_back(record);
        return Keep(tpk::ut::MakeShared<ScriptUiObject>());
    }
    ScreenRef CreateMessageDialog(const xgs::ui::MessageDialogRecord& record) override {
        dialogs.push_back(record);
        return Keep(tpk::ut::MakeShared<ScriptUiObject>());
    }
    // Each message is recorded, whatever the answer. Only type 2 can be answered with true, and
    // only while answerQueries is set; this is how a test plays a dialog that is still open.
    bool SendMessage(int32_t type, int32_t value) override {
        messages.push_back({type, value});
        return type == 2 && answerQueries;
    }
    // Handles are registered through weak pointers, so without this list a new screen would be
    // gone at once. The position in the list is the order of creation.
    ScreenRef Keep(ScreenRef screen) {
        live.push_back(screen);
        return screen;
    }

    std::vector<ScreenRef> live;
    std::vector<xgs::ui::BackgroundRecord> backgrounds;
    std::vector<xgs::ui::MessageDialogRecord> dialogs;
    std::vector<std::pair<int32_t, int32_t>> messages;
    bool answerQueries = false;
};

class ScreenBindingsTest : public flowrig::FlowHostTest {
protected:
    void SetUp() override {
        flowrig::FlowHostTest::SetUp();
        xgs::ui::SetScreenService(&m_screens);
    }
    // The service is taken out while m_screens still exists, so no binding can reach a dead
    // object.
    void TearDown() override {
        xgs::ui::SetScreenService(nullptr);
        flowrig::FlowHostTest::TearDown();
    }
    RecordingScreens m_screens;
};

TEST_F(ScreenBindingsTest, ASecondBackgroundClosesTheFirst) {
    // Creating b closes a, the first DeleteBg closes b, and the second finds nothing to close. The
    // logo then becomes the third background and stays open.
    ASSERT_TRUE(RunMain("CreateBg(\"a.tpo\"); CreateBg(\"b.tpo\"); log(1); DeleteBg(); DeleteBg();"
                        "log(PlayLogoAnimation(\"logo.tpo\", true));"));
    Steps(1);
    ASSERT_EQ(m_screens.backgrounds.size(), 3u);
    EXPECT_TRUE(m_screens.live[0]->closing);
    EXPECT_TRUE(m_screens.live[1]->closing);
    EXPECT_FALSE(m_screens.live[2]->closing);
    EXPECT_EQ(m_screens.backgrounds[1].sceneFile, u"b.tpo");
    EXPECT_EQ(m_screens.backgrounds[1].uiObjectId, 4);
    EXPECT_FALSE(m_screens.backgrounds[1].skippable);
    EXPECT_FALSE(m_screens.backgrounds[1].closeAtEnd);
    // Only the logo can be skipped, by the true passed in the script, and closes at its end; a
    // plain background has neither.
    EXPECT_TRUE(m_screens.backgrounds[2].skippable);
    EXPECT_TRUE(m_screens.backgrounds[2].closeAtEnd);
    EXPECT_EQ(Logged().size(), 2u);
    EXPECT_GE(Logged()[1], MainScript::kFirstUiHandle);
}

TEST_F(ScreenBindingsTest, WithoutTheirScreenFunctionsReturnAtOnce) {
    // The whole script must get through in one step, so any wait that held without its screen
    // would leave the log empty. CreateUi with an unknown name gives the -1.
    ASSERT_TRUE(RunMain("DeleteBg(); DeleteFadeUi(); WaitFadeUiComplete(); FadeUiControl(2, 1.0f); CloseUi(5);"
                        "WaitUiClose(5); Notify_Create(); Notify_Destroy(); log(CreateUi(\"no_such\")); log(1);"));
    Steps(1);
    EXPECT_EQ(Logged(), (std::vector<int32_t>{-1, 1}));
    EXPECT_TRUE(m_screens.live.empty());
}

TEST_F(ScreenBindingsTest, YesNoStyleBitsAndItsWaitForTheAnswer) {
    struct Case {
        const char* name;
        int32_t flags;
        uint32_t style;
        int32_t answer;
    };
    // Style bit 1 is set in each case, flag 1 adds 2 and flag 2 adds 4. Flags 3 therefore give 1 +
    // 2 + 4 = 7.
    const Case kCases[] = {
        {"plain", 0, 1, 1}, {"second button", 1, 3, 2}, {"cancellable", 2, 5, 3}, {"both", 3, 7, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_screens.dialogs.clear();
        Logged().clear();
        ASSERT_TRUE(RunMain("log(Dialog_YesNo(\"Title\", \"Ask\", " + std::to_string(c.flags) + "));"));
        // The call stays pending over several steps; the count below shows that waiting does not
        // open the dialog again each time.
        Steps(3);
        ASSERT_EQ(m_screens.dialogs.size(), 1u) << "opened once";
        const xgs::ui::MessageDialogRecord& record = m_screens.dialogs[0];
        EXPECT_EQ(record.style, c.style);
        EXPECT_EQ(record.buttons, 2);
        EXPECT_EQ(record.uiObjectId, 2);
        EXPECT_EQ(record.maxTextWidth, 800);
        EXPECT_EQ(record.player, -1);
        EXPECT_EQ(record.messageKey, u"Ask");
        EXPECT_TRUE(Logged().empty());
        // The record holds the result only weakly. The lock works because the waiting script call
        // keeps the result alive.
        const std::shared_ptr<xgs::ui::DialogResult> slot = record.result.lock();
        ASSERT_NE(slot, nullptr);
        // Both fields are set between two steps, so the script meets the answer complete. The next
        // step ends the wait and returns the code.
        slot->code = c.answer;
        slot->decided = 1;
        Steps(1);
        EXPECT_EQ(Logged(), std::vector<int32_t>{c.answer});
    }
}

TEST_F(ScreenBindingsTest, UiMessagesComeFromALivePumpAndNotFromAClosedScreen) {
    auto pump = tpk::ut::MakeShared<PumpScreen>();
    // The host gets a weak pointer, so pump is the only owner of the screen.
    const int32_t handle = m_host->RegisterUi(tpk::ut::WeakPtr<ScriptUiObject>(ScreenRef(pump)));
    const std::string call = "GetUIMessage(" + std::to_string(handle) + ", a, b)";
    // The start values 5 and 6 differ from every expected result, so an output left unwritten
    // would be noticed.
    ASSERT_TRUE(RunMain("int a = 5, b = 6; log(" + call + " ? 1 : 0); log(a); log(b);"));
    Steps(2);
    EXPECT_TRUE(Logged().empty()) << "an empty queue waits";
    pump->queue.push_back({7, 8});
    Steps(1);
    EXPECT_EQ(Logged(), (std::vector<int32_t>{1, 7, 8}));

    // Drops the last owner: the screen is gone while the script still uses its old handle.
    pump = nullptr;
    Logged().clear();
    ASSERT_TRUE(RunMain("int a = 5, b = 6; log(" + call + " ? 1 : 0); log(a); log(b);"));
    Steps(1);
    // Without its screen the call returns false at once and sets both outputs to -1, where an
    // empty queue would have waited.
    EXPECT_EQ(Logged(), (std::vector<int32_t>{0, -1, -1}));
}

TEST_F(ScreenBindingsTest, MenusCloseByIdAndTheWaitLastsWhileADialogAnswers) {
    m_screens.answerQueries = true;
    // The closing sends type 1 for the objects 2, 4 and 3, in that order. The wait then asks with
    // type 2 for object 2 and lasts as long as the answer is true.
    ASSERT_TRUE(RunMain("DeleteAllMenuUi(); WaitAllUiClose(); log(1);"));
    Steps(2);
    EXPECT_TRUE(Logged().empty());
    m_screens.answerQueries = false;
    Steps(1);
    EXPECT_EQ(Logged(), std::vector<int32_t>{1});
    // Three closes and at least one query. The number of queries depends on the steps run, so only
    // a lower limit is checked.
    ASSERT_GE(m_screens.messages.size(), 4u);
    const std::vector<std::pair<int32_t, int32_t>> closes(m_screens.messages.begin(), m_screens.messages.begin() + 3);
    EXPECT_EQ(closes, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {1, 4}, {1, 3}}));
    for (size_t i = 3; i < m_screens.messages.size(); ++i) EXPECT_EQ(m_screens.messages[i], std::make_pair(2, 2));
}

TEST_F(ScreenBindingsTest, ChatAndFadeScreensAreReplacedNotStacked) {
    ASSERT_TRUE(RunMain("Chat_Create(); Chat_Create(); CreateFadeUi(\"ui_fade_screen_test\");"
                        "CreateFadeUi(\"ui_fade_screen_test\"); log(1);"));
    Steps(1);
    // Chat screens are 0 and 1, fade screens 2 and 3. Screen 1 stays open when the fades arrive,
    // so a new screen replaces only its own kind.
    ASSERT_EQ(m_screens.live.size(), 4u);
    EXPECT_TRUE(m_screens.live[0]->closing);
    EXPECT_FALSE(m_screens.live[1]->closing);
    EXPECT_TRUE(m_screens.live[2]->closing);
    EXPECT_FALSE(m_screens.live[3]->closing);
}

}  // namespace
