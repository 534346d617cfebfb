// The fixed-phrase screen over the sample room phrase table (served from an
// archive in a temporary folder), driven by scripted pad input through the
// UI system: the lists it shows, "no phrase", cancelling at each level, the
// result it reports, the scroll of a long list, and the create-room
// screen's phrase row opening it and keeping only a decided result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "../../ui/framework/dialogs/DialogRig.h"
#include "ArchiveFolderRig.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "flow/gamedata/GameDataRecords.h"
#include "framework/input/InputSettings.h"
#include "net/screens/UiOnlineLobby_CreateRoom.h"
#include "net/screens/UiRoomPhrase_Main.h"
#include "platform/store/Store.h"
#include "tests/net/sync/NetworkTestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/PhraseTables.h"
#include "tools/sampledata/RoomScreenTexts.h"
#include "ui/framework/UiFrame_HeaderModel.h"

namespace room_phrase_test {

using netscreens::UiRoomPhrase_Main;
using netscreens::UiRoomPhrase_Window;
using Phrase = UiRoomPhrase_Main::Phrase;

// The sample table: categories "Greetings" (3 phrases), "Plans" (16, more
// than the list shows), "Players wanted" (4).
constexpr int32_t kCategories = 3;
// Category values count from 1, because 0 is the cursor value of the "(none)" row: Greetings is 1,
// Plans 2 and Players wanted 3. Phrase indexes count from 0, so {kPlans, 3} names the fourth
// phrase of Plans. kCategories, being 3, doubles as the value of the last category.
constexpr int32_t kPlans = 2;
constexpr int32_t kPlanPhrases = 16;

class RoomPhraseScreenTest : public dialogrig::DialogTest {
protected:
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        datakit::TpoWriter table;
        for (const auto& [key, text] : sampledata::RoomScreenTexts()) table.Add(key, datakit::TpoNode::String(text));
        // The table is registered by pointer, so its bytes stay in a member that outlives
        // TearDown; a local buffer would be gone before the first screen looks up a text.
        m_texts = table.Write(datakit::Endian::Big);
        ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(
            tpk::fs::PathKey(u"app:/etc/RoomScreens.txt_tpo"), m_texts.data(), m_texts.size()));
        ASSERT_TRUE(m_archives.Open(testsupport::EntriesOnce<sampledata::PhraseTableEntries>()));
    }
    void TearDown() override {
        // The screens go first, while the archive with their phrases is still open. GoogleTest
        // runs TearDown even after a fatal failure in SetUp, hence the check of system.
        if (system) system->Clear();
        m_archives.Close();
        dialogrig::DialogTest::TearDown();
    }

    // Opens the screen with its two slots preset and returns it after twelve frames, when its
    // lists can be read. The outcome does not come back from here: the callback appends it to
    // results when the screen reports, so a test that opens the screen twice finds both, in order.
    UiRoomPhrase_Main* Open(Phrase first, Phrase second) {
        UiRoomPhrase_Main::InitParam param;
        param.phrases[0] = first;
        param.phrases[1] = second;
        param.callback = [this](const ui::Base::CommonCallbackResult& result, void*) {
            if (const auto* record = result.GetResultAs<UiRoomPhrase_Main::Result>()) results.push_back(*record);
        };
        system->Create<UiRoomPhrase_Main>(param);
        Frames(12);
        return Live<UiRoomPhrase_Main>();
    }
    // The bits are down for a single frame and the frames after it carry no input, so one call is
    // one move. The tests pass 30 where the press closes the screen and they go on to check that
    // it is gone.
    void Press(uint32_t bits, int after = 2) {
        Frame(bits);
        Frames(after);
    }
    static std::vector<std::u16string> Texts(const UiRoomPhrase_Window& window) {
        std::vector<std::u16string> texts;
        for (const auto& row : window.GetRows()) texts.push_back(row.text);
        return texts;
    }

    std::vector<UiRoomPhrase_Main::Result> results;
    // A test's own texts (registered by pointer: kept as long as the tables).
    std::vector<uint8_t> m_help;

private:
    archiverig::ArchiveFolder m_archives;
    std::vector<uint8_t> m_texts;
};

