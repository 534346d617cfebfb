// The screens' text as a player reads it, at 1280x720 and at 1024x768 (the
// 16:9 picture letterboxed in the 4:3 window): the program on its sample
// data with the game flow, walked with the keyboard from the title through
// the save-slot list, the mode select and its player-number window, the
// headquarters with its status, equipment, weapon grid, mission list and
// difficulty, the player options with their key configuration and key
// capture, the system options, then S01 from its loading tips through the
// pause menu to the mission result. At each screen every glyph the fonts
// draw (the font's own quads, through the camera of the object that drew
// them) lies inside that object's frame and inside the picture, no text of
// one object prints over another's or under a menu bar, and the
// descriptions' last words are drawn. Headless on the null GPU backend: the
// quads are where the GPU would put them, the pixels are not needed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "game/enemies/insects/GiantAnt.h"
#include "graphics/device/Device.h"
#include "tests/ui/framework/DrawnTextRig.h"
#include "animation_physics/animation/AnimationModel.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/hq/UiHQEquipment_Main.h"
#include "ui/hq/UiHQ_3DModelView.h"
#include "ui/hq/UiHQ_MainStatus.h"
#include "ui/hq/UiHQEquipment_SelectWeapon.h"
#include "ui/hq/UiHQ_GameStatus.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/hq/UiHQ_MissionDifficulty.h"
#include "ui/hq/UiHQ_MissionSelect.h"
#include "ui/options/keyconfig/UiHQ_KeyConfigDialog.h"
#include "ui/options/keyconfig/UiHQ_OptionKeyConfigForKeyboard.h"
#include "ui/options/player/UiHQ_OptionForKeyboard.h"
#include "ui/options/system/UiHQ_SystemOptionList.h"
#include "ui/screens/UiLoading.h"
#include "ui/screens/UiMissionResult_Main.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiPause.h"
#include "ui/screens/UiSlotSelect_Main.h"
#include "ui/screens/UiTitle.h"
#include "ui/screens/UiVersus_Main.h"
#include "ui/screens/UiVersus_Select.h"
#include "devtools/testscreens/UiSoldierSelect.h"
#include "tools/sampledata/LoadingData.h"
#include "tools/sampledata/MenuData.h"

namespace screen_text_program_test {

using programgl::LiveOf;
using programgl::LiveUi;

constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkI = 0x49;

struct Size {
    uint32_t width, height;
};

// The last word of a description as its box draws it (tags left out).
std::u16string LastWord(std::u16string text) {
    for (size_t open; (open = text.find(u'<')) != std::u16string::npos;) {
        const size_t close = text.find(u'>', open);
        text.erase(open, close == std::u16string::npos ? std::u16string::npos : close - open + 1);
    }
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\n')) text.pop_back();
    const size_t space = text.find_last_of(u" \n");
    return space == std::u16string::npos ? text : text.substr(space + 1);
}

// What both walks share over the program rig they run on (Rig): the view
// at the suite's size, the keys, the look at a settled screen and the
// checks of what it drew.
template <class Rig>
class ScreenText : public Rig, public testing::WithParamInterface<Size> {
protected:
    using ViewSize = typename Rig::ViewSize;
    ViewSize View() const override { return {GetParam().width, GetParam().height}; }

