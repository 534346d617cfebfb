// The Daze Vaver made from the sample file by its own factory in the human
// tests' scene: the energy reserve and its overheating (also against the
// energy laser's reload), thrust and its least drains, the flight actions,
// the recovery out of a throw, the wing unit's frame pacing, the alerts, the
// AI's flight and the flight events between two copies.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "base/data/SerialStream.h"
#include "game/effects/Booster.h"
#include "game/effects/PaleWingEffects.h"
#include "base/data/Tpo.h"
#include "game/bullets/SupportUnitBullet01.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/PaleWing.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/soldiers/PlayableRig.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/PaleWingData.h"
#include "tools/sampledata/SoldierData.h"

namespace pale_wing_test {

using tpk::mt::Vector;

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return online; }
    bool online = false;
};

// Every preset is found (on a stand-in bank) and every start is counted
// by name, with the volume its playback was last given.
class CountingSounds : public xgl::anm::SoundPresetPlayer {
public:
    class Playback : public xgl::anm::SoundPlayback {
    public:
        // A playback counts as playing from its start until it is faded or stopped. Time plays no
        // part, so a sound here does not run out by itself.
        bool IsPlaying() const override { return !faded; }
        void FadeOut(float seconds) override {
            faded = true;
            fade = seconds;
        }
        void Stop() override { faded = true; }
        void SetPosition(const Vector&) override {}
        void SetVolume(float v) override { volume = v; }
        bool faded = false;
        float fade = 0.0f;
        float volume = 1.0f;
    };

    void PlayPresetSe(const char16_t*, const Vector&) override {}
    // The cue id is the length of the name list after the append, so it is a one-based index into
    // it: the third name asked for gets cue 3. Play3D turns it back with cueId - 1. A name asked
    // for twice gets two entries and two ids, and both lead back to the same text.
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override {
        names.emplace_back(name);
        out->bank = &m_bank;
        out->cueId = static_cast<int32_t>(names.size());
        return true;
    }
    // Records the start under the name its preset was looked up with, so the preset has to come
    // from GetSePreset of this same object. A cue id of 0 would index before the list.
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset& preset, const Vector&) override {
        started.push_back(names[static_cast<size_t>(preset.cueId - 1)]);
        last = tpk::ut::MakeShared<Playback>();
        playbacks.push_back(last);
        return last;
    }
    // Compares by text, so starts from separate look-ups of one name add up.
    size_t Count(const std::u16string& name) const {
        size_t n = 0;
        for (const std::u16string& s : started) n += s == name ? 1 : 0;
        return n;
    }

    std::vector<std::u16string> names;
    std::vector<std::u16string> started;
    tpk::ut::SmartPtr<Playback> last;
    std::vector<tpk::ut::SmartPtr<Playback>> playbacks;

private:
    // Presets carry a pointer to this member, so the player has to outlive whoever keeps one. As a
    // fixture member it lasts past TearDown.
    audio::SoundBankData m_bank;
};

