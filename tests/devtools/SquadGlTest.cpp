// The program on its sample data with the squad batch, as the game's entry
// starts it (physics, occlusion, the game objects with the talk manager,
// the players' game data, the bullets, the effects, the sound without a
// device and the developer tools plugged in), headless on the offscreen
// OpenGL backend: a squad of three Vuduvis and their leader joins the
// player, follows him, and fires bursts at the giant ant ahead until it is
// dead; the squad talks as it goes (the voice cues of the sample talk play
// from the voice bank).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ProgramGlRig.h"
#include "audio_media/sound/AudioStartup.h"
#include "audio_media/sound/AudioSystem.h"
#include "platform/soundkit/SoundKit.h"
#include "base/text/Utf.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/objects/GameObjectStartup.h"
#include "game/objects/TalkManager.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/PlayerGameData.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "tools/sampledata/TalkData.h"

namespace squad_gl_test {

using programgl::LiveOf;

class SquadGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "squad.bat"; }
    void InstallLayers() override {
        // The voices advance only as the test mixes them, one step of sound per step.
        audio::System::OverrideKitOutput(pal::soundkit::kThreadModelUser, pal::soundkit::Sink::Capture);
        audio::InstallApplicationHooks();
        InstallGameObjects();
        InstallPlayerGameData();
        InstallBulletSystem();
        InstallEffectGenUtil();
    }
    void UninstallLayers() override {
        xgs::Application::SetManagerHooks("EffectGenUtil", {});
        UninstallBulletSystem();
        UninstallGameObjects();
        SetGameDataLink(nullptr);
        audio::RemoveApplicationHooks();
        audio::System::ClearKitOutputOverride();
    }
    // Frames of two steps, the sound mixed along.
    void Play(testsupport::ProbedApplication& app, int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(app, 1, 2);
            pal::soundkit::ExecuteServer();
            pal::soundkit::RenderCapture(1600);
            pal::soundkit::TakeCapture();
        }
    }
    // The cues of the talk lines whose voices play now.
    static void CollectVoices(std::set<std::u16string>& heard) {
        const TalkManager* talk = TalkManager::GetInstance();
        if (!talk) return;
        for (int32_t c = 0; c < TalkManager::kChannelCount; ++c)
            for (const TalkEntry::Group& group : talk->Channel(c)->groups)
                for (const auto& line : group)
                    if (line->sound && line->sound->IsPlaying()) heard.insert(line->cueName);
    }
};

TEST_F(SquadGlTest, TheSquadFollowsThePlayerAndKillsTheAntWhileItTalks) {
    testsupport::ScopedEnv backend("VEXARA_GPU", "null");
    testsupport::ProbedApplication app(Options());
    ASSERT_TRUE(app.IsStarted());
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_NE(scene, nullptr);
    Play(app, 2);
    const auto soldiers = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 5u) << "the player and a squad of four";
    AssultSoldier* player = nullptr;
    for (AssultSoldier* s : soldiers)
        if (s->IsPlayer()) player = s;
    ASSERT_NE(player, nullptr);
    const auto ants = LiveOf<GiantAnt>(*scene);
    ASSERT_EQ(ants.size(), 1u);
    GiantAnt* ant = ants[0];

    // Soldiers attack only hostiles that have met them. An ant notices
    // soldiers within its encounter radius; where the sample ant has none it
    // is made to notice them here (nothing changes once it has).
    ant->Encount();
    std::set<std::u16string> heard;
    int frames = 0, firing = 0;
    // Up to 20 s of play.
    for (; frames < 600 && !ant->IsDead(); ++frames) {
        Play(app, 1);
        CollectVoices(heard);
        for (AssultSoldier* s : soldiers)
            if (s != player && s->input.buttons[SoldierBase::kTriggerByte[0]]) ++firing;
    }
    // Every friend follows the player (the leader) or the leader.
    for (AssultSoldier* s : soldiers) {
        if (s == player) continue;
        GameObjectBase* leader = s->GetFormationLeader();
        ASSERT_NE(leader, nullptr);
        EXPECT_TRUE(leader == player || leader->GetFormationLeader() == player);
        EXPECT_LT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(s->GetPosition(), player->GetPosition())), 25.0f)
            << "it keeps near";
    }
    EXPECT_GT(firing, 0) << "the squad fired bursts";
    EXPECT_TRUE(ant->IsDead()) << "the ant is dead after " << frames << " frames";
    for (int i = 0; i < 20; ++i) {
        Play(app, 1);
        CollectVoices(heard);
    }
    std::string cues;
    for (const std::u16string& cue : heard) cues += tpk::text::Utf16ToUtf8(cue) + " ";
    EXPECT_TRUE(heard.count(u"VO_A_JOIN") || heard.count(u"VO_B_JOIN")) << cues;
    EXPECT_TRUE(heard.count(u"VO_A_VICTORY") || heard.count(u"VO_B_VICTORY")) << cues;
}

}  // namespace squad_gl_test