    void Key(testsupport::ProbedApplication& app, uint32_t vk, const char16_t* binding, int after = 12) {
        this->TapKey(app, vk, binding, after);
    }
    // The screen settled (its transition done), then the text of two drawn
    // frames.
    std::vector<drawntext::Drawn> Look(testsupport::ProbedApplication& app) {
        this->Frames(app, 30, 1);
        m_tap.Clear();
        this->Frames(app, 2, 1);
        xgl::gs::Device::Get().WaitIdle();
        return m_tap.Records();
    }
    // Every glyph of the frame inside its drawer's frame and the picture;
    // the lists that scroll under their edges held by the picture alone.
    void ExpectFits(const char* station, const std::vector<drawntext::Drawn>& seen) {
        SCOPED_TRACE(station);
        EXPECT_FALSE(seen.empty()) << "text is drawn";
        static const std::vector<std::string> kScrolled = {"UiHQ_GameStatus", "UiHQEquipment_SelectWeapon",
                                                           "UiMissionResult_Main"};
        const std::vector<std::string> over = drawntext::Overflows(seen, kScrolled);
        EXPECT_TRUE(over.empty()) << testing::PrintToString(over);
        std::vector<const void*> order;
        if (xgs::ui::System* system = xgs::ui::System::GetInstance())
            for (const xgs::ui::ObjectHandle& object : system->LiveObjects()) order.push_back(object.Get());
        const std::vector<std::string> crossed =
            drawntext::Overlaps(seen, order, {sampledata::kHeaderBandHalf, sampledata::kFooterBandHalf});
        EXPECT_TRUE(crossed.empty()) << testing::PrintToString(crossed);
    }
    // The description wrapped to its box, its last word drawn by the box.
    static void ExpectDescription(const char* station, const std::vector<drawntext::Drawn>& seen, const void* box,
                                  const std::u16string& description) {
        SCOPED_TRACE(station);
        const std::u16string word = LastWord(description);
        ASSERT_FALSE(word.empty());
        bool drawn = false;
        for (const drawntext::Drawn& d : seen) drawn = drawn || (d.drawer == box && d.text.find(word) != std::u16string::npos);
        EXPECT_TRUE(drawn) << "\"" << tpk::text::Utf16ToUtf8(word) << "\" of the description";
        const std::vector<std::string> faults = drawntext::WrapFaults(seen, box, description);
        EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
    }
    template <typename Screen>
    Screen* Until(testsupport::ProbedApplication& app, int limit = 200) {
        EXPECT_TRUE(this->FramesUntil(app, [] { return LiveUi<Screen>() != nullptr; }, limit))
            << typeid(Screen).name();
        return LiveUi<Screen>();
    }
    // The key tapped until the screen opens: the title takes no press while
    // the saves load, which a worker does in its own time (up to 30 s of
    // wall time on a loaded machine).
    template <typename Screen>
    Screen* PressUntil(testsupport::ProbedApplication& app, uint32_t vk, const char16_t* binding) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!LiveUi<Screen>() && std::chrono::steady_clock::now() < deadline) Key(app, vk, binding, 10);
        return Until<Screen>(app);
    }
    // The screen once open, looked at as a whole; null (a failure recorded)
    // when it does not open.
    template <typename Screen>
    Screen* Visit(testsupport::ProbedApplication& app, const char* station, int limit = 200) {
        Screen* screen = Until<Screen>(app, limit);
        if (screen) ExpectFits(station, Look(app));
        return screen;
    }

    drawntext::Tap m_tap;
};