class PaleWingTest : public playablerig::SoldierClassScene {
protected:
    void SetUp() override {
        SoldierClassScene::SetUp();
        // A fatal failure in the base set-up only returns from that function, so without this
        // check the code below would go on with a scene that may be half built.
        if (HasFatalFailure()) return;
        for (const datakit::CpkFileSpec& file : testsupport::EntriesOnce<sampledata::PaleWingEntries>()) {
            std::string path = file.directory + "/" + file.name;
            // The paths are stored in upper case, as with OBJECT/BARE.TPO further down. The cast
            // to unsigned char is needed because toupper is undefined for negative char values.
            for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            Write(path, file.data);
        }
        // The request is flushed at once, so the archive is dealt with before a test makes its
        // first soldier.
        m_manager->RequestLoad(sampledata::kPaleWingArchive, 4, 0);
        m_manager->Flush();
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<PaleWing>>(u"PaleWing"));
        SetGameNetworkLink(&m_link);
        SetGameDataLink(&m_data);
        xgl::anm::SetSoundPresetPlayer(&m_sounds);
    }
    void TearDown() override {
        // The globals are cleared before the base tears the scene down, the reverse of the set-up
        // order. The objects they pointed at are fixture members and are destroyed after this
        // function.
        xgl::anm::SetSoundPresetPlayer(nullptr);
        SetGameNetworkLink(nullptr);
        SetGameDataLink(nullptr);
        SoldierClassScene::TearDown();
    }
    // Places the soldier by the translation row of an identity matrix, so it is unrotated. The
    // result is null when creation fails or gives another class, and then no steps are run;
    // callers assert on it.
    PaleWing* Make(const Vector& at = {0.0f, 0.0f, 0.0f, 1.0f}, const char16_t* file = sampledata::kPaleWingFile) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, at);
        SoldierBase::InitParam param;
        auto* soldier = dynamic_cast<PaleWing*>(m_system->CreateSceneObjectFromParameters(&world, file, param));
        if (soldier) Steps(2);
        return soldier;
    }
    // A Daze Vaver bound to the scripted pad, standing after a few steps.
    PaleWing* MakePlayer() {
        PaleWing* soldier = Make();
        if (!soldier) return nullptr;
        // What the laser's base animation set gives.
        soldier->SetBaseAnimation(u"assault");
        // Both lines are needed for the pad to drive the soldier. Every player made this way
        // shares the one m_pad, so two of them alive at once would react to the same button.
        soldier->playerInput = &m_pad;
        soldier->inputListener.active = 1;
        Steps(10);
        return soldier;
    }
    // The jump button (pad action 17) held or let go.
    void Jump(bool held) {
        // The press is worked out before the held flag is overwritten, because it depends on the
        // old one: two calls with true give pressed 1 and then 0. Letting go gives 0 for both.
        m_pad.buttons[17].pressed = held && !m_pad.buttons[17].held ? 1 : 0;
        m_pad.buttons[17].held = held ? 1 : 0;
    }
    void Step(bool jumpHeld) {
        Jump(jumpHeld);
        Steps(1);
        // Clears the edge so that a later bare Steps call does not see the same press again; the
        // held flag stays as it is.
        m_pad.buttons[17].pressed = 0;
    }
    // The condition is tested before each step, so one that already holds costs no step, and once
    // more after the last. With a limit of 60 there are at most 60 steps and 61 tests.
    template <typename F>
    bool StepUntil(F done, int limit, bool jumpHeld = false) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step(jumpHeld);
        }
        return done();
    }
    // Holds jump from the ground until the flight has started.
    bool TakeOff(PaleWing* soldier) {
        // Stops as soon as Fly is the running action, which is before its first step: the wing is
        // still inactive then, and callers that need thrust step once more.
        return StepUntil([&] { return soldier->classAgent.IsRunning(&PaleWing::Fly); }, 60, true);
    }
    // An event begins with its code, so reading one integer from a fresh stream identifies it and
    // leaves the stored bytes untouched. The count covers what was sent since the list was last
    // cleared or delivered.
    size_t EventsOfCode(int64_t code) const {
        size_t n = 0;
        for (const netloop::LoopbackLink::Sent& sent : m_link.sent) {
            tpk::SerialStream stream(sent.bytes.data(), sent.bytes.size());
            n += stream.ReadInt() == code ? 1 : 0;
        }
        return n;
    }

    netloop::LoopbackLink m_link;
    OnlineData m_data;
    CountingSounds m_sounds;
};

TEST_F(PaleWingTest, TheSampleVaverIsBuiltWithItsWingUnit) {
    PaleWing* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->GetSoldierClass(), kSoldierPaleWing);
    // This compares exactly on purpose: 3.5999997f is the float just below 3.6f, and
    // EXPECT_FLOAT_EQ would accept both.
    EXPECT_EQ(soldier->jumpSpeed, 3.5999997f);
    EXPECT_FLOAT_EQ(soldier->moveSpeedFactor, 0.07f);
    EXPECT_FLOAT_EQ(soldier->velocitySmoothing, 0.05f);
    EXPECT_NE(soldier->wing.centre, nullptr);
    for (const PaleWing::BoosterRecord& record : soldier->boosters) EXPECT_NE(record.booster, nullptr);
    EXPECT_NE(soldier->charge, nullptr);
    EXPECT_EQ(soldier->streamers.size(), 2u);
    EXPECT_EQ(soldier->hair.size(), 1u);
    EXPECT_GE(soldier->wingLayer, 0);
    EXPECT_EQ(soldier->flyAnimation, -1) << "no weapon, no base animation set yet";
    soldier->SetBaseAnimation(u"assault");
    EXPECT_GE(soldier->flyAnimation, 0) << "assault_fly, through the base animation set";
    EXPECT_GE(soldier->recoveryAnimation, 0);
    EXPECT_GE(soldier->flySpeedVariable, 0);
    EXPECT_GE(soldier->flyDirectionVariable, 0);
    EXPECT_GE(soldier->flyPostureVariable, 0);
    EXPECT_TRUE(soldier->wing.agent.IsRunning(&PaleWing::WingClose));
    for (const char16_t* name : {PaleWing::kVernierSound, PaleWing::kHeatSound, PaleWing::kAlertSound,
                                 PaleWing::kRefilledSound}) {
        bool asked = false;
        // This searches the names looked up, not the sounds started: the soldier has to resolve
        // its four presets while it is made, before one of them is needed.
        for (const std::u16string& n : m_sounds.names) asked = asked || n == name;
        EXPECT_TRUE(asked);
    }
}

