// The gatling carried by a kit-made soldier: the spin counter under the
// trigger and without ammunition, firing only at full spin, the owner's
// modifiers and the kick, the spin sound, and the spin state between a
// soldier and its remote copy.
#include <cmath>

#include "base/data/SerialStream.h"
#include "tests/game/soldiers/weapons/WeaponKindsRig.h"

namespace gatling_test {

using datakit::TpoNode;
using weaponkinds::Floats;
using weaponkinds::KindKeys;

// Steps from a still barrel to full spin. Some expectations below are literals worked out from it:
// 10 of 30 steps is level 42 (10 / 30 x 127 = 42.3, cut to 42), and the half-spin checks divide it
// by two, so a new value must be carried into those.
constexpr int32_t kSpinUp = 30;

// The entries of custom_parameter are read by position. Entry 1 is the hold, entry 4 the kick as
// x, y and z, entry 5 the kick's decay, entry 7 the spin-up steps, entry 8 the spin sound. An
// entry added or moved here shifts the indices that the last test of this namespace names.
weapontest::WeaponKeys GatlingKeys(int32_t spinUp = kSpinUp, float decay = 0.5f, int32_t hold = 0) {
    weapontest::WeaponKeys keys =
        KindKeys({TpoNode::String(u"gatling_fire"), TpoNode::Int(hold), TpoNode::Int(0), TpoNode::Float(1.0f),
                  Floats({0.04f, 0.02f, 0.01f}), TpoNode::Float(decay), TpoNode::Float(2.0f), TpoNode::Int(spinUp),
                  TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"spin"), TpoNode::Float(1.0f),
                                  TpoNode::Float(1.0f), TpoNode::Float(2.0f), TpoNode::Float(60.0f)})});
    // The large magazine keeps ammunition out of the spin tests, and an interval of 3 lets a dozen
    // steps show several shots.
    keys.Set(u"AmmoCount", TpoNode::Int(200)).Set(u"FireInterval", TpoNode::Int(3));
    return keys;
}

class GatlingTest : public weaponkinds::WeaponKindsScene {
protected:
    // May return null when the weapon can't be made, so each test asserts on it first. A test that
    // arms more than once gives each weapon a tag of its own.
    Weapon_Gatling* Gatling(const weapontest::WeaponKeys& keys = GatlingKeys(), const std::string& tag = "") {
        return Armed<Weapon_Gatling>(keys, u"Weapon_Gatling", tag);
    }
    // The spin event's byte from kept event bytes (code, slot, kind, block).
    static bool SpinByteOf(const std::vector<uint8_t>& bytes, uint8_t* out) {
        tpk::SerialStream s(bytes.data(), bytes.size());
        s.ReadInt();
        s.ReadInt();
        // Other weapon events, such as those of shots, stop here with `out` untouched, so callers
        // can run this over everything the link recorded.
        if (s.ReadInt() != Weapon_Gatling::kSpinEvent) return false;
        tpk::SerialStream block;
        if (!s.ReadBytes(block) || block.Size() != 1) return false;
        *out = block.Data()[0];
        return true;
    }
    // A spin event as the copy receives it (the stream at the kind).
    static void Receive(WeaponBase* weapon, uint8_t byte) {
        // No code and slot are written: ReceiveEvent starts reading at the kind.
        tpk::SerialStream out;
        out.WriteInt8(Weapon_Gatling::kSpinEvent);
        out.WriteBytes(&byte, 1);
        tpk::SerialStream in(out.Data(), out.Size());
        weapon->ReceiveEvent(in);
    }
};

