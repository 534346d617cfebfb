// The weapon's own model from kit-made files (a model archive, a controller
// file with the weapon animations, a bundle with locators and a "排莢"
// event) loaded through the resource manager: its locators become muzzles,
// grip and shell points, its constraint pairs bind to the owner's nodes, its
// animations block firing and time the load, and its event ejects shells.
#include <gtest/gtest.h>

#include "animation_physics/animation/AnimationModel.h"
#include "base/fs/FileBufferCache.h"
#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "framework/scene/System.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "tests/animation_physics/animation/AnimationTestSupport.h"
#include "tests/animation_physics/animation/ArmModel.h"
#include "tests/game/soldiers/weapons/WeaponRig.h"
#include "tests/graphics/model/ModelTestSupport.h"

namespace weapon_model_test {

using namespace datakit;
using weapontest::TestWeapon;
using weapontest::WeaponKeys;

// One clip per animation, each `length` steps long, moving the arm.
CasSpec WeaponController(float loadLength) {
    struct Clip {
        const char16_t* name;
        float length;
    };
    // Tests work out their waits from these lengths: "show" must end before a weapon is ready,
    // "load" is subtracted from FireInterval, "reload_end" blocks for about 6 steps, and
    // "gun_reload_finish" sets when the finish of a reload begins. The "gun_" clips stand in for
    // the owner's animations.
    const Clip clips[] = {{u"show", 2},       {u"standby", 30},      {u"fire", 4},    {u"load", loadLength},
                          {u"reload", 20},    {u"reload_end", 6},    {u"gun_down", 5}, {u"gun_up", 5},
                          {u"gun_reload", 20}, {u"gun_reload_finish", 8}, {u"gun_aim", 10}};
    CasSpec spec;
    spec.clips.tracks = {animtest::Keys({{1, 0, 0}, {1, 1, 0}})};
    CasLayerSpec layer{u"main", {}};
    // Clip, sequence and animation of one name share this number, so the three lists have to grow
    // together, one entry per round.
    uint32_t index = 0;
    for (const Clip& c : clips) {
        CanmClipSpec clip;
        clip.name = c.name;
        clip.length = c.length;
        // Two keys one interval apart, with the interval as long as the clip: one at the start and
        // one at the end, whatever the length.
        clip.keyInterval = c.length;
        clip.keyCount = 2;
        clip.nodes = {animtest::Moves(u"Arm", 0)};
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({c.name, {index}});
        layer.animations.push_back(animtest::SequenceAnimation(c.name, index));
        ++index;
    }
    // Everything sits in a single layer, which is why the tests look up the owner's animations in
    // layer 0 as well.
    spec.layers = {layer};
    return spec;
}

// Packs the key and value pairs into a little-endian parameter block, as used for locators and
// events in the bundle below.
std::vector<uint8_t> Blob(std::vector<std::pair<std::u16string, TpoNode>> values) {
    TpoWriter writer;
    for (auto& [key, value] : values) writer.Add(key, value);
    return writer.Write(Endian::Little);
}

// Locators: two muzzles (the second fires along the model), one whose node
// is missing, the grip and a shell point; "排莢" (type 1) at frame 1 of "fire".
std::vector<uint8_t> WeaponBundle(bool shellEvent) {
    std::vector<MabLocatorSpec> locators = {
        {u"muzzle_a", u"Hand", 0, {0.5f, 0, 0, 1}, {}},   {u"muzzle_b", u"Arm", 0, {0, 0, 1, 1}, {}},
        {u"muzzle_c", u"Nowhere", 0, {0, 0, 0, 1}, {}},   {u"grip", u"Arm", 0, {0, 0.25f, 0, 1}, {}},
        {u"shell", u"Root", 0, {0, 0, 0, 1}, {}},
    };
    // Matched to the locators by position, so the empty entries must stay: the second belongs to
    // muzzle_b and the fifth to the shell point. Minimum and maximum velocity are equal, which
    // leaves a random pick no room and lets the test expect exactly (1, 2, 3).
    const std::vector<MabLocatorExtraSpec> parameters = {
        {},
        {0.0f, Blob({{u"fire_model_direction", TpoNode::Int(1)}})},
        {},
        {},
        {0.0f, Blob({{u"velocity_min", TpoNode::Array({TpoNode::Float(1), TpoNode::Float(2), TpoNode::Float(3)})},
                     {u"velocity_max", TpoNode::Array({TpoNode::Float(1), TpoNode::Float(2), TpoNode::Float(3)})}})},
    };
    std::vector<AnimationEventListSpec> events;
    // Without the event the bundle has no shell track, and the weapon then ejects at each shot
    // instead.
    if (shellEvent) events.push_back({u"fire", {{u"排莢", 1, Blob({{u"type", TpoNode::Int(1)}})}}});
    return WriteAnimationEventBundle(events, Endian::Little, locators, parameters);
}

// Runs weapons in a scene of its own with a real resource manager. ModelKeys writes the controller
// and bundle, Make writes the weapon file and creates the weapon from it, and Step moves the whole
// scene, so other weapons made in the same test advance too.
class WeaponModelTest : public modeltest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        m_system = xgs::game::System::CreateInstance();
        TeamManager::CreateInstance();
        AttackTargetManager::CreateInstance();
        m_system->SetFileCache(&m_cache);
        // Bullets, shells and sounds report through these static pointers to the fixture's
        // members, so they are set before anything can fire and cleared in TearDown.
        weapontest::CurrentLog() = &m_log;
        xgl::anm::SetSoundPresetPlayer(&m_sound);
        // Weapon files name their weapon, bullet and shell classes as text, so the factories have
        // to be registered before the first file is read.
        m_system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<TestWeapon>>(u"TestWeapon"));
        m_system->RegisterFactory(
            tpk::ut::MakeShared<xgs::game::SceneObjectFactory<weapontest::RecordingBullet>>(u"RecordingBullet"));
        m_system->RegisterFactory(
            tpk::ut::MakeShared<xgs::game::SceneObjectFactory<weapontest::RecordingShell>>(u"RecordingShell"));
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<gameobjtest::TestGameObject>>(
            u"TestGameObject"));
        m_system->BeginScene();
        gameobjtest::TestGameObject::InitParam ownerParam;
        m_owner = static_cast<gameobjtest::TestGameObject*>(
            m_system->CreateSceneObject(nullptr, m_system->GetSceneObjectFactory(u"TestGameObject"), ownerParam));
        m_owner->EnableUpdates(xgs::game::SceneObject::UpdateFlags::PreUpdate |
                               xgs::game::SceneObject::UpdateFlags::Update);
        // Sized once and then left alone: weapons and tests keep pointers to these nodes, and
        // growing the list could move them.
        m_ownerModel.nodes.resize(2);
        m_ownerModel.nodes[0].name = u"OwnerHand";
        // An x of 5 that no weapon node has by itself, so the constraint test can tell when the
        // hand has been moved to it.
        m_ownerModel.nodes[0].world.SetRow(3, {5.0f, 0.0f, 0.0f, 1.0f});
        m_ownerModel.nodes[1].name = u"OwnerSpine";

        const std::vector<uint8_t> archive =
            WriteModelArchive({{u"Weapon.mdb", u"Model", WriteMdb(animtest::ArmModel(3))}});
        ASSERT_TRUE(m_dir.Write("WEAPON.RAB", std::string(archive.begin(), archive.end())));
        m_manager = tpk::res::ResourceManager::CreateInstance();
        // The loaders and the archive holder have to be in place before the request, and Flush
        // completes the load so that weapons find the archive ready.
        tpk::res::RegisterResourceLoaders(*m_manager);
        tpm::res::InstallArchiveHolder();
        m_manager->RequestLoad(u"app:/weapon.rab", 4, 0);
        m_manager->Flush();
    }
    void TearDown() override {
        // The scene ends first so that its weapons are gone before the archive they use is freed.
        // The log and sound pointers are cleared after that, and the system itself goes last of
        // the game singletons.
        m_system->EndScene();
        // The same group number that RequestLoad was given in SetUp.
        m_manager->FreeGroup(4);
        tpm::res::UninstallArchiveHolder();
        tpk::res::ResourceManager::DestroyInstance();
        xgl::anm::SetSoundPresetPlayer(nullptr);
        weapontest::CurrentLog() = nullptr;
        AttackTargetManager::DestroyInstance();
        TeamManager::DestroyInstance();
        xgs::game::System::DestroyInstance();
        ModelFixture::TearDown();
    }
    // Keys with the kit-made model; the controller's "load" lasts loadLength.
    WeaponKeys ModelKeys(float loadLength = 12, bool shellEvent = false) {
        const std::vector<uint8_t> cas = WriteCas(WeaponController(loadLength));
        // m_files goes up in Make, not here. One ModelKeys per Make therefore gives each weapon
        // its own controller file, while two calls in a row would write to the same name.
        const std::string casName = "WEAPON" + std::to_string(m_files) + ".CAS";
        EXPECT_TRUE(m_dir.Write(casName, std::string(cas.begin(), cas.end())));
        WeaponKeys keys;
        // Three parts in a fixed order: the model (archive, entry, an empty list), the controller
        // file, and the bundle with locators and events, embedded as bytes.
        keys.Set(u"animation_model",
                 TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/weapon.rab"), TpoNode::String(u"Weapon.mdb"),
                                                 TpoNode::Array({})}),
                                 TpoNode::String(u"app:/" + tpk::text::Utf8ToUtf16(casName)),
                                 TpoNode::Data(WeaponBundle(shellEvent))}));
        return keys;
    }
    TestWeapon* Make(const WeaponKeys& keys, tpm::InstanceNode* root = nullptr,
                     xgl::anm::CASController* ownerController = nullptr) {
        // A new name for each weapon, so that no weapon is made from the file of an earlier one.
        const std::string name = "W" + std::to_string(m_files++) + ".TPO";
        const std::vector<uint8_t> bytes = keys.Write();
        EXPECT_TRUE(m_dir.Write(name, std::string(bytes.begin(), bytes.end())));
        TestWeapon::InitParam param;
        param.owner = m_owner;
        param.ownerModel = &m_ownerModel;
        param.rootNode = root;
        param.ownerController = ownerController;
        const std::u16string path = u"app:/" + tpk::text::Utf8ToUtf16(name);
        auto* weapon = static_cast<TestWeapon*>(m_system->CreateSceneObjectFromParameters(nullptr, path.c_str(), param));
        if (weapon) weapon->Activate();
        return weapon;
    }
    void Step(TestWeapon* weapon, bool trigger = false) {
        // Sets the latch but never clears it here; the weapon consumes it in its update.
        if (trigger) weapon->triggerLatch = 1;
        m_system->Step(1);
    }

    xgs::game::System* m_system = nullptr;
    tpk::fs::FileBufferCacheBase m_cache;
    tpk::res::ResourceManager* m_manager = nullptr;
    weapontest::BulletLog m_log;
    weapontest::FakeSound m_sound;
    gameobjtest::TestGameObject* m_owner = nullptr;
    tpm::ModelGpuData m_ownerModel;
    int m_files = 0;
};

