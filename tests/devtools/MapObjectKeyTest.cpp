// "map_obj_break": its identifier text, "MAP_GetObject(" with four
// hexadecimal words and a closing ")", the words read as the console reads
// them (blanks and "0x" skipped, the first other character ends a word);
// the keyed form hands the test damage straight to the object's break
// operation, the bare form breaks every object that takes the record with
// the break flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "devtools/console/MapCommands.h"
#include "map/loading/MapPlacement.h"
#include "map/objects/MapObject_Base.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/map/MapbWriter.h"

namespace {

TEST(MapObjectKeyTest, FourHexadecimalWordsBetweenTheMarkers) {
    struct Case {
        const char* name;
        const char16_t* text;
        bool ok;
        uint32_t words[4];
    };
    // A row is accepted only with exactly four comma-separated pieces between the marks. A piece
    // without hexadecimal digits still counts and reads as 0, and "12g" stops at the g and gives
    // 0x12.
    const Case kCases[] = {
        {"plain", u"MAP_GetObject(20,4D41,5001,9)", true, {0x20, 0x4D41, 0x5001, 0x9}},
        {"blanks and prefixes", u"MAP_GetObject( 0x20,0X4d41,  5001,ffffffff)", true, {0x20, 0x4D41, 0x5001, 0xFFFFFFFF}},
        {"text around it", u"a MAP_GetObject(1,2,3,4) b", true, {1, 2, 3, 4}},
        {"pieces without digits", u"MAP_GetObject(,zz,12g,4)", true, {0, 0, 0x12, 4}},
        {"three words", u"MAP_GetObject(1,2,3)", false, {}},
        {"five words", u"MAP_GetObject(1,2,3,4,5)", false, {}},
        {"no closing mark", u"MAP_GetObject(1,2,3,4", false, {}},
        {"no opening mark", u"GetObject(1,2,3,4)", false, {}},
        {"closing mark first", u")MAP_GetObject(1,2,3,4", false, {}},
        {"empty", u"", false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint32_t words[4] = {};
        ASSERT_EQ(db::ParseMapObjectKey(c.text, words), c.ok);
        // Refused rows have no expected words, so the output array is compared only after a
        // successful parse.
        if (!c.ok) continue;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(words[k], c.words[k]) << k;
    }
    uint32_t words[4];
    // A null text is refused like a malformed one; words can stay uninitialised because only the
    // return value is looked at.
    EXPECT_FALSE(db::ParseMapObjectKey(nullptr, words));
}

// A map object that records the records its break operation gets.
class BreakRecorder : public map::MapObject_Base {
public:
    explicit BreakRecorder(InitParam& param) : MapObject_Base(param) {}
    // Keeps a copy of the record and does not call the base operation, so a blow leaves the
    // object's durability as it was and the tests can count blows.
    void OnDamaged(DamageInfo& damage) override { records.push_back(damage); }
    std::vector<DamageInfo> records;
};

// Place must run before Run: it fills the manager's object list, which the command works on, and
// m_objects, which keeps the same order as the pairs passed in.
class MapObjBreakTest : public maptest::MapRig {
protected:
    // One object per {kind, key word 0}; durability 50 each.
    void Place(const std::vector<std::pair<int32_t, uint32_t>>& objects) {
        datakit::MapbSpec spec;
        for (size_t i = 0; i < objects.size(); ++i) {
            // Each object gets a class record of its own, so kinds can differ from one object to
            // the next; entry i points to class i.
            datakit::MapbClassSpec record;
            record.name = u"Thing.mdx";
            record.kind = objects[i].first;
            record.durability = 50.0f;
            spec.classes.push_back(record);
            datakit::MapbEntrySpec entry;
            entry.classIndex = static_cast<int32_t>(i);
            entry.key[0] = objects[i].second;
            // Words 2 and 3 are left at their defaults, so an object placed with {3, 9} answers to
            // the key (9,AB,0,0).
            entry.key[1] = 0xAB;
            spec.entries.push_back(entry);
        }
        m_file = datakit::WriteMapb(spec);
        // The conversion has to come before Entry and ClassRecord read the buffer below.
        ASSERT_TRUE(map::MapPlacement::ConvertByteOrder(m_file.data(), m_file.size(), u"test"));
        for (uint32_t i = 0; i < objects.size(); ++i) {
            map::MapObject_Base::InitParam param;
            param.owner = Manager();
            param.placement = map::MapPlacement::Entry(m_file.data(), i);
            param.classRecord = map::MapPlacement::ClassRecord(param.placement);
            BreakRecorder* object = m_system->CreateTyped<BreakRecorder>(&tpk::mt::kIdentityMatrix, param);
            ASSERT_NE(object, nullptr);
            m_objects.push_back(object);
            Manager()->objects.push_back(tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf()));
        }
    }
    // Builds the argument list from the given texts in order; an empty list is the bare form.
    static bool Run(std::vector<const char16_t*> texts) {
        xgs::debug::CommandArgs args;
        for (const char16_t* text : texts) {
            xgs::debug::CommandArg arg;
            arg.text = text;
            args.Append(arg);
        }
        return db::MapObjBreak(args);
    }
    // Holds the placement data the objects were created from, so it is a member and not a local of
    // Place.
    std::vector<uint8_t> m_file;
    std::vector<BreakRecorder*> m_objects;
};

TEST_F(MapObjBreakTest, TheKeyedFormHandsTheTestDamageToThatObjectUnchecked) {
    Place({{1, 7}, {3, 9}});
    // Kind 3 and zero durability are each enough for the bare form to pass an object over, which
    // makes this one the strictest target for the keyed form.
    m_objects[1]->durability = 0.0f;
    // The first key has three words and fails to parse; the second is well formed but names no
    // placed object.
    EXPECT_FALSE(Run({u"MAP_GetObject(9,AB,0)"}));
    EXPECT_FALSE(Run({u"MAP_GetObject(8,AB,0,0)"}));
    EXPECT_TRUE(m_objects[1]->records.empty());
    EXPECT_TRUE(Run({u"MAP_GetObject(9,AB,0,0)", u"ignored", u"too"}));
    // Object 0 would take a bare-form blow, so its empty list also shows that the failed keys did
    // not fall back to breaking everything.
    EXPECT_TRUE(m_objects[0]->records.empty());
    ASSERT_EQ(m_objects[1]->records.size(), 1u) << "kind 3 and broken, yet handed the record";
    const DamageInfo& record = m_objects[1]->records[0];
    EXPECT_FLOAT_EQ(record.amount, 100000.0f);
    EXPECT_EQ(record.flags, 0);
    EXPECT_FLOAT_EQ(record.direction.z, 100.0f);
    EXPECT_FLOAT_EQ(record.direction.w, 1.0f);
    EXPECT_EQ(record.parts.Count(), 1u);
    EXPECT_EQ(record.attackerTeam, -1);
}

TEST_F(MapObjBreakTest, TheBareFormBreaksEveryObjectThatTakesTheRecord) {
    Place({{1, 1}, {3, 2}, {2, 3}, {1, 4}});
    m_objects[3]->durability = 0.0f;
    // An empty handle between objects 0 and 1 must be skipped without ending the walk: object 2
    // lies beyond it and is still expected to be hit.
    Manager()->objects.insert(Manager()->objects.begin() + 1, tpk::ut::WeakPtr<xgs::game::SceneObject>());
    EXPECT_TRUE(Run({}));
    EXPECT_EQ(m_objects[0]->records.size(), 1u);
    EXPECT_TRUE(m_objects[1]->records.empty()) << "kind 3 refuses";
    EXPECT_EQ(m_objects[2]->records.size(), 1u);
    EXPECT_TRUE(m_objects[3]->records.empty()) << "already broken";
    // The count check above does not stop the test, so this guards the indexing that follows.
    ASSERT_FALSE(m_objects[0]->records.empty());
    EXPECT_EQ(m_objects[0]->records[0].flags, map::kDamageBreak);
    EXPECT_FLOAT_EQ(m_objects[0]->durability, 50.0f) << "the break operation alone decides";
}

}  // namespace