class ScreenTextProgramTest : public ScreenText<programgl::GameFlowSaveProgramTest> {
protected:
    // The headquarters menu's action decided, then Visit.
    template <typename Screen>
    Screen* VisitFromMenu(testsupport::ProbedApplication& app, uint64_t action, const char* station) {
        ToAction(app, action);
        Key(app, kVkReturn, u"KeyReturn");
        return Visit<Screen>(app, station);
    }
    // The headquarters' soldier stands clear of the menu, its description,
    // the status panel, the bars and the picture's edges: the box of its
    // nodes (its joints, widened by a body's half width and the head above
    // the neck) through the view's camera.
    static void ExpectSoldierClear() {
        SCOPED_TRACE("headquarters soldier");
        UiHQ_3DModelView* view = LiveUi<UiHQ_3DModelView>();
        ASSERT_NE(view, nullptr);
        AnimationModel* model = view->SoldierModel();
        ASSERT_NE(model, nullptr);
        const xgl::gs::Device& device = xgl::gs::Device::Get();
        const float picture[4] = {static_cast<float>(device.GetLetterboxLeft()),
                                  static_cast<float>(device.GetLetterboxTop()),
                                  static_cast<float>(device.GetPictureWidth()),
                                  static_cast<float>(device.GetPictureHeight())};
        const tpk::mt::Matrix camera = view->GetViewMatrix(), projection = view->GetProjection();
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float* const matrices[3] = {identity, &camera.m[0][0], &projection.m[0][0]};
        constexpr float kBody = 0.35f, kHead = 0.25f;
        drawntext::Box soldier{1e30f, 1e30f, -1e30f, -1e30f};
        for (const auto& node : model->Nodes().nodes) {
            const tpk::mt::Vector p = node.world.GetRow(3);
            for (const float dx : {-kBody, kBody})
                for (const float dy : {-kBody, kHead}) {
                    float at[2];
                    ASSERT_TRUE(drawntext::ToTarget(matrices, picture, p.x + dx, p.y + dy, p.z, at));
                    soldier = {std::min(soldier.left, at[0]), std::min(soldier.top, at[1]),
                               std::max(soldier.right, at[0]), std::max(soldier.bottom, at[1])};
                }
        }
        const drawntext::Box screen{picture[0], picture[1], picture[0] + picture[2], picture[1] + picture[3]};
        EXPECT_TRUE(screen.Holds(soldier, 0.0f)) << drawntext::Format(soldier) << " in " << drawntext::Format(screen);
        const auto clear = [&](const ui::FrameBase* frame, const char* what) {
            ASSERT_NE(frame, nullptr) << what;
            drawntext::Box box;
            ASSERT_TRUE(drawntext::FrameBox(*frame, picture, box)) << what;
            const bool apart = soldier.right <= box.left || box.right <= soldier.left || soldier.bottom <= box.top ||
                               box.bottom <= soldier.top;
            EXPECT_TRUE(apart) << what << " " << drawntext::Format(box) << ", the soldier " << drawntext::Format(soldier);
        };
        clear(LiveUi<UiHQ_Main>(), "the menu");
        clear(LiveUi<UiHQ_MainDescription>(), "the description");
        clear(LiveUi<UiHQ_MainStatus>(), "the status panel");
        clear(LiveUi<UiFrame_MenuHeader>(), "the header");
        clear(LiveUi<UiFrame_MenuFooter>(), "the footer");
    }
    // The headquarters menu's highlight moved to the action.
    void ToAction(testsupport::ProbedApplication& app, uint64_t action) {
        UiHQ_Main* menu = LiveUi<UiHQ_Main>();
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < 8 && menu->GetSelectedAction() != action; ++i)
            Key(app, menu->GetSelectedAction() < action ? kVkDown : kVkUp,
                menu->GetSelectedAction() < action ? u"KeyDown" : u"KeyUp", 4);
        ASSERT_EQ(menu->GetSelectedAction(), action);
    }
};