TEST_F(WeaponModelTest, LocatorsBecomeMuzzlesGripAndShellPoints) {
    // Has to exist before the weapon is made, because the message comes from the constructor.
    testsupport::TraceCapture trace;
    TestWeapon* weapon = Make(ModelKeys().Set(u"FireInterval", TpoNode::Int(1)));
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(weapon->GetModel(), nullptr);
    ASSERT_TRUE(weapon->GetModel()->IsAnimated());
    EXPECT_TRUE(trace.Contains("WeaponBase::WeaponBase( muzzle node not found : muzzle_c : Nowhere )"));
    // Three muzzle locators were written. The one on the missing node is reported and left out,
    // and the weapon is still created.
    ASSERT_EQ(weapon->GetMuzzles().size(), 2u);
    EXPECT_EQ(weapon->GetMuzzles()[0].directionMode, 0);
    EXPECT_EQ(weapon->GetMuzzles()[1].directionMode, 1);
    ASSERT_NE(weapon->GetGripNode(), nullptr);
    EXPECT_EQ(std::u16string(weapon->GetGripNode()->name), u"Arm");
    // The locator's offset is kept relative to its node and not added to the node's position.
    EXPECT_FLOAT_EQ(weapon->GetGripLocal().m[3][1], 0.25f);
    ASSERT_EQ(weapon->GetShellPoints().size(), 1u);
    EXPECT_FLOAT_EQ(weapon->GetShellPoints()[0].velocityMax.y, 2.0f);
    EXPECT_FLOAT_EQ(weapon->GetShellPoints()[0].rotationMax.w, 1.0f);  // absent: the default

    // Shots take the muzzles in turn: a, b, a. The aim looks along -x; the
    // model-direction muzzle keeps the model's forward (+z).
    tpk::mt::Matrix aim = tpk::mt::kIdentityMatrix;
    // A quarter turn about y takes the forward from +z to -x, at a right angle to the model's
    // forward, so the two kinds of muzzle cannot be mistaken for each other.
    tpk::mt::Matrix::RotateY(aim, -1.5707964f);
    weapon->aimMatrix = aim;
    weapon->automatic = true;
    for (int i = 0; i < 3; ++i) Step(weapon, true);
    ASSERT_EQ(m_log.bullets.size(), 3u);
    EXPECT_NEAR(m_log.bullets[0]->made.m[2][0], aim.m[2][0], 1e-5f);
    EXPECT_NEAR(m_log.bullets[1]->made.m[2][2], 1.0f, 1e-5f);
    EXPECT_NEAR(m_log.bullets[2]->made.m[2][0], aim.m[2][0], 1e-5f);
    // Shots 0 and 2 share a start point, and shot 1 begins more than 0.1 away from it. Together
    // this shows that the turn went to another muzzle and came back.
    EXPECT_NEAR(m_log.bullets[0]->made.m[3][0], m_log.bullets[2]->made.m[3][0], 1e-5f);
    EXPECT_GT(std::fabs(m_log.bullets[0]->made.m[3][0] - m_log.bullets[1]->made.m[3][0]) +
                  std::fabs(m_log.bullets[0]->made.m[3][2] - m_log.bullets[1]->made.m[3][2]),
              0.1f);
}