TEST_F(PaleWingTest, TheReserveOverheatsWhenARequestOutrunsIt) {
    PaleWing* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    struct Case {
        const char* name;
        float reserve;
        int32_t emergency;
        float ask;
        float taken;
        float left;
        int32_t emergencyAfter;
    } const kCases[] = {
        {"exactly the rest empties it without emergency", 40.0f, 0, 40.0f, 40.0f, 0.0f, 0},
        {"one unit more overheats and gives the rest", 40.0f, 0, 41.0f, 40.0f, 0.0f, 1},
        {"less than the rest", 40.0f, 0, 10.0f, 10.0f, 30.0f, 0},
        {"in emergency nothing", 40.0f, 1, 1.0f, 0.0f, 40.0f, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both fields are set for each row because the call changes them, so no row depends on the
        // one before. The amounts are whole numbers that a float holds exactly, which allows
        // EXPECT_EQ.
        soldier->reserve = c.reserve;
        soldier->reserveEmergency = c.emergency;
        EXPECT_EQ(soldier->TakeReserve(c.ask), c.taken);
        EXPECT_EQ(soldier->reserve, c.left);
        EXPECT_EQ(soldier->reserveEmergency, c.emergencyAfter);
    }
}

TEST_F(PaleWingTest, TheEnergyLaserReloadsFromTheSameReserveButNotInEmergency) {
    PaleWing* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    WeaponBase* laser = soldier->AddWeapon(sampledata::kVaverLaserFile);
    ASSERT_NE(laser, nullptr);
    ASSERT_TRUE(laser->IsEnergyWeapon());
    soldier->SelectInitialWeapons();
    Steps(2);
    // An empty magazine with the full energy still owed puts the gun at the start of its reload;
    // energyLeft falls as it is charged.
    laser->ammo = 0;
    laser->energyLeft = sampledata::kVaverLaserEnergy;
    soldier->reserve = 50.0f;
    soldier->reserveEmergency = 1;
    // Ten steps of emergency refill at 0.2 bring the reserve from 50 to about 52, far from full,
    // so the emergency cannot end by itself during this check.
    Steps(10);
    EXPECT_EQ(laser->energyLeft, sampledata::kVaverLaserEnergy) << "an overheated reserve gives the gun nothing";
    soldier->reserveEmergency = 0;
    // Set again because the reserve has risen meanwhile. Left alone, ten steps at 0.1 would take
    // it to about 51, so a value below 50 shows that the gun drew more than the refill gave.
    soldier->reserve = 50.0f;
    Steps(10);
    EXPECT_LT(laser->energyLeft, sampledata::kVaverLaserEnergy);
    EXPECT_LT(soldier->reserve, 50.0f) << "the gun's charge comes out of the soldier's reserve";
}

TEST_F(PaleWingTest, HeldJumpFliesFromTheFirstAirborneStepAndLetGoGlidesToTheGround) {
    PaleWing* soldier = MakePlayer();
    ASSERT_NE(soldier, nullptr);
    bool sawJump = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            // The jump state is latched while stepping, because it is over by the time the flight
            // runs and could no longer be seen afterwards.
            sawJump = sawJump || soldier->IsInState(&HumanBase::Jump);
            return soldier->classAgent.IsRunning(&PaleWing::Fly);
        },
        60, true));
    EXPECT_TRUE(sawJump) << "it leaves the ground with an ordinary jump";
    EXPECT_LE(soldier->airborneSteps, 2) << "the flight starts on the first airborne step";
    EXPECT_FALSE(soldier->wing.active) << "the flight's first step comes next";
    Step(true);
    EXPECT_TRUE(soldier->wing.active);
    EXPECT_TRUE(soldier->wing.thrusting);
    EXPECT_TRUE(soldier->flyingMode);
    // The counter is loaded with 45 and the same step already uses one, which leaves 44.
    EXPECT_EQ(soldier->thrustCounter, PaleWing::kIgnitionSteps - 1) << "an ignition drains 45 steps";
    for (int i = 0; i < 60; ++i) Step(true);
    const float high = soldier->GetPosition().y;
    EXPECT_GT(high, 3.0f) << "the jets lift it";
    EXPECT_FLOAT_EQ(soldier->moveSpeedFactor, 0.4f);
    EXPECT_FLOAT_EQ(soldier->velocitySmoothing, 0.01f);

    Step(false);
    EXPECT_TRUE(soldier->classAgent.IsRunning(&PaleWing::Fly)) << "let go, the flight goes on";
    EXPECT_FALSE(soldier->wing.thrusting);
    EXPECT_TRUE(soldier->wing.active);
    // The glide has no fixed length, so 600 steps is just a bound. airborneSteps returning to 0
    // marks the ground, and the two further steps let the soldier leave the flight action.
    ASSERT_TRUE(StepUntil([&] { return soldier->airborneSteps == 0; }, 600));
    Steps(2);
    EXPECT_FALSE(soldier->classAgent.IsRunning(&PaleWing::Fly));
    EXPECT_FALSE(soldier->wing.active) << "leaving the flight stops the unit";
    EXPECT_FALSE(soldier->flyingMode);
    EXPECT_FLOAT_EQ(soldier->moveSpeedFactor, 0.07f);
}