TEST_P(ScreenTextProgramTest, EveryScreensTextFitsItsBoxesAndThePicture) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    m_pads.Connect(0, false);
    testsupport::ProbedApplication app(Options());
    ASSERT_TRUE(app.IsStarted());
    const xgl::gs::Device& device = xgl::gs::Device::Get();
    ASSERT_EQ(device.GetWidth(), GetParam().width);
    ASSERT_EQ(device.GetHeight() - 2 * static_cast<uint32_t>(device.GetLetterboxTop()), GetParam().width * 9 / 16)
        << "the picture is 16:9";

    ASSERT_NE(Visit<UiTitle_Text>(app, "title", 400), nullptr);
    UiSlotSelect_Main* slots = PressUntil<UiSlotSelect_Main>(app, kVkReturn, u"KeyReturn");
    ASSERT_NE(slots, nullptr);
    {
        const std::vector<drawntext::Drawn> seen = Look(app);
        ExpectFits("save-slot list", seen);
        auto description = xgs::ui::LockAs<UiSlotSelect_Description>(slots->Description());
        ASSERT_TRUE(description);
        ExpectDescription("save-slot list", seen, description.object, description->GetDescription());
    }
    ASSERT_TRUE(CloseSlotList());

    UiModeSelect_Main* modes = Until<UiModeSelect_Main>(app);
    ASSERT_NE(modes, nullptr);
    {
        const std::vector<drawntext::Drawn> seen = Look(app);
        ExpectFits("mode select", seen);
        auto description = xgs::ui::LockAs<UiModeSelect_Description>(modes->Description());
        ASSERT_TRUE(description);
        ExpectDescription("mode select", seen, description.object, description->GetText());
    }
    Key(app, kVkReturn, u"KeyReturn");
    ASSERT_NE(Visit<UiModeSelect_PlayerNum>(app, "number of players"), nullptr);
    Key(app, kVkReturn, u"KeyReturn");
    ASSERT_NE(Visit<UiHQ_Main>(app, "headquarters", 400), nullptr);
    ExpectSoldierClear();

    ASSERT_NE(VisitFromMenu<UiHQ_GameStatus>(app, UiHQ_Main::kStatus, "status"), nullptr);
    Key(app, kVkEscape, u"KeyEscape", 30);

    ASSERT_NE(VisitFromMenu<UiHQEquipment_Main>(app, UiHQ_Main::kEquipment1, "equipment"), nullptr);
    Key(app, kVkDown, u"KeyDown", 4);
    Key(app, kVkReturn, u"KeyReturn");
    ASSERT_NE(Visit<UiHQEquipment_SelectWeapon>(app, "weapon grid"), nullptr);
    Key(app, kVkEscape, u"KeyEscape", 30);
    Key(app, kVkEscape, u"KeyEscape", 30);

    UiHQ_OptionForKeyboard* options = VisitFromMenu<UiHQ_OptionForKeyboard>(app, UiHQ_Main::kOption, "player options");
    ASSERT_NE(options, nullptr);
    for (int i = 0; i < 20 && options->GetCurrentRow() != 14; ++i) Key(app, kVkDown, u"KeyDown", 2);
    ASSERT_EQ(options->GetCurrentRow(), 14) << "Key configuration";
    Key(app, kVkReturn, u"KeyReturn");
    ASSERT_NE(Visit<UiHQ_OptionKeyConfigForKeyboard>(app, "key configuration"), nullptr);
    Key(app, kVkReturn, u"KeyReturn");
    UiHQ_KeyConfigDialog* capture = Until<UiHQ_KeyConfigDialog>(app);
    ASSERT_NE(capture, nullptr);
    {
        const std::vector<drawntext::Drawn> seen = Look(app);
        ExpectFits("key capture", seen);
        ExpectDescription("key capture", seen, capture, u"Press the key, mouse button or pad button");
    }
    Key(app, kVkI, u"KeyI", 30);
    Key(app, kVkEscape, u"KeyEscape", 30);
    Key(app, kVkEscape, u"KeyEscape", 30);

    ASSERT_NE(VisitFromMenu<UiHQ_SystemOptionList>(app, UiHQ_Main::kSystemOption, "system options"), nullptr);
    Key(app, kVkEscape, u"KeyEscape", 30);

    ASSERT_NE(VisitFromMenu<UiHQ_MissionSelect>(app, UiHQ_Main::kStart, "mission list"), nullptr);
    Key(app, kVkReturn, u"KeyReturn");
    ASSERT_NE(Visit<UiHQ_MissionDifficulty>(app, "difficulty"), nullptr);
    Key(app, kVkReturn, u"KeyReturn", 2);

    UiLoading_Tips* tips = Until<UiLoading_Tips>(app, 600);
    ASSERT_NE(tips, nullptr);
    {
        // The tip's window slides in while the map loads: looked at as soon
        // as it stands.
        const std::vector<drawntext::Drawn> seen = Look(app);
        ExpectFits("loading tips", seen);
        if (LiveUi<UiLoading_Tips>() == tips) ExpectDescription("loading tips", seen, tips, tips->GetDescription());
    }
    ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiLoading_Main>() == nullptr; }, 600, 2));
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_TRUE(FramesUntil(app, [&] {
        const MissionMgr* missions = MissionMgr::GetInstance();
        const MissionScript* mission = missions ? missions->GetMission() : nullptr;
        if (mission && mission->IsSkippable()) Key(app, kVkEscape, u"KeyEscape", 2);
        return !LiveOf<GiantAnt>(*scene).empty() && mission && !mission->IsSkippable();
    }, 600, 2));
    Frames(app, 60, 2);
    ExpectFits("mission", Look(app));
    Key(app, kVkEscape, u"KeyEscape", 2);
    ASSERT_NE(Visit<UiPause_Base>(app, "pause"), nullptr);
    Key(app, kVkEscape, u"KeyEscape", 30);

    ASSERT_TRUE(FramesUntil(app, [&] {
        for (GiantAnt* ant : LiveOf<GiantAnt>(*scene)) ant->Kill();
        return LiveUi<UiMissionResult_Main>() != nullptr;
    }, 1200, 3));
    ExpectFits("mission result", Look(app));
}