TEST_F(WeaponModelTest, AGivenRootNodeIgnoresConstraintElementZeroButKeepsItsPairs) {
    WeaponKeys keys = ModelKeys();
    // Element 0 names the root, the rest are pairs of owner node and weapon node. One pair fails
    // on the owner's side and one on the weapon's, which leaves a single good pair.
    keys.Set(u"ModelConstraint",
             TpoNode::Array({TpoNode::String(u"NoSuchRoot"),
                             TpoNode::Array({TpoNode::String(u"OwnerHand"), TpoNode::String(u"Hand")}),
                             TpoNode::Array({TpoNode::String(u"Lost"), TpoNode::String(u"Arm")}),
                             TpoNode::Array({TpoNode::String(u"OwnerSpine"), TpoNode::String(u"Lost")})}));
    testsupport::TraceCapture trace;
    TestWeapon* weapon = Make(keys, &m_ownerModel.nodes[1]);
    ASSERT_NE(weapon, nullptr);
    // With a root passed in, the name "NoSuchRoot" is not even looked up, so no complaint about it
    // may appear.
    EXPECT_FALSE(trace.Contains("root node not found"));
    EXPECT_EQ(weapon->GetRootNode(), &m_ownerModel.nodes[1]);
    EXPECT_TRUE(trace.Contains("WeaponBase::WeaponBase( owner node not found. :Lost)"));
    EXPECT_TRUE(trace.Contains("WeaponBase::WeaponBase( weapon node not found. :Lost)"));
    ASSERT_EQ(weapon->GetNodePairs().size(), 1u);
    tpm::InstanceNode* hand = weapon->GetNodePairs()[0].weapon;
    // The node's own update is switched off; otherwise the model's animation would overwrite the
    // matrix that FollowOwnerNodes copies in.
    EXPECT_FALSE(hand->update);
    weapon->FollowOwnerNodes();
    EXPECT_FLOAT_EQ(hand->world.m[3][0], 5.0f);  // glued to the owner's hand
}