TEST_F(PaleWingTest, ContinuousThrustOverheatsAfterAbout667StepsAndTheEmergencyRefills) {
    PaleWing* soldier = MakePlayer();
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(TakeOff(soldier));
    int steps = 1;
    // The bound of 800 ends the loop should the reserve never run out; the check below then fails
    // on the count instead of the test hanging.
    while (soldier->reserveEmergency == 0 && steps < 800) {
        Step(true);
        ++steps;
    }
    // The refill below, 500 steps of 0.2, puts a full reserve at 100. Thrust loses 0.25 - 0.1 =
    // 0.15 a step, and 100 / 0.15 is about 667. The tolerance of 8 leaves room for the take-off.
    EXPECT_NEAR(steps, 667, 8) << "0.25 a step against a refill of 0.1";
    EXPECT_TRUE(soldier->wing.agent.IsRunning(&PaleWing::WingEmergencyOpen));
    EXPECT_EQ(m_sounds.Count(PaleWing::kHeatSound), 1u);
    Step(true);
    EXPECT_FALSE(soldier->wing.active) << "an overheated unit refuses thrust";
    // Which of the two it is depends on how high the soldier is when the energy runs out, so both
    // are accepted.
    EXPECT_TRUE(soldier->classAgent.IsRunning(&PaleWing::Fly) || soldier->IsInState(&HumanBase::Land));

    // The emergency refills 0.2 a step and ends on the step after the
    // reserve is full.
    soldier->reserve = 0.0f;
    int refill = 0;
    while (soldier->reserve < soldier->reserveMax && refill < 600) {
        Step(false);
        ++refill;
        // The flag is checked only while the reserve is short of full; the step that fills it has
        // its own check after the loop.
        if (soldier->reserve < soldier->reserveMax) {
            EXPECT_EQ(soldier->reserveEmergency, 1);
        }
    }
    // Adding 0.2 repeatedly in floats does not land exactly on 100, so the count may be off by
    // one.
    EXPECT_NEAR(refill, 500, 1);
    EXPECT_EQ(soldier->reserveEmergency, 1) << "still overheated on the step that fills it";
    Step(false);
    EXPECT_EQ(soldier->reserveEmergency, 0);
    EXPECT_TRUE(soldier->wing.agent.IsRunning(&PaleWing::WingEmergencyClose));
    EXPECT_EQ(m_sounds.Count(PaleWing::kRefilledSound), 1u);
}

TEST_F(PaleWingTest, ATapInFlightDrainsTwentyStepsAtLeast) {
    PaleWing* soldier = MakePlayer();
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(TakeOff(soldier));
    for (int i = 0; i < 60; ++i) Step(true);
    // The 60 steps of thrust outlast the ignition's 45, so nothing of that drain is left and the
    // tap is measured alone. The reserve is then near 91, low enough that the refill below is not
    // cut off at full.
    for (int i = 0; i < 3; ++i) Step(false);
    ASSERT_EQ(soldier->thrustCounter, 0);
    const float before = soldier->reserve;
    Step(true);
    // A renewed thrust loads 20 where an ignition loads 45, and this step has used one, leaving
    // 19. The rest is drained with the button already up.
    EXPECT_EQ(soldier->thrustCounter, PaleWing::kRenewedThrustSteps - 1);
    for (int i = 0; i < 30; ++i) Step(false);
    EXPECT_EQ(soldier->thrustCounter, 0);
    // 20 steps of 0.25 against 31 steps of refill.
    EXPECT_NEAR(soldier->reserve, before - 20 * 0.25f + 31 * 0.1f, 1e-3f);
}

TEST_F(PaleWingTest, WaterEndsTheFlightAtOnce) {
    PaleWing* soldier = MakePlayer();
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(TakeOff(soldier));
    for (int i = 0; i < 5; ++i) Step(true);
    soldier->ChangeAction(&HumanBase::Swim);
    // No step is run between the change of action and these checks, so the clean-up has to happen
    // inside the change itself.
    EXPECT_FALSE(soldier->wing.active);
    EXPECT_FALSE(soldier->flyingMode);
    EXPECT_FALSE(soldier->classAgent.IsRunning(&PaleWing::Fly));
}