TEST_F(GatlingTest, ItSpinsUpBeforeItFiresAndSpinsDownOneAStepFromWhereItWas) {
    Weapon_Gatling* gun = Gatling();
    ASSERT_NE(gun, nullptr);
    EXPECT_NE(gun->ownerFireAnimation, -1);
    Hold(kTriggerAction, true);
    // The counter gains one a step, so 29 steps leave it one short of full, the last value at
    // which no shot may fall.
    Steps(kSpinUp - 1);
    EXPECT_EQ(gun->spinCounter, kSpinUp - 1);
    EXPECT_TRUE(gun->IsInState(&Weapon_Gatling::SpinUp));
    EXPECT_EQ(Bullets(), 0u) << "no shot before full spin";
    // The 30th step completes the spin; the remaining two leave room for the change of state and
    // the first shot.
    ASSERT_TRUE(StepUntil([&] { return Bullets() > 0; }, 3));
    EXPECT_EQ(gun->spinCounter, kSpinUp);
    EXPECT_TRUE(gun->IsInState(&Weapon_Gatling::Spinning));
    // Twelve steps at an interval of 3 hold four shots. With the first one that makes about five,
    // so asking for four leaves one to spare for where the interval begins.
    Steps(12);
    EXPECT_GE(Bullets(), 4u) << "at full spin it fires at its fire interval";

    Hold(kTriggerAction, false);
    for (int k = 1; k <= 10; ++k) {
        Steps(1);
        EXPECT_EQ(gun->spinCounter, kSpinUp - k);
    }
    // Slowing down has no state of its own: the gun goes back to SpinUp, which counts down while
    // the trigger is off.
    EXPECT_TRUE(gun->IsInState(&Weapon_Gatling::SpinUp));
    const size_t fired = Bullets();
    Hold(kTriggerAction, true);
    Steps(1);
    EXPECT_EQ(gun->spinCounter, kSpinUp - 9) << "pressing again resumes from where it fell to";
    // The counter fell to 20 and the press made it 21. Eight more steps give 29, still below full,
    // so the count of shots must not move until the next step or so.
    Steps(8);
    EXPECT_EQ(Bullets(), fired);
    ASSERT_TRUE(StepUntil([&] { return Bullets() > fired; }, 3));
}

TEST_F(GatlingTest, WithoutAmmunitionTheTriggerSpinsItDown) {
    weapontest::WeaponKeys keys = GatlingKeys();
    // A reload far longer than the test, so that the emptied magazine can't be filled again during
    // the five steps that are measured.
    keys.Set(u"ReloadTime", TpoNode::Int(600));
    Weapon_Gatling* gun = Gatling(keys);
    ASSERT_NE(gun, nullptr);
    Hold(kTriggerAction, true);
    Steps(20);
    ASSERT_EQ(gun->spinCounter, 20);
    // The trigger stays held from here on, so the fall from 20 to 15 comes from the empty magazine
    // and not from a release.
    gun->ammo = 0;
    Steps(5);
    EXPECT_EQ(gun->spinCounter, 15);
}

TEST_F(GatlingTest, AtFullSpinTheOwnerMovesAtAQuarterAndSmoothsItsAimBy0_0625) {
    Weapon_Gatling* gun = Gatling();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->modifier.flags & 0x6u, 0u) << "a still barrel leaves the owner alone";
    Hold(kTriggerAction, true);
    // Half spin, 15 of 30, scales each effect by 0.5: movement is 1 - 0.375 = 0.625 and aim
    // smoothing 1 - 0.46875 = 0.53125.
    Steps(kSpinUp / 2);
    EXPECT_NEAR(gun->modifier.movement, 1.0f - 0.75f * 0.5f, 1e-5f);
    EXPECT_NEAR(gun->modifier.aimSmoothing, 1.0f - 0.9375f * 0.5f, 1e-5f);
    // The trigger has now been held for 45 steps; the fraction must stop at 1, or the two factors
    // would fall below 0.25 and 0.0625.
    Steps(kSpinUp);
    EXPECT_FLOAT_EQ(gun->modifier.movement, 0.25f);
    EXPECT_FLOAT_EQ(gun->modifier.aimSmoothing, 0.0625f);
    EXPECT_EQ(gun->modifier.flags & 0x6u, 0x6u);
    Steps(1);
    EXPECT_FLOAT_EQ(m_soldier->speedMultiplier, 0.25f);
    // The weapon's factor multiplies the soldier's own smoothing of 0.3 and does not replace it:
    // 0.3 x 0.0625 = 0.01875.
    EXPECT_NEAR(m_soldier->aimSmoothing, 0.3f * 0.0625f, 1e-6f);
}