TEST_F(WeaponModelTest, TheLoadDelayIsFireIntervalLessTheLoadClipAtLeastOne) {
    struct Case {
        const char* name;
        float load;
        int32_t delay;
    };
    // 30 - 12 = 18 steps are left before "load" has to start. For a clip of 40 the difference is
    // -10, and the delay is held at 1.
    const Case cases[] = {{"load 12", 12, 18}, {"load 40", 40, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWeapon* weapon = Make(ModelKeys(c.load).Set(u"FireInterval", TpoNode::Int(30)));
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->GetLoadDelay(), c.delay);
    }
}

TEST_F(WeaponModelTest, ReloadEndBlocksFiringUntilTheModelIsBackInStandby) {
    TestWeapon* weapon = Make(ModelKeys().Set(u"FireInterval", TpoNode::Int(0)));
    ASSERT_NE(weapon, nullptr);
    // Four steps cover the 2 steps of "show", so that what blocks firing later is the animation
    // under test.
    for (int i = 0; i < 4; ++i) Step(weapon);  // "show" has ended
    ASSERT_TRUE(weapon->CanFire());
    weapon->PlayModelAnimation(weapon->reloadEndAnimation, WeaponBase::kModelBlocksFire);
    int blocked = 0;
    // The limit of 100 turns a block that never ends into a failed check instead of a hang.
    while (!weapon->CanFire() && blocked < 100) {
        Step(weapon);
        ++blocked;
    }
    // The clip is 6 long; the range leaves room for the steps in which it starts and gives way to
    // "standby".
    EXPECT_GE(blocked, 4);
    EXPECT_LE(blocked, 7);
    // The blocking flag goes away with the animation it was set for, with no call from the test.
    EXPECT_EQ(weapon->GetModelAnimationFlags(), 0);
    // A "fire" animation does not block.
    weapon->PlayModelAnimation(weapon->fireAnimation, 0);
    EXPECT_TRUE(weapon->CanFire());
}