TEST_F(RoomPhraseScreenTest, OpeningWithNoPhraseSelectsTheNoneRowAndLeavesThePhraseListEmpty) {
    UiRoomPhrase_Main* screen = Open({-1, 0}, {kPlans, 3});
    ASSERT_NE(screen, nullptr);
    UiRoomPhrase_Window* categories = screen->CategoryWindow();
    UiRoomPhrase_Window* phrases = screen->PhraseWindow();
    ASSERT_TRUE(categories && phrases && screen->Title() && screen->Description());
    EXPECT_EQ(screen->GetMenuValue(), 0);
    EXPECT_EQ(categories->GetListId(), UiRoomPhrase_Window::kCategoryList);
    EXPECT_EQ(Texts(*categories),
              (std::vector<std::u16string>{u"(none)", u"Greetings", u"Plans", u"Players wanted"}));
    EXPECT_EQ(categories->GetCursorRow(), 0);
    // The empty slot is stored as category -1, but the list shows it as row 0 with value 0. From 1
    // up, the stored category and the cursor value are equal.
    EXPECT_EQ(categories->GetCursorValue(), 0);
    EXPECT_TRUE(phrases->GetRows().empty());
    EXPECT_EQ(screen->Title()->GetText(), u"Phrase 1");
    EXPECT_TRUE(screen->Description()->IsHidden());

    // Down to slot 2: its category selected, its phrase under the cursor.
    Press(xgs::kUiDown);
    EXPECT_EQ(screen->Title()->GetText(), u"Phrase 2");
    EXPECT_EQ(categories->GetCursorValue(), kPlans);
    EXPECT_EQ(phrases->GetListId(), kPlans);
    EXPECT_EQ(static_cast<int32_t>(phrases->GetRows().size()), kPlanPhrases);
    EXPECT_EQ(phrases->GetCursorValue(), 3);
    EXPECT_EQ(phrases->GetRows()[3].text, u"Ready!");

    // OK: the summary lists both, the lists are hidden and empty.
    Press(xgs::kUiDown);
    EXPECT_EQ(screen->GetMenuValue(), UiRoomPhrase_Main::kEntryOk);
    ASSERT_FALSE(screen->Description()->IsHidden());
    EXPECT_TRUE(categories->IsHidden() && phrases->IsHidden() && screen->Title()->IsHidden());
    EXPECT_EQ(categories->GetListId(), UiRoomPhrase_Window::kEmptyList);
    const auto& rows = screen->Description()->GetRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::make_pair(std::u16string(u"Phrase 1"), std::u16string(u"(none)")));
    EXPECT_EQ(rows[1], std::make_pair(std::u16string(u"Phrase 2"), std::u16string(u"Ready!")));

    Press(xgs::kUiDecide, 30);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].decided, 1);
    // The empty slot comes back as it went in, (-1, 0), whereas deciding on the "(none)" row
    // writes (-1, -1) in the next test. An empty slot is therefore told by its category, not by
    // its index.
    EXPECT_EQ(results[0].category1, -1);
    EXPECT_EQ(results[0].index1, 0);
    EXPECT_EQ(results[0].category2, kPlans);
    EXPECT_EQ(results[0].index2, 3);
    EXPECT_EQ(CountOpen<UiRoomPhrase_Main>(), 0);
    EXPECT_EQ(CountOpen<UiRoomPhrase_Window>(), 0) << "the parts close with the screen";
}