TEST_F(GatlingTest, TheFirstStepAfterAShotGivesTheWholeKickThenItDecays) {
    struct Case {
        const char* name;
        float decay;
        float second;  // the kick's x one step after the shot's
    };
    // The decay is the part of the kick kept from one step to the next: 0.04 x 0.5 = 0.02, while 0
    // leaves nothing and must clear the kick's flag as well.
    const Case kCases[] = {{"decay 0.5", 0.5f, 0.02f}, {"decay 0: one step", 0.0f, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        weapontest::WeaponKeys keys = GatlingKeys(kSpinUp, c.decay);
        // A second shot within the two measured steps would renew the kick and hide its decay, so
        // the interval is made much longer than that.
        keys.Set(u"FireInterval", TpoNode::Int(60));
        Weapon_Gatling* gun = Gatling(keys, c.name);
        ASSERT_NE(gun, nullptr);
        // A bullet left from the case before would end the wait for this gun's first shot at once.
        m_log.bullets.clear();
        Hold(kTriggerAction, true);
        ASSERT_TRUE(StepUntil([&] { return Bullets() > 0; }, kSpinUp + 3));
        EXPECT_EQ(gun->modifier.flags & 0x10u, 0u) << "the shot's kick comes with the next update";
        Steps(1);
        EXPECT_FLOAT_EQ(gun->GetKick().x, 0.04f);
        EXPECT_FLOAT_EQ(gun->GetKick().y, 0.02f);
        EXPECT_FLOAT_EQ(gun->modifier.kick.z, 0.01f);
        EXPECT_EQ(gun->modifier.flags & 0x10u, 0x10u);
        Steps(1);
        EXPECT_FLOAT_EQ(gun->GetKick().x, c.second);
        EXPECT_EQ((gun->modifier.flags & 0x10u) != 0, c.decay > 0.0f);
        Hold(kTriggerAction, false);
        // Cuts this case's soldier off from the input, so that the trigger held for the next case
        // does not reach him too.
        m_soldier->playerInput = nullptr;
    }
}

TEST_F(GatlingTest, TheSpinSoundFollowsTheSpinAndFadesOutOverAQuarterSecond) {
    Weapon_Gatling* gun = Gatling();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(m_sound.Count(u"spin"), 0u) << "a still barrel plays nothing";
    Hold(kTriggerAction, true);
    ASSERT_TRUE(StepUntil([&] { return gun->spinCounter == 3; }, 4));
    ASSERT_EQ(m_sound.Count(u"spin"), 1u);
    // Kept by the test itself, because the gun lets go of its playback at the end while the fade
    // still has to be read.
    auto playback = m_sound.started.back().second;
    // The sound's control value is the spin fraction, here 3 / 30 = 0.1, and it stays at 1 once
    // the barrel is at full spin.
    EXPECT_NEAR(playback->control, 3.0f / kSpinUp, 1e-6f);
    Steps(kSpinUp);
    EXPECT_FLOAT_EQ(playback->control, 1.0f);
    EXPECT_EQ(m_sound.Count(u"spin"), 1u) << "one sound while it plays";
    Hold(kTriggerAction, false);
    ASSERT_TRUE(StepUntil([&] { return gun->spinCounter == 0; }, kSpinUp + 1));
    EXPECT_FALSE(playback->playing);
    EXPECT_FLOAT_EQ(playback->fade, 0.25f);
    EXPECT_FALSE(gun->GetSpinPlayback());
}

// Spin-up steps of 0: full spin at once, no division by zero.
TEST_F(GatlingTest, NoSpinUpStepsMeansFullSpinAtOnce) {
    Weapon_Gatling* gun = Gatling(GatlingKeys(0));
    ASSERT_NE(gun, nullptr);
    // Counter and spin-up steps are both 0 here, and a plain division would give no number. The
    // trigger decides instead: 0 while it is off, 1 while it is on.
    EXPECT_FLOAT_EQ(gun->SpinFraction(), 0.0f);
    Hold(kTriggerAction, true);
    ASSERT_TRUE(StepUntil([&] { return Bullets() > 0; }, 2));
    EXPECT_FLOAT_EQ(gun->SpinFraction(), 1.0f);
    EXPECT_FLOAT_EQ(gun->modifier.movement, 0.25f);
    EXPECT_TRUE(std::isfinite(gun->modifier.aimSmoothing));
    EXPECT_EQ(gun->SpinLevel(), Weapon_Gatling::kFullLevel);
    Hold(kTriggerAction, false);
    // With no steps to count down, one step after the release is enough to lose the whole spin and
    // both of the owner's modifiers.
    Steps(1);
    EXPECT_FLOAT_EQ(gun->SpinFraction(), 0.0f);
    EXPECT_EQ(gun->modifier.flags & 0x6u, 0u);
}

// A weapon model without a "barrel" layer runs without the barrel animation.
TEST_F(GatlingTest, AModelWithoutABarrelLayerStillSpinsAndFires) {
    // Must exist before the gun is made, since the message about the layer is traced while the
    // weapon is set up.
    testsupport::TraceCapture trace;
    Weapon_Gatling* gun = Gatling();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->GetBarrelLayer(), -1);
    EXPECT_TRUE(trace.Contains("no \"barrel\" layer"));
    Hold(kTriggerAction, true);
    EXPECT_TRUE(StepUntil([&] { return Bullets() > 0; }, kSpinUp + 3));
}