TEST_F(WeaponModelTest, TheShellTrackEjectsAtItsEventAndNotAtFire) {
    WeaponKeys keys = ModelKeys(12, true);
    keys.Set(u"ShellCase", TpoNode::Array({TpoNode::String(u"RecordingShell"), TpoNode::String(u""),
                                           TpoNode::Array({})}))
        .Set(u"AmmoCount", TpoNode::Int(6))
        .Set(u"FireInterval", TpoNode::Int(30));  // "load" follows 18 steps after the shot
    TestWeapon* weapon = Make(keys);
    ASSERT_NE(weapon, nullptr);
    EXPECT_FALSE(weapon->EjectsAtFire());
    Step(weapon, true);
    EXPECT_TRUE(m_log.shells.empty());  // the shot itself ejects none
    // The event sits at frame 1 of "fire", so three steps are enough to pass it, while "load" is
    // still far off.
    for (int i = 0; i < 3; ++i) Step(weapon);
    // Counted by the size of the magazine and not by what is in it: after the shot 5 rounds are
    // left, yet 6 shells come out.
    ASSERT_EQ(m_log.shells.size(), 6u);  // type 1: the whole magazine
    EXPECT_FLOAT_EQ(m_log.shells[0].velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(m_log.shells[0].velocity.y, 2.0f);
    EXPECT_FLOAT_EQ(m_log.shells[0].velocity.z, 3.0f);
    // The shell is also handed the weapon's FireInterval.
    EXPECT_EQ(m_log.shells[0].interval, 30);

    // A remote owner's weapon ejects none.
    m_log.shells.clear();
    m_owner->networkFlags = GameObjectBase::kNetworkRemoteCopy;
    // Called directly, past the event and the shot, so the owner's remote flag must be what stops
    // it.
    weapon->EjectShellCase();
    EXPECT_TRUE(m_log.shells.empty());

    // Without the track the shell leaves at every shot.
    m_owner->networkFlags = 0;
    // The bundle has no shell event this time, so ejection falls back to the shot, with one shell
    // instead of a magazine full.
    TestWeapon* plain = Make(ModelKeys().Set(
        u"ShellCase", TpoNode::Array({TpoNode::String(u"RecordingShell"), TpoNode::String(u""), TpoNode::Array({})})));
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->EjectsAtFire());
    Step(plain, true);
    EXPECT_EQ(m_log.shells.size(), 1u);
}