TEST_F(PaleWingTest, AThrownVaverRecoversOnlyFromThe61stStepWithMoreThan15Energy) {
    struct Case {
        const char* name;
        float reserve;
        bool recovers;
    } const kCases[] = {{"15 is not enough", 15.0f, false}, {"15.5 is", 15.5f, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PaleWing* soldier = MakePlayer();
        ASSERT_NE(soldier, nullptr);
        soldier->ChangeAction(&HumanBase::Ragdoll);
        int step = 0;
        float before = 0.0f;
        while (step < 70 && !soldier->classAgent.IsRunning(&PaleWing::RecoveryFlight)) {
            // The refill of each step is undone so the energy is as given.
            soldier->reserve = c.reserve;
            before = soldier->reserve;
            // The press is set by hand on each step. Through Step it would be an edge on the first
            // one only, long before the 61st, and the recovery would never be asked for at the
            // right time.
            m_pad.buttons[17].pressed = 1;
            m_pad.buttons[17].held = 1;
            Steps(1);
            ++step;
            ASSERT_TRUE(soldier->IsInState(&HumanBase::Ragdoll) ||
                        soldier->classAgent.IsRunning(&PaleWing::RecoveryFlight));
        }
        Jump(false);
        if (!c.recovers) {
            // The loop ran its full 70 steps, well past the 61st, so it is the energy and not the
            // time that refused the recovery.
            EXPECT_FALSE(soldier->classAgent.IsRunning(&PaleWing::RecoveryFlight));
            // The soldier is removed before the next case, which makes another one at the same
            // place on the same pad.
            soldier->Remove();
            Steps(1);
            continue;
        }
        EXPECT_EQ(step, 61);
        // 15 for the recovery, its ignition's first drain, one refill.
        EXPECT_NEAR(soldier->reserve, before - 15.0f - 0.25f + 0.1f, 1e-4f);
        EXPECT_EQ(soldier->poseFlags, 0x25u);
        EXPECT_TRUE(soldier->wing.active);
        ASSERT_TRUE(StepUntil([&] { return soldier->classAgent.IsRunning(&PaleWing::Fly); }, 40));
        soldier->Remove();
        Steps(1);
    }
}

TEST_F(PaleWingTest, StepsBeforeTheLastOfAFrameMoveOnlyTheHair) {
    PaleWing* soldier = MakePlayer();
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->wing.centre, nullptr);
    ASSERT_TRUE(TakeOff(soldier));
    for (int i = 0; i < 5; ++i) Step(true);
    ASSERT_GT(soldier->wing.open, 0.0f);
    Booster* jet = soldier->boosters[0].booster;
    ASSERT_NE(jet, nullptr);
    ASSERT_EQ(soldier->hair.size(), 1u);
    PaleWingHair* strand = soldier->hair[0].hair;

    // A level of 0.5 differs from the full power expected later, so an untouched jet can be told
    // from an updated one. The hair root is put far away for the same reason: only a real update
    // brings it back near the head.
    jet->m_level = 0.5f;
    const tpk::mt::Matrix node = soldier->wing.centre->local;
    strand->m_root = {100.0f, 100.0f, 100.0f, 1.0f};
    xgs::game::UpdateContext early;
    // Two steps in the frame with one still to come makes this the early one; stepsLeft 0 below
    // marks the last.
    early.steps = 2;
    early.stepsLeft = 1;
    soldier->UpdateWingUnit(early);
    EXPECT_EQ(jet->m_level, 0.5f) << "the jets wait for the frame's last step";
    EXPECT_EQ(std::memcmp(&node, &soldier->wing.centre->local, sizeof node), 0);
    EXPECT_LT(strand->m_root.x, 50.0f) << "the hair follows every step";

    // A direction well off the axes makes sure that steering changes the node's matrix, since the
    // byte comparison below needs a visible difference.
    soldier->wing.smoothedDirection = {0.5f, 0.8f, -0.3f, 0.0f};
    xgs::game::UpdateContext last;
    last.steps = 2;
    last.stepsLeft = 0;
    soldier->UpdateWingUnit(last);
    EXPECT_EQ(jet->m_level, 1.0f) << "thrusting: full power";
    EXPECT_NE(std::memcmp(&node, &soldier->wing.centre->local, sizeof node), 0) << "the wing is steered";
}