TEST_F(GatlingTest, TheSpinStateGoesOutWhenTheTriggerChangesFullSpinAs0xFEOr0xFF) {
    m_data.online = true;
    Weapon_Gatling* gun = Gatling();
    ASSERT_NE(gun, nullptr);
    // Drops what was sent while the soldier was being armed, so that the list holds just the
    // events of the press.
    m_link.sent.clear();
    Hold(kTriggerAction, true);
    Steps(1);
    std::vector<uint8_t> bytes;
    for (const auto& e : m_link.sent) {
        uint8_t b = 0;
        if (SpinByteOf(e.bytes, &b)) bytes.push_back(b);
        EXPECT_FALSE(e.queued) << "sent at once";
    }
    ASSERT_EQ(bytes.size(), 1u);
    // Bit 0 is the trigger and the seven bits above it the level. After one step the level is 1 /
    // 30 x 127 = 4.2, cut to 4, so the byte is 1 | 4 << 1 = 9.
    EXPECT_EQ(bytes[0], (1 | (static_cast<int>(1.0f / kSpinUp * 127) << 1)));
    m_link.sent.clear();
    // Goes on past full spin and into firing. Peers count the spin up themselves, so reaching full
    // speed must not send a spin event; the shots' own events may be in the list and are passed
    // over.
    Steps(kSpinUp + 5);
    for (const auto& e : m_link.sent) {
        uint8_t b = 0;
        EXPECT_FALSE(SpinByteOf(e.bytes, &b)) << "nothing while the trigger stays on";
    }
    Hold(kTriggerAction, false);
    m_link.sent.clear();
    Steps(1);
    bytes.clear();
    for (const auto& e : m_link.sent) {
        uint8_t b = 0;
        if (SpinByteOf(e.bytes, &b)) bytes.push_back(b);
    }
    ASSERT_EQ(bytes.size(), 1u);
    // The event goes out after the first step down: 29 / 30 x 127 = 122.8, cut to 122.
    EXPECT_EQ(bytes[0] >> 1, static_cast<int>(static_cast<float>(kSpinUp - 1) / kSpinUp * 127));
    EXPECT_EQ(bytes[0] & 1, 0);
    EXPECT_EQ(gun->SpinByte(true), 1 | (gun->SpinLevel() << 1));
    gun->spinCounter = kSpinUp;
    EXPECT_EQ(gun->SpinByte(false), 0xFE);
    EXPECT_EQ(gun->SpinByte(true), 0xFF);
}

