// The map-object base's damage rules: which records it takes, what they do
// to its durability, when it breaks, that the objects linked to it break
// with it (marked with the break flag) and that the result bit tells the
// attacker; the web's stop message; remote damage online; the hit-part
// search; sound names; suffixed names; the physics layer's questions; a map
// unloading under its objects.
#include "map/objects/MapObject_Base.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/GameObjectLink.h"
#include "audio_media/sound/SePreset.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GamePhysicsLink.h"
#include "map/loading/MapPlacement.h"
#include "map/objects/MapNetworkLink.h"
#include "map/objects/MapObjectStartup.h"
#include "map/physics/RigidBody.h"
#include "platform/physics/Shape.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using map::MapObject_Base;

// A map object that counts its break operations.
class CountingObject : public MapObject_Base {
public:
    explicit CountingObject(InitParam& param) : MapObject_Base(param) {}
    // Only takes notes and does not call the base operation, so a call changes nothing but these
    // two fields; the flags kept are those of the last call.
    void OnDamaged(DamageInfo& damage) override {
        ++damaged;
        lastFlags = damage.flags;
    }
    int damaged = 0;
    uint16_t lastFlags = 0;
};

// Stands in for the network side of the map. Both hooks count every message, and the first can
// also turn a damage message down.
class CountingNetwork : public map::MapNetworkLink {
public:
    void OnObjectMessage(const tpk::ut::WeakPtr<xgs::game::SceneObject>&, uint32_t& code, void*) override {
        ++before;
        // The code comes by reference, so writing another one here changes what the object goes on
        // to handle. The message is counted first, so a rejected one still shows in `before`.
        if (reject && code == MapObject_Base::kDamageMessage) code = kRejectedDamage;
    }
    void AfterObjectMessage(const tpk::ut::WeakPtr<xgs::game::SceneObject>&, uint32_t, void*) override { ++after; }
    int before = 0;
    int after = 0;
    bool reject = false;
};

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

// A game object that is no map object. It serves as the source of a hit and as the counterexample
// for the physics layer's question.
class Attacker : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit Attacker(InitParam& param) : GameObjectBase(param) {}
};

// Tests place objects with Place and talk to them through DeliverMessage. The placement file, the
// manager's slots and m_objects share one numbering, so entry i is slot i and m_objects[i].
class MapObjectBaseTest : public maptest::MapRig {
protected:
    void SetUp() override {
        maptest::MapRig::SetUp();
        map::SetMapNetworkLink(&m_network);
    }
    void TearDown() override {
        // The link points at a member of this fixture, so it is cleared before the rig goes down
        // and before the member dies.
        map::SetMapNetworkLink(nullptr);
        maptest::MapRig::TearDown();
    }
    // One class and one entry per {kind, durability}; every entry links to
    // the last one, a kind-1 object of durability 10.
    void Place(const std::vector<std::pair<int32_t, float>>& classes, const datakit::TpoWriter* params = nullptr) {
        datakit::MapbSpec spec;
        // The link target is added behind the caller's classes: Place({{2, 3.0f}}) makes entry 0
        // at x = 0 linked to entry 1, and entry 1 at x = 10 without links.
        std::vector<std::pair<int32_t, float>> all = classes;
        all.push_back({1, 10.0f});
        const uint32_t last = static_cast<uint32_t>(all.size() - 1);
        for (size_t i = 0; i < all.size(); ++i) {
            datakit::MapbClassSpec record;
            record.name = u"Thing.mdx";
            record.kind = all[i].first;
            record.durability = all[i].second;
            if (params) record.params = params->Write(datakit::Endian::Little);
            spec.classes.push_back(record);
            datakit::MapbEntrySpec entry;
            entry.classIndex = static_cast<int32_t>(i);
            entry.position[0] = static_cast<float>(i) * 10.0f;
            // The last entry has no links, so a break is passed on once and cannot come back to
            // its own object.
            if (i != last) entry.links = std::vector<uint32_t>{last};
            spec.entries.push_back(entry);
        }
        // The objects' records lie inside this buffer. A new call replaces it, so only objects of
        // the latest Place may be used, and references into m_objects must be taken again.
        m_file = datakit::WriteMapb(spec);
        // Works in place and has to come before the records are read below. A failed ASSERT leaves
        // only this helper, not the test that called it.
        ASSERT_TRUE(map::MapPlacement::ConvertByteOrder(m_file.data(), m_file.size(), u"test"));
        map::MapMgr* manager = Manager();
        // Emptied so that the push below gives object i slot i; links are plain indices into this
        // list.
        manager->objects.clear();
        m_objects.clear();
        for (uint32_t i = 0; i < all.size(); ++i) {
            MapObject_Base::InitParam param;
            param.owner = manager;
            param.placement = map::MapPlacement::Entry(m_file.data(), i);
            param.classRecord = map::MapPlacement::ClassRecord(param.placement);
            // The blob's own length is not known here, so the document may read up to the end of
            // the file: file size minus the blob's offset. Without parameters the document stays
            // unattached.
            if (const uint8_t* blob = map::MapPlacement::ClassParameters(param.classRecord))
                param.document.Attach(const_cast<uint8_t*>(blob), m_file.size() - static_cast<size_t>(blob - m_file.data()));
            param.index = static_cast<int32_t>(i);
            const tpk::mt::Matrix world = map::MapPlacement::EntryMatrix(param.placement);
            CountingObject* object = m_system->CreateTyped<CountingObject>(&world, param);
            ASSERT_NE(object, nullptr);
            m_objects.push_back(object);
            manager->objects.push_back(tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf()));
        }
    }
    // Reads m_objects, not the manager's slots, so it still works after a test has removed the
    // slot. Place must have succeeded first.
    CountingObject& Linked() { return *m_objects.back(); }
    static DamageInfo Damage(float amount, uint16_t flags) {
        DamageInfo damage;
        damage.Reset();
        damage.amount = amount;
        damage.flags = flags;
        return damage;
    }

    std::vector<uint8_t> m_file;
    std::vector<CountingObject*> m_objects;
    CountingNetwork m_network;
};