TEST_F(PaleWingTest, AlertsSoundEvery16thStepOverheatedAndEvery32ndWhenLow) {
    PaleWing* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    struct Case {
        const char* name;
        int32_t emergency;
        float reserve;
        int32_t period;
        float volume;
    } const kCases[] = {{"overheated", 1, 0.0f, 16, 1.0f},
                        {"a quarter or less", 0, 10.0f, 32, 0.5f},
                        {"above a quarter", 0, 30.0f, 0, 1.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // 64 steps hold four periods of 16 and two of 32, so both rhythms are seen repeating
        // wherever the step counter starts.
        for (int i = 0; i < 64; ++i) {
            // Set again before each step, because the refill and the end of an emergency would
            // otherwise carry the soldier out of the case.
            soldier->reserveEmergency = c.emergency;
            soldier->reserve = c.reserve;
            const size_t before = m_sounds.Count(PaleWing::kAlertSound);
            Steps(1);
            const bool sounded = m_sounds.Count(PaleWing::kAlertSound) > before;
            // Tests every step, so a sound at a wrong time fails as well as a missing one. The
            // period of 0 stands for silence and is checked first, which keeps it out of the
            // modulo.
            EXPECT_EQ(sounded, c.period != 0 && soldier->stepCounter % c.period == 0) << soldier->stepCounter;
            if (sounded) {
                EXPECT_EQ(m_sounds.last->volume, c.volume);
            }
        }
    }
}

TEST_F(PaleWingTest, TheAiFliesFifteenStepsTowardsAFarHighGoalAndPeersDrawTheSameMargins) {
    PaleWing* a = Make({0.0f, 0.0f, 0.0f, 1.0f});
    PaleWing* b = Make({4.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The margins are drawn from seed2, so equal seeds stand for two peers that simulate the same
    // soldier.
    a->seed2 = b->seed2 = 0x123456789ull;
    a->OnAiActivate();
    b->OnAiActivate();
    EXPECT_EQ(a->aiHeightMargin, b->aiHeightMargin);
    EXPECT_EQ(a->aiRerollTimer, b->aiRerollTimer);
    EXPECT_GE(a->aiHeightMargin, 0.0f);
    EXPECT_LT(a->aiHeightMargin, 15.0f);

    // A long timer keeps the re-roll, and with it a new margin, out of the calls up to the last
    // part of the test.
    a->aiRerollTimer = 1000;
    a->ai.anchor = {0.0f, 30.0f, 20.0f, 1.0f};
    a->ai.offset = {0.0f, 0.0f, 0.0f, 1.0f};
    // The input is cleared before each call so that a held jump seen afterwards was set by that
    // call and is not left over.
    a->ClearInput();
    a->AiFlightStep(false);
    EXPECT_EQ(a->input.buttons[HumanInput::kJumpHeld], 1);
    // The goal comes near: the jump stays held for the rest of the 15 steps.
    a->ai.anchor = a->GetPosition();
    // Starts at 1 for the call above. Of the next 20 calls 14 still hold the jump, which makes 15,
    // and the remaining six show that it is let go.
    int held = 1;
    for (int i = 0; i < 20; ++i) {
        a->ClearInput();
        a->AiFlightStep(false);
        held += a->input.buttons[HumanInput::kJumpHeld];
    }
    EXPECT_EQ(held, 15);
    // Above but within 10: the timer is not armed.
    a->ai.anchor = tpk::mt::Vec3Add(a->GetPosition(), {3.0f, 5.0f, 3.0f, 0.0f});
    a->ClearInput();
    a->AiFlightStep(false);
    EXPECT_EQ(a->input.buttons[HumanInput::kJumpHeld], 0);
    // Overheated it does not fly at all.
    a->ai.anchor = {0.0f, 30.0f, 20.0f, 1.0f};
    // The goal is far and high again, as in the call that started the flight, so the emergency is
    // what holds the jump back.
    a->reserveEmergency = 1;
    a->ClearInput();
    a->AiFlightStep(false);
    EXPECT_EQ(a->input.buttons[HumanInput::kJumpHeld], 0);

    // The re-roll: the same seed draws the same margin and timer.
    a->reserveEmergency = 0;
    a->seed2 = b->seed2 = 77;
    a->aiRerollTimer = b->aiRerollTimer = 0;
    a->AiFlightStep(false);
    b->AiFlightStep(false);
    EXPECT_EQ(a->aiHeightMargin, b->aiHeightMargin);
    // The re-roll draws from 1 up to 10, a narrower range than the 0 to 15 used on activation.
    EXPECT_GE(a->aiHeightMargin, 1.0f);
    EXPECT_LT(a->aiHeightMargin, 10.0f);
    EXPECT_EQ(a->aiRerollTimer, b->aiRerollTimer);
    EXPECT_GE(a->aiRerollTimer, 299);
}

TEST_F(PaleWingTest, FlightStateEventsGoOnlyOnChangesAndTheCopyThrustsWithItsOwner) {
    m_data.online = true;
    PaleWing* local = MakePlayer();
    PaleWing* copy = Make({6.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(local, nullptr);
    ASSERT_NE(copy, nullptr);
    m_link.Pair(local, copy, 7);
    // Drops what was sent while the two were made and paired, so that the counts below begin with
    // the flight.
    m_link.sent.clear();
    ASSERT_TRUE(TakeOff(local));
    Step(true);
    for (int i = 0; i < 20; ++i) Step(true);
    EXPECT_EQ(EventsOfCode(PaleWing::kFlightStateEvent), 1u) << "thrust on: one event, not one a step";
    for (const netloop::LoopbackLink::Sent& sent : m_link.sent)
        if (tpk::SerialStream(sent.bytes.data(), sent.bytes.size()).ReadInt() == PaleWing::kFlightStateEvent) {
            EXPECT_TRUE(sent.queued) << "flight states are queued";
        }
    m_link.Deliver();
    EXPECT_TRUE(copy->receivedThrusting);
    EXPECT_FALSE(copy->receivedEmergency);
    // Delivery only stores the owner's state; the copy turns it into its own held jump on its next
    // step.
    Steps(1);
    EXPECT_EQ(copy->input.buttons[HumanInput::kJumpHeld], 1) << "the copy holds jump while its owner thrusts";

    // Jump is let go about 21 steps into the flight, within the ignition's 45 steps of drain. The
    // copy is still told that thrust is off, so the event follows the thrust and not the drain.
    // Delivery emptied the list, hence a count of 1 again.
    for (int i = 0; i < 5; ++i) Step(false);
    EXPECT_EQ(EventsOfCode(PaleWing::kFlightStateEvent), 1u) << "released: one more";
    m_link.Deliver();
    EXPECT_FALSE(copy->receivedThrusting);

    // The owner's flag is forced, and its next step notices the change and sends it.
    local->reserveEmergency = 1;
    Step(false);
    m_link.Deliver();
    EXPECT_TRUE(copy->receivedEmergency);
    Steps(1);
    EXPECT_EQ(copy->reserveEmergency, 1);
    EXPECT_NEAR(copy->reserve, PaleWing::kEmergencyRefill, 1e-6f) << "emptied by the owner's state, then one step's refill";
    EXPECT_TRUE(m_link.sent.empty()) << "a copy sends nothing of its own";
}

TEST_F(PaleWingTest, TheRecoveryStartsOnTheCopyFromItsEvent) {
    m_data.online = true;
    PaleWing* local = MakePlayer();
    PaleWing* copy = Make({6.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(local, nullptr);
    ASSERT_NE(copy, nullptr);
    m_link.Pair(local, copy, 7);
    local->ChangeAction(&HumanBase::Ragdoll);
    copy->ChangeAction(&HumanBase::Ragdoll);
    // These 60 steps use up the time in which a recovery is refused, so the press that follows
    // falls on the 61st. The copy was thrown as well, so that it has something to recover from.
    Steps(60);
    m_link.sent.clear();
    m_pad.buttons[17].pressed = 1;
    Steps(1);
    Jump(false);
    ASSERT_TRUE(local->classAgent.IsRunning(&PaleWing::RecoveryFlight));
    ASSERT_EQ(EventsOfCode(PaleWing::kRecoveryEvent), 1u);
    for (const netloop::LoopbackLink::Sent& sent : m_link.sent)
        if (tpk::SerialStream(sent.bytes.data(), sent.bytes.size()).ReadInt() == PaleWing::kRecoveryEvent) {
            EXPECT_FALSE(sent.queued) << "the recovery leaves at once";
        }
    m_link.Deliver();
    // Checked without another step: receiving the event starts the action directly.
    EXPECT_TRUE(copy->classAgent.IsRunning(&PaleWing::RecoveryFlight));
}

TEST_F(PaleWingTest, BrokenFlightEventsChangeNothing) {
    PaleWing* copy = Make();
    ASSERT_NE(copy, nullptr);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    const float margin = copy->aiHeightMargin;
    // The event is its code, a 64-bit seed, the timer and then the margin. The margin comes last,
    // so every shortened version lacks at least part of it.
    tpk::SerialStream whole;
    whole.WriteInt(PaleWing::kAiFlightEvent);
    whole.WriteInt64(0x1234567890ll);
    whole.WriteInt(321);
    whole.WriteFloat(7.5f);
    const std::vector<uint8_t> bytes(whole.Data(), whole.Data() + whole.Size());
    // Tries each length from one byte to one short of the whole, which covers cuts between fields
    // as well as inside them.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        tpk::SerialStream stream(bytes.data(), cut);
        copy->ReceiveEvent(stream);
        EXPECT_EQ(copy->aiHeightMargin, margin);
    }
    tpk::SerialStream stream(bytes.data(), bytes.size());
    copy->ReceiveEvent(stream);
    EXPECT_EQ(copy->aiHeightMargin, 7.5f);
    EXPECT_EQ(copy->aiRerollTimer, 321);
    EXPECT_EQ(copy->seed2, 0x1234567890ull);

    // A state block of two bytes is not a state.
    tpk::SerialStream state;
    state.WriteInt(PaleWing::kFlightStateEvent);
    // Both bytes are non-zero, so a block wrongly taken for a state could show up in the two
    // flags, which start out false.
    const uint8_t two[2] = {3, 3};
    state.WriteBytes(two, 2);
    tpk::SerialStream read(state.Data(), state.Size());
    copy->ReceiveEvent(read);
    EXPECT_FALSE(copy->receivedEmergency);
    EXPECT_FALSE(copy->receivedThrusting);
}

TEST_F(PaleWingTest, WithoutItsWingKeysAndNodesAVaverIsMadeWithoutThoseParts) {
    // The figure without the wing unit and a file without the wing keys.
    datakit::TpoWriter writer = sampledata::SoldierParameterWriter(u"PaleWing", sampledata::kPaleWingController,
                                                                   sampledata::PaleWingBundle());
    Write("OBJECT/BARE.TPO", writer.Write(datakit::Endian::Little));
    // Capturing starts before the soldier is made, because the messages about missing parts come
    // from its creation.
    testsupport::TraceCapture trace;
    PaleWing* soldier = Make({0.0f, 0.0f, 0.0f, 1.0f}, u"app:/Object/Bare.tpo");
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->wing.centre, nullptr);
    EXPECT_EQ(soldier->charge, nullptr);
    EXPECT_TRUE(soldier->streamers.empty());
    EXPECT_TRUE(soldier->hair.empty());
    const std::string lines = playablerig::Joined(trace);
    EXPECT_NE(lines.find("booster_center"), std::string::npos);
    EXPECT_NE(lines.find("pale_wing_streamer_setting"), std::string::npos);
    // It still flies; only the wing is not steered.
    soldier->playerInput = &m_pad;
    // No base animation set is given here, unlike in MakePlayer, so the take-off also has to work
    // without a flight animation.
    soldier->inputListener.active = 1;
    Steps(5);
    ASSERT_TRUE(TakeOff(soldier));
    for (int i = 0; i < 10; ++i) Step(true);
    EXPECT_TRUE(soldier->wing.active);
}

// A support unit that refills reserves (mode 1) feeds the Vaver's wings and
// links it with its beam; the Vuduvi beside it is in reach but gets no beam.
TEST_F(PaleWingTest, ARefillingSupportUnitFeedsTheVaverAndBeamsToItAlone) {
    m_system->RegisterFactory(
        tpk::ut::MakeShared<SceneObjectTableFactory<SupportUnitBullet01>>(u"SupportUnitBullet01"));
    // The two soldiers stand 2 to either side of the unit at the origin and share its team, so
    // neither distance nor side explains why one of them gets no beam.
    PaleWing* vaver = Make({2.0f, 0.0f, 0.0f, 1.0f});
    tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
    at.SetRow(3, {-2.0f, 0.0f, 0.0f, 1.0f});
    SoldierBase::InitParam soldierParam;
    auto* vuduvi = dynamic_cast<AssultSoldier*>(
        m_system->CreateSceneObjectFromParameters(&at, sampledata::kVuduviFile, soldierParam));
    ASSERT_TRUE(vaver && vuduvi);
    vaver->SetTeam(0, true);
    vuduvi->SetTeam(0, true);
    Steps(2);

    datakit::TpoWriter writer;
    writer.Add(u"node", datakit::TpoNode::Array({datakit::TpoNode::Int(SupportUnitBullet01::kRefill),
                                                 datakit::TpoNode::Array({})}));
    const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    // The size is rounded up to whole words, so 10 bytes take 3, and a vector of uint32_t gives
    // the document data aligned to four bytes.
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(words.data(), bytes.size()));
    BulletBase::InitParam param;
    param.m_team = 0;
    param.m_damage = 5.0f;
    param.m_explosion = 6.0f;
    param.m_alive_time = 600;
    param.m_size = 1.0f;
    param.m_hit_size_adjust = 1.0f;
    param.m_custom_parameter = document.FindValue(u"node");
    tpk::mt::Matrix launch = tpk::mt::kIdentityMatrix;
    launch.SetRow(3, {0.0f, 0.3f, 0.0f, 1.0f});
    auto* unit = dynamic_cast<SupportUnitBullet01*>(m_system->CreateSceneObject(
        &launch, m_system->GetSceneObjectFactory(u"SupportUnitBullet01"), param));
    ASSERT_NE(unit, nullptr);
    // A low start leaves room for the gain: three steps of 5 lead to 25, far below full, so the
    // lower bound below is not hidden by the limit.
    vaver->reserve = 10.0f;
    Steps(3);
    // Its own refill comes on top of the unit's 5 a step.
    EXPECT_GE(vaver->reserve, 10.0f + 3 * 5.0f - 1e-3f);
    EXPECT_NE(unit->FindLink(vaver), nullptr) << "the Vaver is beamed to";
    EXPECT_EQ(unit->FindLink(vuduvi), nullptr) << "the Vuduvi is not";
    // The unit is removed while the document behind its custom parameter is still in scope; these
    // locals end with the test body, but the scene lives on until TearDown.
    unit->Remove();
    Steps(1);
}

}  // namespace pale_wing_test
