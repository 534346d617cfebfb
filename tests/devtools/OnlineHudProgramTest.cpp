// The HUD's online widgets in the program on its sample data, headless on
// the null GPU backend with the UI system plugged in: "weapons.bat"'s two
// local Vuduvis see each other's name plate (his slot, his name), player 0
// turning away with the right stick pulls the plate to the edge of the
// centre box and fades its arrow in; a chat line fed to HudChatFeed as the
// room chat would shows a balloon by the speaker in the other's view; and
// the console's "notice" shows a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramGlRig.h"
#include "framework/debug/DebugSystem.h"
#include "game/soldiers/AssultSoldier.h"
#include "platform/pad/Pad.h"
#include "ui/framework/UiStartup.h"
#include "ui/hud/HudChatFeed.h"
#include "ui/hud/HudLabels.h"
#include "ui/hud/HudPlayer_Chat.h"
#include "ui/hud/HudPlayer_MultiPlayStatus.h"
#include "ui/screens/UiNotice.h"

namespace online_hud_program_test {

using programgl::LiveOf;

template <typename W>
W* WidgetOf(xgs::game::System& scene, uint32_t view) {
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = scene.GetView(view).LockActive();
    if (!camera) return nullptr;
    for (const auto& handle : camera->HudList())
        if (auto* w = dynamic_cast<W*>(handle.Get())) return w;
    return nullptr;
}

class OnlineHudProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "weapons.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void InstallLayers() override {
        m_pads.Connect(1, true);
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override { xgs::ui::UninstallUiSystem(); }
    void Stick(uint32_t pad, int16_t rightX) {
        pal::pad::State state{};
        state.packet = ++m_packet;
        state.thumbRX = rightX;
        m_pads.Set(pad, state);
    }
    uint32_t m_packet = 1;
};

TEST_F(OnlineHudProgramTest, EachVuduviSeesTheOthersPlateWithAnArrowWhenHeIsOffScreenAndHisBalloon) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Frames(app, 20);
    const std::vector<AssultSoldier*> soldiers = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 2u);

    for (uint32_t view = 0; view < 2; ++view) {
        SCOPED_TRACE(view);
        HudPlayer_MultiPlayStatus* status = WidgetOf<HudPlayer_MultiPlayStatus>(*scene, view);
        ASSERT_NE(status, nullptr);
        ASSERT_EQ(status->GetPlates().size(), 1u) << "the other Vuduvi only";
        const HudPlayer_MultiPlayStatus::Plate& plate = status->GetPlates()[0];
        EXPECT_EQ(plate.slot, 1 - static_cast<int32_t>(view));
        EXPECT_GE(plate.soldierClass, 0);
        // Player 1's tag; player 0's name is the save slot's nickname,
        // which a batch run without a slot leaves empty.
        if (view == 0) EXPECT_EQ(plate.name, u"Player 2");
        EXPECT_EQ(plate.state, HudPlayer_MultiPlayStatus::kNormal);
        EXPECT_FLOAT_EQ(plate.armour, 1.0f);
        EXPECT_EQ(status->GetDrawRecord().size(), 1u) << "drawn in the view's overlay";
    }
    AssultSoldier* firstSoldier = soldiers[0]->GetPlayerIndex() == 0 ? soldiers[0] : soldiers[1];
    int32_t slot = -1, soldierClass = -1;
    std::u16string name;
    GetPlayerLabel(tpk::ut::WeakPtr<xgs::game::SceneObject>(firstSoldier->LockSelf()), slot, soldierClass, name);
    EXPECT_EQ(WidgetOf<HudPlayer_MultiPlayStatus>(*scene, 1)->GetPlates()[0].name, name)
        << "player 0's name in player 1's view";

    // Player 0 turns away: his view pulls the plate to the box's edge and
    // the arrow fades in.
    HudPlayer_MultiPlayStatus* first = WidgetOf<HudPlayer_MultiPlayStatus>(*scene, 0);
    Stick(0, 32767);
    const bool arrow = FramesUntil(app, [&] {
        const auto& drawn = first->GetDrawRecord();
        return !drawn.empty() && drawn[0].arrowAlpha > 0.0f;
    }, 400);
    Stick(0, 0);
    ASSERT_TRUE(arrow) << "turning away shows the arrow";
    const HudPlayer_MultiPlayStatus::Placement held = first->GetDrawRecord()[0];
    EXPECT_GT(std::max(held.f, held.g), HudPlayer_MultiPlayStatus::kArrowStart);

    // Player 1 speaks: player 0's balloon widget shows him, player 1's own
    // shows his own balloon.
    AssultSoldier* second = soldiers[0]->GetPlayerIndex() == 1 ? soldiers[0] : soldiers[1];
    HudChatMessage message;
    message.speaker = tpk::ut::WeakPtr<xgs::game::SceneObject>(second->LockSelf());
    message.text = u"Cover me!";
    HudChatFeed::Dispatch(message);
    Frames(app, 2);
    for (uint32_t view = 0; view < 2; ++view) {
        SCOPED_TRACE(view);
        HudPlayer_Chat* chat = WidgetOf<HudPlayer_Chat>(*scene, view);
        ASSERT_NE(chat, nullptr);
        ASSERT_EQ(chat->GetBalloons().size(), 1u);
        EXPECT_EQ(chat->GetBalloons().front().text, u"Cover me!");
        EXPECT_EQ(chat->GetBalloons().front().other, view == 1 ? 0 : 1);
        ASSERT_EQ(chat->GetSpeakers().size(), 1u);
        EXPECT_TRUE(chat->GetSpeakers()[0].drawn);
        EXPECT_EQ(chat->GetSpeakers()[0].slot, 1);
        EXPECT_EQ(chat->GetDrawnRects().Rects().size(), 1u) << "one balloon drawn";
    }
    // Gone past 10 seconds (three steps a frame: the balloon ages by the
    // steps' time, not by frames).
    ASSERT_TRUE(
        FramesUntil(app, [&] { return WidgetOf<HudPlayer_Chat>(*scene, 0)->GetBalloons().empty(); }, 900, 3));

    // The console's notice.
    xgs::debug::System* console = xgs::debug::System::GetInstance();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->ExecuteLine(u"notice Hello"));
    Frames(app, 2);
    UiNotice* notice = programgl::LiveUi<UiNotice>();
    ASSERT_NE(notice, nullptr);
    ASSERT_EQ(notice->GetLines().size(), 1u);
    EXPECT_EQ(notice->GetLines()[0].text, u"Hello");
}

}  // namespace online_hud_program_test
