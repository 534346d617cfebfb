// The weapon base built from kit-made parameter files through the scene's
// factory: the values its keys give, the keys it refuses to do without, its
// binding to the owner and the traces of what it could not find.
#include "game/soldiers/weapons/WeaponBase.h"

#include "graphics/model/ModelInstance.h"
#include "tests/game/soldiers/weapons/WeaponRig.h"

namespace weapon_base_test {

using namespace weapontest;

TEST_F(WeaponTest, KeysGiveTheStartingStateOfTheWeapon) {
    struct Case {
        const char* name;
        WeaponKeys keys;
        int32_t language;
        int32_t ammo;
        int32_t reloadCounter;
        int32_t postReloadWait;
        int32_t maxLocks;
        const char16_t* displayName;
    };
    // Returns a new default set for each row, so a key set for one case does not carry over to the
    // next.
    auto keys = [] { return WeaponKeys(); };
    // A ReloadInit of 0.5 with a time of 120 starts the counter at 60 with no ammo. 0.99 already
    // counts as full: 10 rounds and a counter of 120, not 118. The wait after a reload goes from 0
    // to 12 between reload times 8 and 9. The locks follow the burst count (3) by default and the
    // fire count (5) with distribution type 1, never their product.
    const Case cases[] = {
        {"defaults", keys(), 0, 10, 60, 12, 1, u"Rifle"},
        {"half reloaded", keys().Set(u"ReloadInit", TpoNode::Float(0.5f)).Set(u"ReloadTime", TpoNode::Int(120)), 0, 0,
         60, 12, 1, u"Rifle"},
        {"0.99 is full", keys().Set(u"ReloadInit", TpoNode::Float(0.99f)).Set(u"ReloadTime", TpoNode::Int(120)), 0, 10,
         120, 12, 1, u"Rifle"},
        {"reload 8 has no wait", keys().Set(u"ReloadTime", TpoNode::Int(8)), 0, 10, 8, 0, 1, u"Rifle"},
        {"reload 9 waits 12", keys().Set(u"ReloadTime", TpoNode::Int(9)), 0, 10, 9, 12, 1, u"Rifle"},
        {"locks per burst", keys().Set(u"FireBurstCount", TpoNode::Int(3)).Set(u"FireCount", TpoNode::Int(5)), 0, 10,
         60, 12, 3, u"Rifle"},
        {"locks per shot",
         keys()
             .Set(u"FireBurstCount", TpoNode::Int(3))
             .Set(u"FireCount", TpoNode::Int(5))
             .Set(u"Lockon_DistributionType", TpoNode::Int(1)),
         0, 10, 60, 12, 5, u"Rifle"},
        {"language 1", keys(), 1, 10, 60, 12, 1, u"Gewehr"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_talk.language = c.language;
        // Each case writes a file of its own name. Parameter files are cached by name, so a reused
        // one could bring back the keys of an earlier case.
        TestWeapon* weapon = MakeWeapon(c.keys, "w" + std::to_string(n++) + ".tpo");
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->ammo, c.ammo);
        EXPECT_EQ(weapon->reloadCounter, c.reloadCounter);
        EXPECT_EQ(weapon->postReloadWait, c.postReloadWait);
        EXPECT_EQ(weapon->GetMaxLocks(), c.maxLocks);
        EXPECT_EQ(std::u16string(weapon->GetDisplayName()), c.displayName);
    }
}

TEST_F(WeaponTest, ANewWeaponRidesItsOwnerWithTheDefaultsOfItsInputs) {
    TestWeapon* weapon = MakeWeapon(WeaponKeys());
    ASSERT_NE(weapon, nullptr);
    // Being carried and being the owner of the bullets are two separate links; the second is
    // checked on the bullet record at the end.
    EXPECT_EQ(weapon->GetCarrier(), m_owner);
    EXPECT_EQ(weapon->GetRequestedFlags(), 0x07);
    EXPECT_EQ(weapon->GetSlotIndex(), 1);
    EXPECT_FLOAT_EQ(weapon->bulletPowerFactor, 1.0f);
    EXPECT_EQ(weapon->condition, 1);
    EXPECT_EQ(weapon->readyFlag, 1);
    EXPECT_FLOAT_EQ(weapon->zoom, 1.0f);
    EXPECT_EQ(weapon->modifier.flags, 0u);
    // This is the largest finite float, so as a default limit it lowers no real aim speed.
    EXPECT_FLOAT_EQ(weapon->modifier.aimSpeed, 3.4028235e38f);
    // An absent FireVector keeps the forward default.
    EXPECT_FLOAT_EQ(weapon->GetParams().fireVector.z, 1.0f);
    EXPECT_FLOAT_EQ(weapon->GetParams().fireVector.x, 0.0f);
    // The record is filled while the weapon is built, before any shot, so damage, life and colour
    // can be read here without firing.
    EXPECT_FLOAT_EQ(weapon->bulletRecord.m_damage, 12.0f);
    EXPECT_EQ(weapon->bulletRecord.m_alive_time, 90);
    EXPECT_FLOAT_EQ(weapon->bulletRecord.m_color.y, 0.5f);
    // The record refers to the owner through a handle that has to be locked first, so the check
    // compares the object behind it.
    EXPECT_EQ(weapon->bulletRecord.m_owner.Lock().Get(), m_owner);
}

TEST_F(WeaponTest, AMissingRequiredKeyRefusesTheWeaponNamingFileAndKey) {
    testsupport::TraceCapture trace;
    // A missing required key gives a null weapon rather than one running on a default. The trace
    // shows the file name in upper case, whatever case it was written in.
    EXPECT_EQ(MakeWeapon(WeaponKeys().Remove(u"FireInterval"), "broken.tpo"), nullptr);
    EXPECT_TRUE(trace.Contains("WeaponBase: missing key"));
    EXPECT_TRUE(trace.Contains("BROKEN.TPO : FireInterval"));
    // A key of the wrong type is as good as missing.
    trace.Clear();
    // The key is present but holds an int where a string is expected. The trace was cleared just
    // before, so the match below can only come from this file.
    EXPECT_EQ(MakeWeapon(WeaponKeys().Set(u"AmmoClass", TpoNode::Int(3)), "typed.tpo"), nullptr);
    EXPECT_TRUE(trace.Contains(": AmmoClass"));
    // Keys that may be absent are not asked for.
    EXPECT_NE(MakeWeapon(WeaponKeys()
                             .Remove(u"custom_parameter")
                             .Remove(u"AmmoModel")
                             .Remove(u"FireVector")
                             .Remove(u"SecondaryFire_Parameter"),
                         "lean.tpo"),
              nullptr);
}

TEST_F(WeaponTest, AnEmptyAmmoClassCountsRoundsWithoutBullets) {
    TestWeapon* weapon = MakeWeapon(WeaponKeys().Set(u"AmmoClass", TpoNode::String(u"")));
    ASSERT_NE(weapon, nullptr);
    Press(weapon);
    // An empty class is a valid setting: the press takes one of the 10 rounds and starts the wait
    // of 10 just as a real shot would, and only the bullet is left out.
    EXPECT_EQ(weapon->ammo, 9);
    EXPECT_EQ(weapon->fireWait, 10);
    EXPECT_TRUE(m_log.bullets.empty());

    testsupport::TraceCapture trace;
    TestWeapon* unknown = MakeWeapon(WeaponKeys().Set(u"AmmoClass", TpoNode::String(u"NoSuchBullet")), "u.tpo");
    // Unlike a missing key, an unknown class name does not refuse the weapon. It is made with a
    // null bullet class, and the trace is the only sign of the mistake.
    ASSERT_NE(unknown, nullptr);
    EXPECT_TRUE(trace.Contains("WeaponBase::WeaponBase(Class not found. : NoSuchBullet)"));
    EXPECT_EQ(unknown->GetBulletClass(), nullptr);
}

TEST_F(WeaponTest, TheRootNodeIsFoundByNameWithTheSuffix) {
    // The weapon keeps a pointer into this model's node list, so the model has to outlive the
    // weapons and the list must not be resized once they are made.
    tpm::ModelGpuData ownerModel;
    ownerModel.nodes.resize(2);
    // Both the suffixed and the bare name are present, so a search that forgot the suffix would
    // return the second node and fail the check on nodes[0].
    ownerModel.nodes[0].name = u"Hand_L";
    ownerModel.nodes[1].name = u"Hand";
    // Row 3 holds the translation, so a weapon that follows this node ends up at y 2.
    ownerModel.nodes[0].world.SetRow(3, {1.0f, 2.0f, 3.0f, 1.0f});
    ASSERT_TRUE(WriteFile("root.tpo", WeaponKeys().Set(u"ModelConstraint", TpoNode::Array({TpoNode::String(u"Hand")})).Write()));
    auto make = [&](const char16_t* suffix) {
        TestWeapon::InitParam param;
        param.owner = m_owner;
        param.ownerModel = &ownerModel;
        param.nameSuffix = suffix;
        return static_cast<TestWeapon*>(m_system->CreateSceneObjectFromParameters(nullptr, u"app:/root.tpo", param));
    };
    TestWeapon* left = make(u"_L");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetRootNode(), &ownerModel.nodes[0]);
    // The weapon takes its place from the node when this is called, so it has to run before the
    // world matrix is read.
    left->FollowOwnerNodes();
    EXPECT_FLOAT_EQ(left->GetWorld().m[3][1], 2.0f);

    testsupport::TraceCapture trace;
    TestWeapon* lost = make(u"_R");
    ASSERT_NE(lost, nullptr);
    // Hand_R does not exist, and the search must not fall back to the bare Hand that does. The
    // weapon is still made, with a null root node.
    EXPECT_EQ(lost->GetRootNode(), nullptr);
    EXPECT_TRUE(trace.Contains("WeaponBase::WeaponBase(root node not found. :Hand_R)"));
    // Without a model the weapon has no muzzle and says so once.
    EXPECT_TRUE(trace.Contains("no muzzle"));
}

}  // namespace weapon_base_test