// The versus setup menu of versus.bat (two local players, either pad or the
// keys): the menu with its description, the map list with the map's
// description and the weathers, and the radar switches.
class VersusTextProgramTest : public ScreenText<programgl::ProgramGlTest> {
protected:
    const char* Batch() const override { return "versus.bat"; }
    unsigned Layers() const override { return kSoldiers | kCapturedSound | kPad | kSoundPresets; }
    void InstallLayers() override { xgs::ui::InstallUiSystem(); }
    void UninstallLayers() override { xgs::ui::UninstallUiSystem(); }
    void To(testsupport::ProbedApplication& app, const UiVersus_Main& menu, uint64_t action) {
        for (int i = 0; i < 8; ++i) {
            const ui::CursorBase::Item* current = menu.GetCursor().GetCurrent();
            if (!current || current->value == action) break;
            Key(app, current->value < action ? kVkDown : kVkUp, current->value < action ? u"KeyDown" : u"KeyUp", 4);
        }
    }
};

TEST_P(VersusTextProgramTest, TheVersusMenusTextFitsItsBoxesAndThePicture) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    UiVersus_Main* menu = Visit<UiVersus_Main>(run.app, "versus menu");
    ASSERT_NE(menu, nullptr);
    To(run.app, *menu, UiVersus_Main::kMap);
    Key(run.app, kVkReturn, u"KeyReturn");
    UiVersus_MapSelect* maps = Until<UiVersus_MapSelect>(run.app);
    ASSERT_NE(maps, nullptr);
    {
        const std::vector<drawntext::Drawn> seen = Look(run.app);
        ExpectFits("map list", seen);
        ExpectDescription("map list", seen, maps, maps->GetDescriptionText());
    }
    Key(run.app, kVkReturn, u"KeyReturn");
    ASSERT_NE(Visit<UiVersus_WeatherSelect>(run.app, "weathers"), nullptr);
    Key(run.app, kVkEscape, u"KeyEscape", 30);
    Key(run.app, kVkEscape, u"KeyEscape", 30);
    To(run.app, *menu, UiVersus_Main::kRadar);
    Key(run.app, kVkReturn, u"KeyReturn");
    ASSERT_NE(Visit<UiVersus_RaderSetting>(run.app, "radar"), nullptr);
}

// The developer's soldier editor of screens.bat: flat boxes in pixels of
// the picture, its lines in the console's font.
class EditorTextProgramTest : public ScreenText<programgl::ProgramGlTest> {
protected:
    const char* Batch() const override { return "screens.bat"; }
    unsigned Layers() const override { return kSoldiers; }
    void InstallLayers() override { xgs::ui::InstallUiSystem(); }
    void UninstallLayers() override { xgs::ui::UninstallUiSystem(); }
};