// The owner's animations come from another weapon's controller here: any
// controller with those names in its layer 0 serves.
TEST_F(WeaponModelTest, AReloadAsksForTheOwnersAnimationsAndFinishesWithABlockingReloadEnd) {
    TestWeapon* body = Make(ModelKeys());
    ASSERT_NE(body, nullptr);
    // A reference into the model of `body`, so that weapon has to stay alive for the rest of the
    // test.
    xgl::anm::CASController& owner = body->GetModel()->Controller();
    WeaponKeys keys = ModelKeys();
    // The names are stems: "gun" leads to "gun_down" and "gun_up", and "gun_reload" also to
    // "gun_reload_finish".
    keys.Set(u"ChangeAnimation", TpoNode::String(u"gun"))
        .Set(u"ReloadAnimation", TpoNode::String(u"gun_reload"))
        .Set(u"AimAnimation", TpoNode::String(u"gun_aim"))
        .Set(u"AmmoCount", TpoNode::Int(1))
        .Set(u"ReloadTime", TpoNode::Int(20))
        .Set(u"FireInterval", TpoNode::Int(0));
    TestWeapon* weapon = Make(keys, nullptr, &owner);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->changeDownAnimation, owner.GetAnimationIndex(0, u"gun_down", false));
    EXPECT_EQ(weapon->changeUpAnimation, owner.GetAnimationIndex(0, u"gun_up", false));
    EXPECT_EQ(weapon->GetAimAnimation(), owner.GetAnimationIndex(0, u"gun_aim", false));
    // The length of the "gun_reload_finish" clip, taken from the owner's controller. It decides
    // below when the reload changes over to its finish.
    EXPECT_FLOAT_EQ(weapon->reloadFinishLength, 8.0f);
    for (int i = 0; i < 3; ++i) Step(weapon);
    Step(weapon, true);  // fires its only round
    ASSERT_EQ(weapon->ammo, 0);
    // A magazine emptied with a ReloadTime of at least 20 waits 20 steps, in place of the
    // FireInterval of 0.
    EXPECT_EQ(weapon->fireWait, 20);
    int waited = 0;
    for (; waited < 100 && weapon->fireState != WeaponBase::kReloadStarted; ++waited) Step(weapon);
    // The reload starts by itself once that wait is over, with no press, after exactly 20 steps.
    EXPECT_EQ(waited, 20);
    EXPECT_EQ(weapon->ownerRequest.active, 1);
    // The request stays held during the reload, because the clip must not give the arms back
    // before the finish takes over.
    EXPECT_EQ(weapon->ownerRequest.hold, 1);
    EXPECT_EQ(weapon->ownerRequest.weaponLayer, 1);
    EXPECT_EQ(weapon->ownerRequest.animation, owner.GetAnimationIndex(0, u"gun_reload", false));
    EXPECT_EQ(weapon->GetModelAnimationFlags(), WeaponBase::kModelHold);
    // The finish begins once fewer steps are left than it lasts.
    while (weapon->fireState == WeaponBase::kReloadStarted && weapon->ammo == 0) Step(weapon);
    // With a finish 8 long, the change comes when 7 steps are left, as 8 is not yet fewer than 8.
    // The same step then counts down to 6.
    EXPECT_EQ(weapon->fireState, WeaponBase::kReloadFinishing);
    EXPECT_EQ(weapon->reloadCounter, 6);  // began with 7 left
    EXPECT_EQ(weapon->ownerRequest.hold, 0);
    EXPECT_EQ(weapon->ownerRequest.animation, owner.GetAnimationIndex(0, u"gun_reload_finish", false));
    // Until now the model merely held its pose; from here its "reload_end" also keeps the weapon
    // from firing.
    EXPECT_EQ(weapon->GetModelAnimationFlags(), WeaponBase::kModelBlocksFire);
    while (weapon->ammo == 0) Step(weapon);
    // The request is dropped in the step that fills the magazine, so the owner's layer is free
    // again.
    EXPECT_EQ(weapon->ownerRequest.active, 0);
    EXPECT_FALSE(weapon->CanFire());  // the post-reload wait and "reload_end"

    // The owner's layer: done when it plays another animation, not while
    // this one has steps to go.
    const int32_t aim = weapon->GetAimAnimation();
    // The owner has not played the aim animation yet, and one that is not playing counts as done.
    EXPECT_TRUE(weapon->IsOwnerAnimationDone(true, aim));
    owner.PlayIndex(0, aim, 1);
    EXPECT_FALSE(weapon->IsOwnerAnimationDone(true, aim));
}

TEST_F(WeaponModelTest, AnAmmoModelGoesWithEveryBulletOfTheShot) {
    TestWeapon* weapon = Make(WeaponKeys().Set(u"AmmoModel", TpoNode::String(u"app:/weapon.rab")));
    ASSERT_NE(weapon, nullptr);
    Step(weapon, true);
    ASSERT_EQ(m_log.bullets.size(), 1u);
    // Checked first because the next line reads through it: the record points to a holder, and the
    // holder to the loaded model.
    ASSERT_NE(m_log.bullets[0]->record.m_model, nullptr);
    EXPECT_NE(m_log.bullets[0]->record.m_model->model, nullptr);
    EXPECT_EQ(weapon->bulletRecord.m_model, nullptr);  // handed over only while the shot is made

    testsupport::TraceCapture trace;
    TestWeapon* lost = Make(WeaponKeys().Set(u"AmmoModel", TpoNode::String(u"app:/missing.rab")));
    // A missing ammo model is reported but does not stop the weapon from being made.
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(trace.Contains("ammo model not found : app:/missing.rab"));
    Step(lost, true);
    ASSERT_EQ(m_log.bullets.size(), 2u);
    // Its bullet still flies, just without a model, so code that reads the record has to allow for
    // null here.
    EXPECT_EQ(m_log.bullets[1]->record.m_model, nullptr);
}

}  // namespace weapon_model_test