TEST_F(RoomPhraseScreenTest, APhraseIsChosenByCategoryThenPhraseAndTheNoneRowClearsASlot) {
    UiRoomPhrase_Main* screen = Open({-1, 0}, {1, 2});
    ASSERT_NE(screen, nullptr);
    UiRoomPhrase_Window* categories = screen->CategoryWindow();
    UiRoomPhrase_Window* phrases = screen->PhraseWindow();
    ASSERT_TRUE(categories && phrases);

    Press(xgs::kUiDecide);
    EXPECT_EQ(screen->GetState(), UiRoomPhrase_Main::kStateCategory);
    EXPECT_TRUE(categories->HasInput());
    // Moving over categories previews their phrases from phrase 0.
    Press(xgs::kUiDown);
    EXPECT_EQ(categories->GetCursorValue(), 1);
    EXPECT_EQ(phrases->GetListId(), 1);
    EXPECT_EQ(phrases->GetCursorRow(), 0);
    Press(xgs::kUiDown);
    Press(xgs::kUiDown);
    EXPECT_EQ(phrases->GetListId(), 3);
    Press(xgs::kUiDecide);
    EXPECT_EQ(screen->GetState(), UiRoomPhrase_Main::kStatePhrase);
    // The 0 in (3, 0) is the index the slot already had, not the row of the preview: taking a
    // category leaves the index alone, as the cancelling test shows when (1, 1) becomes (kPlans,
    // 1).
    EXPECT_EQ(screen->GetPhrase(0), (Phrase{3, 0})) << "the category is taken on deciding it";
    Press(xgs::kUiDown);
    Press(xgs::kUiDown);
    Press(xgs::kUiDecide);
    EXPECT_EQ(screen->GetState(), UiRoomPhrase_Main::kStateMenu);
    EXPECT_EQ(screen->GetPhrase(0), (Phrase{3, 2}));
    EXPECT_FALSE(categories->HasInput() || phrases->HasInput());

    // Slot 2 keeps its own index when its category comes under the cursor.
    Press(xgs::kUiDown);
    Press(xgs::kUiDecide);
    EXPECT_EQ(categories->GetCursorValue(), 1);
    // Plans is not the slot's category, so its preview starts at phrase 0. Stepping back to
    // Greetings finds the stored index 2 again, which shows that previewing does not write to the
    // slot.
    Press(xgs::kUiDown);
    EXPECT_EQ(phrases->GetCursorRow(), 0);
    Press(xgs::kUiUp);
    EXPECT_EQ(phrases->GetCursorRow(), 2);
    // Up to "(none)" and decide: the slot is (-1, -1) at once, back in the menu.
    Press(xgs::kUiUp);
    EXPECT_TRUE(phrases->GetRows().empty());
    Press(xgs::kUiDecide);
    EXPECT_EQ(screen->GetState(), UiRoomPhrase_Main::kStateMenu);
    EXPECT_EQ(screen->GetPhrase(1), (Phrase{-1, -1}));

    // Cancel in the menu reports decided 0 with the edits.
    Press(xgs::kUiCancel, 30);
    ASSERT_EQ(results.size(), 1u);
    // Cancelling in the menu does not roll the slots back: the record still holds (3, 2) and (-1,
    // -1). A caller has to look at decided before it takes them, as the create-room screen does in
    // the last test.
    EXPECT_EQ(results[0].decided, 0);
    EXPECT_EQ(results[0].category1, 3);
    EXPECT_EQ(results[0].index1, 2);
    EXPECT_EQ(results[0].category2, -1);
    EXPECT_EQ(results[0].index2, -1);
    EXPECT_EQ(CountOpen<UiRoomPhrase_Main>(), 0);
}

// The slot is remembered on entering the category list from the menu, and not again on entering
// the phrase list. From (1, 1), the decide on Plans makes it (2, 1); cancelling the phrases keeps
// that, and cancelling the categories brings (1, 1) back.
TEST_F(RoomPhraseScreenTest, CancellingTheCategoryListRestoresTheSlotAsItWasWhenEditingBegan) {
    UiRoomPhrase_Main* screen = Open({1, 1}, {-1, 0});
    ASSERT_NE(screen, nullptr);
    UiRoomPhrase_Window* categories = screen->CategoryWindow();
    UiRoomPhrase_Window* phrases = screen->PhraseWindow();
    ASSERT_TRUE(categories && phrases);
    Press(xgs::kUiDecide);
    Press(xgs::kUiDown);  // Plans
    Press(xgs::kUiDecide);
    EXPECT_EQ(screen->GetPhrase(0), (Phrase{kPlans, 1}));
    // Cancelling the phrases goes back to the categories, the category kept.
    Press(xgs::kUiCancel);
    EXPECT_EQ(screen->GetState(), UiRoomPhrase_Main::kStateCategory);
    EXPECT_TRUE(categories->HasInput());
    EXPECT_EQ(screen->GetPhrase(0), (Phrase{kPlans, 1}));
    // Cancelling the categories puts back (1, 1).
    Press(xgs::kUiCancel);
    EXPECT_EQ(screen->GetState(), UiRoomPhrase_Main::kStateMenu);
    EXPECT_EQ(screen->GetPhrase(0), (Phrase{1, 1}));
    // The preview runs again with the restored slot.
    EXPECT_EQ(categories->GetCursorValue(), 1);
    EXPECT_EQ(phrases->GetListId(), 1);
    EXPECT_EQ(phrases->GetCursorRow(), 1);
    EXPECT_TRUE(results.empty()) << "nothing reported before the menu closes";
}