// Each row gets a freshly placed object and target, sends one record and checks both sides of the
// link, the durability, the result bit and the network count.
TEST_F(MapObjectBaseTest, DamageLowersSoftKindsBreaksTheLinkedObjectsAndTellsTheAttacker) {
    struct Case {
        const char* name;
        int32_t kind;
        float maxDurability;
        float durability;
        float amount;
        uint16_t flags;
        bool handled;
        float after;
        int damaged;
        bool broke;  // the result bit, the linked object broken with the break flag
    };
    // Worked values: 3 - 5 stops at 0, 10 - 4 leaves 6, and 120 with amount -5 would give 125 but
    // ends at the limit 100. Kind 3, limit 0 and durability 0 turn down even the break flag.
    const Case kCases[] = {
        {"soft kind, amount past the durability", 2, 3.0f, 3.0f, 5.0f, 0, true, 0.0f, 1, true},
        {"soft kind, part of the durability", 5, 10.0f, 10.0f, 4.0f, 0, true, 6.0f, 1, false},
        {"hard kind, no flags", 1, 3.0f, 3.0f, 5.0f, 0, false, 3.0f, 0, false},
        {"hard kind, amount 0", 1, 3.0f, 3.0f, 0.0f, 0, false, 3.0f, 0, false},
        {"hard kind, reduce any kind", 1, 3.0f, 3.0f, 2.0f, map::kDamageReduceAnyKind, true, 1.0f, 1, false},
        {"hard kind, break flag", 1, 3.0f, 3.0f, 0.0f, map::kDamageBreak, true, 0.0f, 1, true},
        {"hard kind, silent break", 1, 3.0f, 3.0f, 0.0f, map::kDamageBreakSilently, true, 0.0f, 1, true},
        {"soft kind, break soft kinds", 6, 50.0f, 50.0f, 0.0f, map::kDamageBreakSoftKinds, true, 0.0f, 1, true},
        {"hard kind, break soft kinds", 1, 50.0f, 50.0f, 0.0f, map::kDamageBreakSoftKinds, false, 50.0f, 0, false},
        {"kind 3 refuses", 3, 50.0f, 50.0f, 10.0f, map::kDamageBreak, false, 50.0f, 0, false},
        {"above its limit, negative amount", 2, 100.0f, 120.0f, -5.0f, 0, true, 100.0f, 1, false},
        {"unbreakable (limit 0)", 2, 0.0f, 10.0f, 5.0f, map::kDamageBreak, false, 10.0f, 0, false},
        {"already broken", 2, 10.0f, 0.0f, 5.0f, map::kDamageBreak, false, 0.0f, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Place({{c.kind, c.maxDurability}});
        CountingObject& object = *m_objects[0];
        // Placing starts the durability at the limit; it is overwritten for the rows where the two
        // differ, such as 120 of 100.
        object.durability = c.durability;
        m_network.before = 0;
        DamageInfo damage = Damage(c.amount, c.flags);
        // Seven bits set and bit 0 clear: a break must turn 0xFE into 0xFF, any other outcome must
        // leave 0xFE.
        damage.Result() = 0xFE;
        EXPECT_EQ(object.DeliverMessage(MapObject_Base::kDamageMessage, &damage), c.handled);
        EXPECT_FLOAT_EQ(object.durability, c.after);
        EXPECT_EQ(object.damaged, c.damaged);
        EXPECT_EQ(damage.Result() & 1, c.broke ? 1 : 0);
        EXPECT_EQ(damage.Result() & 0xFE, 0xFE) << "only bit 0 is the object's";
        EXPECT_EQ(m_network.before, c.handled ? 1 : 0) << "the network side sees only records the object takes";
        EXPECT_EQ(Linked().damaged, c.broke ? 1 : 0);
        // The first row sends no flags at all, so the break flag seen here was added on the way to
        // the linked object, not copied from the record.
        if (c.broke) {
            EXPECT_NE(Linked().lastFlags & map::kDamageBreak, 0);
        }
        EXPECT_FLOAT_EQ(Linked().durability, 10.0f) << "a linked break goes to the break operation only";
    }
}

TEST_F(MapObjectBaseTest, TheWebsStopMessageMakesEveryLaterDamageFail) {
    Place({{2, 30.0f}});
    CountingObject& object = *m_objects[0];
    // The message does its work and still reports false, so its return value says nothing about
    // success. It needs no payload.
    EXPECT_FALSE(object.DeliverMessage(MapObject_Base::kStopDamageMessage, nullptr));
    EXPECT_EQ(object.maxDurability, 0.0f);
    for (uint16_t flags : {uint16_t{0}, uint16_t{map::kDamageBreak}, uint16_t{map::kDamageForced}}) {
        DamageInfo damage = Damage(10.0f, flags);
        EXPECT_FALSE(object.DeliverMessage(MapObject_Base::kDamageMessage, &damage));
        EXPECT_FALSE(object.IsBrokenByDamage(damage));
    }
    EXPECT_EQ(object.damaged, 0);
    EXPECT_FLOAT_EQ(object.durability, 30.0f);
    EXPECT_FALSE(object.IsDead()) << "unbreakable objects are not dead";
}

TEST_F(MapObjectBaseTest, TheBreakTestOfContactsAndItsRefusal) {
    Place({{1, 3.0f}, {3, 3.0f}});
    struct Case {
        const char* name;
        size_t object;
        float amount;
        uint16_t flags;
        bool breaks;
    };
    // The threshold is inclusive: 3.0 against 3.0 breaks, 2.99 does not. The amount counts here
    // for a hard kind, although the damage message turns the same kind down without flags.
    const Case kCases[] = {
        {"amount equal to the durability", 0, 3.0f, 0, true},
        {"amount below it", 0, 2.99f, 0, false},
        {"break flag", 0, 0.0f, map::kDamageBreak, true},
        {"soft-kind flag on a hard kind", 0, 0.0f, map::kDamageBreakSoftKinds, false},
        {"kind 3 refuses even the break flag", 1, 100.0f, map::kDamageBreak, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_objects[c.object]->IsBrokenByDamage(Damage(c.amount, c.flags)), c.breaks);
    }
}

TEST_F(MapObjectBaseTest, OnlineARemoteAttackersDamageCountsOnlyWhenForced) {
    Place({{2, 30.0f}});
    CountingObject& object = *m_objects[0];
    Attacker::InitParam param;
    Attacker* attacker = m_system->CreateTyped<Attacker>(param);
    ASSERT_NE(attacker, nullptr);
    OnlineData online;
    // The link points at a local. The checks up to the reset are EXPECTs, which do not leave the
    // test, so the pointer is cleared before the local dies.
    SetGameDataLink(&online);
    struct Case {
        const char* name;
        // The first byte says whether the record carries an answer, the second is that answer.
        // With the first at 0 the second is ignored and the attacker is asked, hence local in the
        // last row.
        uint8_t remoteSet, remote;
        uint16_t flags;
        bool local;
    };
    const Case kCases[] = {
        {"the record says remote", 1, 1, 0, false},
        {"the record says remote, forced", 1, 1, map::kDamageForced, true},
        {"the record says local", 1, 0, 0, true},
        {"the attacker's own bit: a local object", 0, 1, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        object.durability = 30.0f;
        DamageInfo damage = Damage(5.0f, c.flags);
        damage.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(attacker->LockSelf());
        damage.header[1] = c.remoteSet;
        damage.header[2] = c.remote;
        EXPECT_EQ(object.IsLocalDamage(damage), c.local);
        object.DeliverMessage(MapObject_Base::kDamageMessage, &damage);
        EXPECT_FLOAT_EQ(object.durability, c.local ? 25.0f : 30.0f);
    }
    DamageInfo orphan = Damage(5.0f, 0);
    orphan.header[1] = orphan.header[2] = 1;
    EXPECT_TRUE(object.IsLocalDamage(orphan)) << "no attacker";
    SetGameDataLink(nullptr);
    DamageInfo offline = Damage(5.0f, 0);
    offline.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(attacker->LockSelf());
    offline.header[1] = offline.header[2] = 1;
    EXPECT_TRUE(object.IsLocalDamage(offline)) << "offline every hit is local";
}

TEST_F(MapObjectBaseTest, ARejectedDamageCodeIsNotApplied) {
    Place({{2, 30.0f}});
    // The hook swaps the damage code for the rejected one before the object acts, so delivery
    // reports false and nothing is subtracted, while the second hook still runs once.
    m_network.reject = true;
    DamageInfo damage = Damage(5.0f, 0);
    EXPECT_FALSE(m_objects[0]->DeliverMessage(MapObject_Base::kDamageMessage, &damage));
    EXPECT_FLOAT_EQ(m_objects[0]->durability, 30.0f);
    EXPECT_EQ(m_network.after, 1) << "the after-message hook sees every message";
}

TEST_F(MapObjectBaseTest, TheLastHitPartOnTheObjectsBodiesIsFound) {
    map::RigidBody body;
    const pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    pal::physics::RigidBodyInfo info;
    info.m_shape = box.Get();
    info.m_motionType = pal::physics::MotionType::Fixed;
    ASSERT_TRUE(body.Create(info));
    ASSERT_TRUE(body.AddBody(info));
    map::RigidBody other;
    ASSERT_TRUE(other.Create(info));
    auto part = [](pal::physics::RigidBody* hit) {
        RefPair pair;
        pair.body.Set(hit);
        return pair;
    };
    DamageInfo damage = Damage(1.0f, 0);
    EXPECT_EQ(MapObject_Base::FindHitPart(damage, body), -1);
    // The list becomes body, other, body's extra, other. The highest index that belongs to each
    // wins: 2 for the first body, whose extra counts as well as its main part, and 3 for the
    // other.
    damage.parts.Append(part(body.Main()));
    damage.parts.Append(part(other.Main()));
    damage.parts.Append(part(body.Extras()[0].Get()));
    damage.parts.Append(part(other.Main()));
    EXPECT_EQ(MapObject_Base::FindHitPart(damage, body), 2);
    EXPECT_EQ(MapObject_Base::FindHitPart(damage, other), 3);
    // The pairs refer to the bodies, so they are dropped before the bodies are destroyed.
    damage.parts.Clear();
    body.Destroy();
    other.Destroy();
}

TEST_F(MapObjectBaseTest, SuffixedNamesAndParameterKeys) {
    struct Case {
        int32_t suffix;
        const char16_t* name;
    };
    const Case kCases[] = {{0, u"wall"},    {1, u"wall_lod"}, {2, u"wall_lod2"}, {3, u"wall_lod3"},
                           {4, u"wall_hk"}, {5, u"wall_gr"},  {6, u"wall"},      {-1, u"wall"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.suffix);
        EXPECT_EQ(MapObject_Base::MakeSuffixedName(u"wall", c.suffix), c.name);
    }
    Place({{2, 30.0f}});
    EXPECT_FLOAT_EQ(m_objects[0]->GetQuakeScale(), 1.0f);
    EXPECT_EQ(m_objects[0]->GetCrashEffectType(), nullptr);
    EXPECT_FALSE(m_objects[0]->crashHolder);
    datakit::TpoWriter params;
    params.Add(u"CrashHolderType", datakit::TpoNode::Int(3));
    params.Add(u"QuakeScale", datakit::TpoNode::Float(2.5f));
    params.Add(u"CrashEffectType", datakit::TpoNode::String(u"dust"));
    Place({{2, 30.0f}}, &params);
    EXPECT_TRUE(m_objects[0]->crashHolder);
    EXPECT_FLOAT_EQ(m_objects[0]->GetQuakeScale(), 2.5f);
    EXPECT_EQ(std::u16string(m_objects[0]->GetCrashEffectType()), u"dust");
    datakit::TpoWriter wrong;
    // A key of the wrong type counts as missing: the integer 4 is not converted to a scale of 4,
    // and the default 1 stands.
    wrong.Add(u"CrashHolderType", datakit::TpoNode::Float(1.0f));
    wrong.Add(u"QuakeScale", datakit::TpoNode::Int(4));
    Place({{2, 30.0f}}, &wrong);
    EXPECT_FALSE(m_objects[0]->crashHolder) << "not an int";
    EXPECT_FLOAT_EQ(m_objects[0]->GetQuakeScale(), 1.0f) << "not a float";
}

TEST_F(MapObjectBaseTest, WithoutAClassRecordItCanNeverBeDamaged) {
    MapObject_Base::InitParam param;
    param.owner = Manager();
    // No placement and no class record are set, so limit and durability are both -1. A negative
    // limit refuses damage as 0 does, even with break and forced together.
    CountingObject* object = m_system->CreateTyped<CountingObject>(&tpk::mt::kIdentityMatrix, param);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->maxDurability, -1.0f);
    EXPECT_EQ(object->durability, -1.0f);
    DamageInfo damage = Damage(5.0f, map::kDamageBreak | map::kDamageForced);
    EXPECT_FALSE(object->DeliverMessage(MapObject_Base::kDamageMessage, &damage));
    EXPECT_FALSE(object->IsBrokenByDamage(damage));
    EXPECT_EQ(object->damaged, 0);
}

// A preset table of one preset with a cue and one without.
class PresetPlayer : public xgl::anm::SoundPresetPlayer {
public:
    void PlayPresetSe(const char16_t*, const tpk::mt::Vector&) override {}
    bool GetSePreset(const char16_t* name, audio::SePreset* out) override {
        asked.push_back(name);
        // Copied before anything is changed, so the test can see what the caller filled in ahead
        // of the lookup.
        defaults = *out;
        const std::u16string text(name);
        if (text == u"crash_wood") {
            out->cueId = 7;
            return true;
        }
        // "silent" is found but its cue stays as the caller set it; other names are not found.
        return text == u"silent";
    }
    xgl::anm::SoundPlaybackHandle Play3D(const audio::SePreset& preset, const tpk::mt::Vector& position) override {
        played.push_back(preset.cueId);
        at = position;
        return {};
    }
    std::vector<std::u16string> asked;
    std::vector<int32_t> played;
    audio::SePreset defaults;
    tpk::mt::Vector at{};
};

TEST_F(MapObjectBaseTest, SoundsByNameGoThroughTheMapsAliases) {
    // The alias table is a document of its own nested under "Sound". It maps fence_break to
    // crash_wood, and the file must exist before the parameters are loaded.
    ASSERT_TRUE(WriteFile("MAP/MAP_PARAMS.TPO", [] {
        datakit::TpoWriter sound;
        sound.Add(u"fence_break", datakit::TpoNode::String(u"crash_wood"));
        datakit::TpoWriter root;
        root.Add(u"Sound", datakit::TpoNode::Data(sound.Write(datakit::Endian::Little)));
        return root.Write(datakit::Endian::Little);
    }()));
    ASSERT_TRUE(Manager()->LoadMapParams());
    Place({{2, 30.0f}});
    PresetPlayer player;
    xgl::anm::SetSoundPresetPlayer(&player);
    const MapObject_Base& object = *m_objects[0];
    const tpk::mt::Vector at{1.0f, 2.0f, 3.0f, 0.0f};
    struct Case {
        const char* name;
        const char16_t* sound;
        bool result;
        const char16_t* asked;  // null: no lookup
        bool played;
    };
    // The alias is resolved before the player is asked, so fence_break arrives as crash_wood.
    // Names meaning no sound do not reach the player. Only the preset without a cue reports true.
    const Case kCases[] = {
        {"none", nullptr, false, nullptr, false},
        {"empty", u"", false, nullptr, false},
        {"the word for none", u"なし", false, nullptr, false},
        {"an alias", u"fence_break", false, u"crash_wood", true},
        {"a preset by its own name", u"crash_wood", false, u"crash_wood", true},
        {"a preset without a cue", u"silent", true, u"silent", false},
        {"unknown", u"nothing", false, u"nothing", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        player.asked.clear();
        player.played.clear();
        // The player's handle is empty, so a started cue reports false here.
        EXPECT_EQ(object.PlaySoundAt(at, c.sound), c.result);
        if (c.asked) {
            ASSERT_EQ(player.asked.size(), 1u);
            EXPECT_EQ(player.asked[0], c.asked);
            // The lookup gets a preset already filled with these values; a preset that sets no cue
            // leaves -1, and nothing is played.
            EXPECT_EQ(player.defaults.cueId, -1);
            EXPECT_FLOAT_EQ(player.defaults.volume, 1.0f);
            EXPECT_FLOAT_EQ(player.defaults.pitch, 1.0f);
            EXPECT_FLOAT_EQ(player.defaults.position.range, 1000.0f);
            EXPECT_FLOAT_EQ(player.defaults.position.cullFactor, 4.0f);
        } else {
            EXPECT_TRUE(player.asked.empty());
        }
        EXPECT_EQ(player.played.size(), c.played ? 1u : 0u);
        if (c.played) {
            // The position went in with w = 0 and reaches the player as a point with w = 1.
            EXPECT_FLOAT_EQ(player.at.w, 1.0f);
        }
    }
    xgl::anm::SetSoundPresetPlayer(nullptr);
}

TEST_F(MapObjectBaseTest, ThePhysicsLayerLearnsWhichObjectsAreMapObjects) {
    // 0x25 is 37; its low five bits give 37 - 32 = 5, the answer expected for the second object.
    Place({{2, 30.0f}, {0x25, 30.0f}});
    GamePhysicsLink link;
    EXPECT_FALSE(link.IsMapObject(m_objects[0])) << "no query registered";
    map::InstallMapObjects();
    EXPECT_TRUE(link.IsMapObject(m_objects[0]));
    EXPECT_EQ(link.GetCrashHolderType(m_objects[0]), 2);
    EXPECT_EQ(link.GetCrashHolderType(m_objects[1]), 5) << "the low five bits of the kind";
    EXPECT_TRUE(link.IsBrokenByDamage(m_objects[0], Damage(0.0f, map::kDamageBreakSoftKinds)));
    EXPECT_FALSE(link.IsBrokenByDamage(m_objects[0], Damage(1.0f, 0)));
    EXPECT_FALSE(link.IsNetworkDead(m_objects[0]));
    m_objects[0]->durability = 0.0f;
    EXPECT_TRUE(link.IsNetworkDead(m_objects[0]));
    Attacker::InitParam param;
    Attacker* character = m_system->CreateTyped<Attacker>(param);
    EXPECT_FALSE(link.IsMapObject(character));
    EXPECT_FALSE(link.IsMapObject(nullptr));
    // Taken back out at the end; the first check of this test depends on no query being
    // registered.
    map::UninstallMapObjects();
    EXPECT_FALSE(link.IsMapObject(m_objects[0]));
}

TEST_F(MapObjectBaseTest, ALinkedIndexPastTheObjectsIsSkipped) {
    Place({{2, 3.0f}});
    map::MapMgr* manager = Manager();
    // Entry 0 still links to index 1 while one slot is left, so the index is out of range. The
    // object itself still breaks (3 - 5), and only the link is skipped and traced.
    manager->objects.pop_back();  // the linked object's slot is gone
    testsupport::TraceCapture trace;
    DamageInfo damage = Damage(5.0f, 0);
    EXPECT_TRUE(m_objects[0]->DeliverMessage(MapObject_Base::kDamageMessage, &damage));
    EXPECT_EQ(m_objects[0]->damaged, 1);
    EXPECT_EQ(Linked().damaged, 0);
    EXPECT_TRUE(trace.Contains("damage for object 1 of 1 skipped"));
}

TEST_F(MapObjectBaseTest, AnObjectOutlivingItsMapForgetsItsRecords) {
    Place({{2, 30.0f}});
    // Holds the object across the unload; the raw pointer in m_objects would not keep it alive.
    tpk::ut::SmartPtr<xgs::game::SceneObject> kept = m_objects[0]->LockSelf();
    Manager()->Unload();
    // The same size keeps the buffer where it is, so a stale record pointer would read 0xCD bytes.
    // A kind of 0 shows the object no longer looks there.
    m_file.assign(m_file.size(), 0xCD);  // the map's records are gone
    EXPECT_TRUE(m_objects[0]->IsRemoving());
    DamageInfo damage = Damage(5.0f, map::kDamageBreak);
    EXPECT_FALSE(m_objects[0]->DeliverMessage(MapObject_Base::kDamageMessage, &damage));
    EXPECT_FALSE(m_objects[0]->IsBrokenByDamage(damage));
    EXPECT_EQ(m_objects[0]->Kind(), 0);
}

}  // namespace