TEST_F(GatlingTest, ACopySpinsWhileTheReceivedTriggerIsSetAndSnapsOnlyWhenItsLevelDiffers) {
    Weapon_Gatling* gun = Gatling();
    ASSERT_NE(gun, nullptr);
    // Turns the soldier into a remote copy, whose gun takes its trigger from received events; no
    // test input is held from here on.
    m_soldier->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    const size_t none = Bullets();
    Receive(gun, 1);  // trigger on, level 0: the copy's own level is 0 too
    EXPECT_EQ(gun->spinCounter, 0);
    Steps(10);
    EXPECT_EQ(gun->spinCounter, 10) << "spinning up while the received bit is set";
    // Level 42 of 127 is 9.9 of 30: the copy's 10 is at level 42 too.
    ASSERT_EQ(gun->SpinLevel(), 42);
    // Taking the level over regardless would give 42 / 127 x 30 = 9.9, cut to 9, and pull the copy
    // back a step. Comparing levels first avoids that jitter.
    Receive(gun, static_cast<uint8_t>(1 | (42 << 1)));
    EXPECT_EQ(gun->spinCounter, 10) << "the same level leaves the counter";
    // Level 100 is 100 / 127 x 30 = 23.6, cut to 23, so the copy jumps there from 10.
    Receive(gun, static_cast<uint8_t>(1 | (100 << 1)));
    EXPECT_EQ(gun->spinCounter, static_cast<int32_t>(100.0f / 127.0f * kSpinUp));
    Receive(gun, 0xFE);
    EXPECT_EQ(gun->spinCounter, kSpinUp);
    Steps(3);
    EXPECT_EQ(gun->spinCounter, kSpinUp - 3) << "bit 0 clear: the copy spins down";
    EXPECT_EQ(Bullets(), none) << "a copy fires only from shot events";

    // A block of two bytes is refused and changes nothing.
    testsupport::TraceCapture trace;
    tpk::SerialStream out;
    out.WriteInt8(Weapon_Gatling::kSpinEvent);
    // Either byte alone would be a valid full spin with the trigger on and would move the counter
    // from 27 to 30, so an unchanged counter shows that the length was checked first.
    const uint8_t two[2] = {0xFF, 0xFF};
    out.WriteBytes(two, 2);
    tpk::SerialStream in(out.Data(), out.Size());
    gun->ReceiveEvent(in);
    EXPECT_TRUE(trace.Contains("broken spin state"));
    EXPECT_EQ(gun->spinCounter, kSpinUp - 3);
}

TEST_F(GatlingTest, CustomParameterEntriesAreChecked) {
    struct Case {
        const char* name;
        int entry;
        TpoNode value;
    };
    const Case kCases[] = {{"spin-up steps a float", 7, TpoNode::Float(30.0f)},
                           {"kick no array", 4, TpoNode::Float(0.1f)},
                           {"hold a string", 1, TpoNode::String(u"x")}};
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The same nine positions as in GatlingKeys. Each case swaps one entry for a value of the
        // wrong type, and the trace has to name that very index.
        std::vector<TpoNode> entries = {TpoNode::String(u"gatling_fire"), TpoNode::Int(0), TpoNode::Int(0),
                                        TpoNode::Float(1.0f), Floats({0.1f}), TpoNode::Float(0.5f),
                                        TpoNode::Float(2.0f), TpoNode::Int(30), TpoNode::Array({})};
        entries[static_cast<size_t>(c.entry)] = c.value;
        testsupport::TraceCapture trace;
        const std::string file = "gat" + std::to_string(n++) + ".tpo";
        WriteWeapon(file, KindKeys(entries), u"Weapon_Gatling");
        WeaponBase::InitParam param;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        const std::u16string path = u"app:/" + std::u16string(file.begin(), file.end());
        // A weapon whose parameters are refused is not created at all; the caller gets null and
        // not a half-filled gun.
        EXPECT_EQ(m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param), nullptr);
        EXPECT_TRUE(trace.Contains("Weapon_Gatling: custom_parameter entry " + std::to_string(c.entry)));
    }
}

}  // namespace gatling_test