TEST_P(EditorTextProgramTest, TheEditorsLinesStandInItsWindowOnThePicture) {
    HeadlessRun run(Options());
    ASSERT_TRUE(run.Started());
    UiSoldierSelect* editor = Until<UiSoldierSelect>(run.app, 60);
    ASSERT_NE(editor, nullptr);
    const std::vector<drawntext::Drawn> seen = Look(run.app);
    ExpectFits("soldier editor", seen);
    const xgl::gs::Device& device = xgl::gs::Device::Get();
    const auto left = static_cast<float>(device.GetLetterboxLeft()) + editor->GetX();
    const auto top = static_cast<float>(device.GetLetterboxTop()) + editor->GetY();
    const drawntext::Box window{left, top, left + UiSoldierSelect::kWidth, top + UiSoldierSelect::kHeight};
    // Centred in the picture, where its boxes are drawn (flat pixels of the
    // picture's size).
    EXPECT_NEAR((window.left + window.right) / 2.0f, (seen.front().screen.left + seen.front().screen.right) / 2.0f, 1.0f);
    EXPECT_NEAR((window.top + window.bottom) / 2.0f, (seen.front().screen.top + seen.front().screen.bottom) / 2.0f, 1.0f);
    int lines = 0;
    for (const drawntext::Drawn& d : seen) {
        if (d.drawer != editor || d.glyphs.empty()) continue;
        ++lines;
        for (const drawntext::Box& g : d.glyphs)
            EXPECT_TRUE(window.Holds(g, 2.0f)) << tpk::text::Utf16ToUtf8(d.text) << " at " << drawntext::Format(g)
                                               << " outside " << drawntext::Format(window);
    }
    EXPECT_GE(lines, 3) << "the title, a soldier line and the footer";
}

const auto kSizeName = [](const testing::TestParamInfo<Size>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
};
// The lettering painted into the loading tips' pictures (gold titles, white
// lines) stands inside the picture: no letter pixel in the columns at its
// left and right edges, where a line too wide for its place would be cut.
TEST(LoadingPictureLetters, StayInsideThePicture) {
    constexpr size_t kHeader = 128;
    constexpr size_t kWidth = 320, kHeight = 180, kEdge = 3;
    const std::vector<datakit::CpkFileSpec> pictures = sampledata::LoadingTextureEntries();
    ASSERT_FALSE(pictures.empty());
    for (const datakit::CpkFileSpec& picture : pictures) {
        SCOPED_TRACE(picture.name);
        ASSERT_EQ(picture.data.size(), kHeader + kWidth * kHeight * 4) << "32-bit pixels after the header";
        int letters = 0, cut = 0;
        for (size_t y = 0; y < kHeight; ++y)
            for (size_t x = 0; x < kWidth; ++x) {
                const uint8_t* p = &picture.data[kHeader + (y * kWidth + x) * 4];
                if (p[0] != 255 || p[1] < 200) continue;  // neither gold nor white
                ++letters;
                if (x < kEdge || x >= kWidth - kEdge) ++cut;
            }
        EXPECT_GT(letters, 0) << "the picture has its lettering";
        EXPECT_EQ(cut, 0) << "letter pixels at the picture's edge";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenTextProgramTest, testing::Values(Size{1280, 720}, Size{1024, 768}), kSizeName);
INSTANTIATE_TEST_SUITE_P(Sizes, VersusTextProgramTest, testing::Values(Size{1280, 720}, Size{1024, 768}), kSizeName);
INSTANTIATE_TEST_SUITE_P(Sizes, EditorTextProgramTest, testing::Values(Size{1280, 720}, Size{1024, 768}), kSizeName);

}  // namespace screen_text_program_test