TEST_F(RoomPhraseScreenTest, AKeyboardPlayerSeesTheKeysInTheFooterAndPicksWithTheSameMoves) {
    struct Scheme {
        uint8_t pad;
        const char16_t* help;
    };
    const Scheme kSchemes[] = {{1, u"A: Select  B: Back"}, {0, u"Enter: Select  Esc: Back"}};
    datakit::TpoWriter help;
    help.Add(u"Sys_Control_Description", datakit::TpoNode::String(u"A: Select  B: Back"));
    help.Add(u"Sys_Control_KeyboardDescription", datakit::TpoNode::String(u"Enter: Select  Esc: Back"));
    m_help = help.Write(datakit::Endian::Big);
    ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(
        tpk::fs::PathKey(u"app:/etc/PhraseHelp.txt_tpo"), m_help.data(), m_help.size()));
    const uint8_t before = xgs::controller::UsePadScheme;
    for (const Scheme& scheme : kSchemes) {
        SCOPED_TRACE(scheme.pad ? "pad" : "keyboard");
        // Set before the screen opens, so that its footer is made under the scheme being tried.
        // The flag is global to the process, which is why the old value is put back after the
        // loop.
        xgs::controller::UsePadScheme = scheme.pad;
        UiRoomPhrase_Main* screen = Open({-1, 0}, {-1, 0});
        ASSERT_NE(screen, nullptr);
        auto footer = xgs::ui::LockAs<UiFrame_MenuFooter>(screen->GetFooter());
        ASSERT_TRUE(footer);
        EXPECT_EQ(footer->GetDescription(), scheme.help);
        auto header = xgs::ui::LockAs<UiFrame_MenuHeader>(screen->GetHeader());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->GetTitle(), u"Greetings");
        footer = {};
        header = {};
        // Decide (Return), down to "Players wanted", decide, decide: (3, 0).
        for (const uint32_t key : {xgs::kUiDecide, xgs::kUiDown, xgs::kUiDown, xgs::kUiDown, xgs::kUiDecide,
                                   xgs::kUiDecide})
            Press(key);
        EXPECT_EQ(screen->GetPhrase(0), (Phrase{kCategories, 0}));
        Press(xgs::kUiCancel, 30);
        system->Clear();
    }
    xgs::controller::UsePadScheme = before;
    // One result for each scheme, so index 1 is the keyboard round. Its (3, 0) arrives with
    // decided 0 because the round ends in a cancel.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].decided, 0);
    EXPECT_EQ(results[1].category1, kCategories);
}

TEST_F(RoomPhraseScreenTest, ThePhraseListScrollsHalfTheRemainingDistancePerFrame) {
    UiRoomPhrase_Main* screen = Open({kPlans, 0}, {-1, 0});
    ASSERT_NE(screen, nullptr);
    UiRoomPhrase_Window* phrases = screen->PhraseWindow();
    ASSERT_TRUE(phrases);
    Press(xgs::kUiDecide);
    Press(xgs::kUiDecide);
    ASSERT_EQ(screen->GetState(), UiRoomPhrase_Main::kStatePhrase);
    EXPECT_EQ(phrases->GetScroll(), 0.0f);
    // Rows 32 high from 40; the band ends 40 above the 532-high bottom
    // (492): row 13 (456 .. 488) still fits, row 14 (488 .. 520) needs 28.
    for (int i = 0; i < 13; ++i) Frame(xgs::kUiDown);
    Frames(2);
    EXPECT_EQ(phrases->GetCursorRow(), 13);
    EXPECT_EQ(phrases->GetScroll(), 0.0f);
    Frame(xgs::kUiDown);
    EXPECT_EQ(phrases->GetCursorRow(), 14);
    // The press sets the target only; the scroll starts to move in the next frame. A frame then
    // covers half of what is left: 28 / 2 = 14, then 14 + 14 / 2 = 21.
    EXPECT_FLOAT_EQ(phrases->ScrollTarget(), 28.0f);
    Frame();
    EXPECT_FLOAT_EQ(phrases->GetScroll(), 14.0f);
    Frame();
    EXPECT_FLOAT_EQ(phrases->GetScroll(), 21.0f);
    // Halving only approaches the target: at 21 the gap is 7, and 30 more frames leave about 7 /
    // 2^30. The check therefore allows a tolerance.
    Frames(30);
    EXPECT_NEAR(phrases->GetScroll(), 28.0f, 0.01f);
    // Back to the top: the row must start at the band's top.
    for (int i = 0; i < 14; ++i) Frame(xgs::kUiUp);
    Frames(30);
    EXPECT_NEAR(phrases->GetScroll(), 0.0f, 0.01f);
    // A stored index beyond the list is clamped to its last row.
    phrases->SetList(kPlans, 99);
    // No frame runs between SetList and these checks, so both the clamp from 99 to row 15 and the
    // jump of the scroll must happen inside the call, without the easing seen above.
    EXPECT_EQ(phrases->GetCursorRow(), kPlanPhrases - 1);
    EXPECT_FLOAT_EQ(phrases->GetScroll(), phrases->ScrollTarget()) << "a new list scrolls at once";
}

// The room's copy of the phrases must stay as it is after a result with decided 0 and change after
// one with decided 1. The cancelled edit comes first, so the second opening starts from phrases
// that are still empty.
TEST_F(RoomPhraseScreenTest, TheCreateRoomPhraseRowOpensTheScreenAndKeepsOnlyADecidedResult) {
    networktest::FakeGame game;
    game.mission = 2;
    game.savedRoom.SetDefaults();
    // The game is registered before the room screen is created, so that it is there when the
    // screen opens. Being a local of the test, it has to be unregistered before it goes out of
    // scope, and only after the screens are cleared.
    networktest::Network::SetGameServices(&game);
    // Signed in to the store: the screen asks for nothing else.
    pal::store::Settings store{"7", "Tester", "english"};
    store.port = "0";
    store.hosts = "";
    ASSERT_TRUE(pal::store::Startup(store));
    xgs::ui::ObjectInitParamBase param;
    system->Create<netscreens::UiOnlineLobby_CreateRoom>(param);
    Frames(12);
    auto* room = Live<netscreens::UiOnlineLobby_CreateRoom>();
    ASSERT_NE(room, nullptr);
    // Points into the screen's own settings, so later reads see what the phrase result wrote. It
    // is good only while the room screen lives, hence no read after the Clear at the end.
    const int32_t* values = room->Setup().settings.values;
    for (int i = 0; i < 12 && room->GetCurrentRow() != netscreens::UiOnlineLobby_CreateRoom::kRowPhrases; ++i)
        Press(xgs::kUiDown, 1);
    ASSERT_EQ(room->GetCurrentRow(), netscreens::UiOnlineLobby_CreateRoom::kRowPhrases);

    // Chosen, then cancelled: the room keeps its phrases.
    Press(xgs::kUiDecide, 12);
    UiRoomPhrase_Main* screen = Live<UiRoomPhrase_Main>();
    ASSERT_NE(screen, nullptr);
    Press(xgs::kUiDecide);
    Press(xgs::kUiDown);
    Press(xgs::kUiDecide);
    Press(xgs::kUiDecide);
    EXPECT_EQ(screen->GetPhrase(0), (Phrase{1, 0}));
    Press(xgs::kUiCancel, 30);
    EXPECT_EQ(CountOpen<UiRoomPhrase_Main>(), 0);
    EXPECT_EQ(values[RoomSettingsRecord::kPhrase1Category], -1);

    // Chosen and OK: the room takes them, the row shows the text.
    Press(xgs::kUiDecide, 12);
    screen = Live<UiRoomPhrase_Main>();
    ASSERT_NE(screen, nullptr);
    // Two steps down reach Plans and one more step reaches phrase 1, so slot 1 becomes (2, 1). The
    // last two downs pass slot 2 and stop on OK, whose decide reports decided 1.
    Press(xgs::kUiDecide);
    Press(xgs::kUiDown);
    Press(xgs::kUiDown);
    Press(xgs::kUiDecide);
    Press(xgs::kUiDown);
    Press(xgs::kUiDecide);
    Press(xgs::kUiDown);
    Press(xgs::kUiDown);
    Press(xgs::kUiDecide, 30);
    EXPECT_EQ(CountOpen<UiRoomPhrase_Main>(), 0);
    EXPECT_EQ(values[RoomSettingsRecord::kPhrase1Category], kPlans);
    EXPECT_EQ(values[RoomSettingsRecord::kPhrase1Index], 1);
    EXPECT_EQ(values[RoomSettingsRecord::kPhrase2Category], -1);
    EXPECT_EQ(room->PhraseText(kPlans, 1), u"Let's try a harder one.");
    // Categories run from 1 to 3, so 4 is the first value past the table. The lookup answers with
    // the text of an empty slot and does not fail.
    EXPECT_EQ(room->PhraseText(kCategories + 1, 0), u"(none)") << "a category the table lacks";
    // The create-room screen has the input again.
    Press(xgs::kUiUp, 1);
    EXPECT_NE(room->GetCurrentRow(), netscreens::UiOnlineLobby_CreateRoom::kRowPhrases);
    system->Clear();
    networktest::Network::SetGameServices(nullptr);
    pal::store::Shutdown();
}

}  // namespace room_phrase_test
