// The sample data's mothership 301 (the files the sample-data builder makes
// with the data kit) in the nests' headless scene, carrying small kit parts
// built on the parts' base: the parts table and its lists, the mission's
// commands and queries (also after death), the parts' team, the attachment
// and the low-detail pose step, which hits hurt the body, the hull cycle,
// the weak-point hit, the death sequence to removal, and the online record
// and events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <cmath>
#include <string>

#include "base/data/SerialStream.h"
#include "game/enemies/motherships/UfoMother301.h"
#include "game/enemies/motherships/UfoMother301_PartsBase.h"
#include "game/objects/GameNetworkLink.h"
#include "script/mission/SpawnSetting.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/WalkerFloors.h"
#include "tests/game/enemies/walkers/WalkerHits.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/UfoMotherData.h"

namespace ufo_mother301_test {

using datakit::TpoNode;
using tpk::mt::Vector;
using Mother = UfoMother301;

// A part of the kit: nothing but the parts' base (low detail as asked), a
// panel's rotation, and the messages it was sent.
class KitPart : public UfoMother301_PartsBase {
public:
    // The low flag goes straight to the parts' base. It defaults to false so that the factory,
    // which makes a part from its InitParam alone, can build the plain part.
    explicit KitPart(InitParam& param, bool low = false) : UfoMother301_PartsBase(param, low) {}
    // The test sets the rotation fields by hand and the mothership reads them back through these
    // overrides, which is how the record test makes one chosen panel look as if it turns.
    bool IsRotating() const override { return rotating; }
    float GetRotationAngle() const override { return angle; }
    void SetRemoteRotationAngle(float value) override { remoteAngle = value; }
    // Counts the spawn setting and reports it handled, so a test can see which hatch it reached.
    // Any other code goes on to the parts' base, whose own answers must stay as they are.
    bool OnMessage(uint32_t code, void* payload) override {
        if (code == Mother::kGeneratorSetting) {
            ++settings;
            return true;
        }
        return UfoMother301_PartsBase::OnMessage(code, payload);
    }
    bool rotating = false;
    float angle = 0.0f;
    float remoteAngle = 0.0f;
    int32_t settings = 0;
};
// A class of its own because the factory picks a part by class name and has no way to pass the low
// flag; it is still a KitPart, so Part() finds it too.
class KitLowPart : public KitPart {
public:
    explicit KitLowPart(InitParam& param) : KitPart(param, true) {}
};
// Not a part: the table skips it.
class KitStranger : public GameObjectBase {
public:
    explicit KitStranger(InitParam& param) : GameObjectBase(param) {}
};

// Keeps the object events sent, by code.
class EventLog : public GameNetworkLink {
public:
    // Reading moves a stream's position and the payload is const, so the code is read from a copy,
    // which starts at the beginning. The first integer of an event is its code; codes pile up in
    // sending order until a test clears them.
    void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool) override {
        tpk::SerialStream copy(payload);
        codes.push_back(static_cast<int32_t>(copy.ReadInt()));
        last = tpk::SerialStream(payload);
        (void)object;
    }
    std::vector<int32_t> codes;
    tpk::SerialStream last;
};

// Fixture for the offline tests, and the base of the online one. It writes the sample files, makes
// the three kit classes known to the system and puts the event log in place of the network link,
// so a test only has to write a parameter file and make the mothership from it.
class UfoMother301Test : public nesttest::NestTest {
protected:
    void SetUp() override {
        NestTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the manager and the system are used.
        if (HasFatalFailure()) return;
        WriteFiles(testsupport::EntriesOnce<sampledata::UfoMotherEntries>());
        // The archive is requested and flushed before a test body can make a mothership.
        m_manager->RequestLoad(u"app:/object/UfoMother301.rab", 4, 0);
        m_manager->Flush();
        // The names given to the factories must match the xgs_scene_object_class strings written
        // below; that string is the one link between a part file and the class made from it.
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<KitPart>>(u"KitPart"));
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<KitLowPart>>(u"KitLowPart"));
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<KitStranger>>(u"KitStranger"));
        // Each part file holds a single key, its class name. The files are written in capitals
        // while the tables name them in small letters, so the two spellings may differ in case
        // only.
        for (const auto& [file, name] : {std::pair{"PART.TPO", u"KitPart"}, std::pair{"LOWPART.TPO", u"KitLowPart"},
                                         std::pair{"STRANGER.TPO", u"KitStranger"}}) {
            datakit::TpoWriter part;
            part.Add(u"xgs_scene_object_class", TpoNode::String(name));
            Write(file, part.Write(datakit::Endian::Little));
        }
        // The link is a pointer to a member of this fixture, so TearDown has to take it away again
        // before the fixture is gone.
        SetGameNetworkLink(&m_events);
    }
    void TearDown() override {
        // The link goes first, so that nothing sent while the scene is torn down reaches the log.
        // The floors follow while the base's world, which they were added to, still exists.
        SetGameNetworkLink(nullptr);
        m_floors.Clear();
        NestTest::TearDown();
    }
    // Both lists may be shorter than three numbers or empty: {0, 90} is a quarter turn about Y and
    // {5} an offset along X alone.
    static TpoNode Entry(const char16_t* file, std::initializer_list<float> degrees = {},
                         std::initializer_list<float> offset = {}) {
        return sampledata::MotherPartEntry(file, degrees, offset);
    }
    // The kit's table: two low hatches, one middle hatch, panels 1 + 1 and
    // spares 1 + 1, two cannons, one big cannon; a stranger among the cannons.
    static sampledata::MotherPartLists KitLists(bool bigCannon = true) {
        sampledata::MotherPartLists lists;
        // The second hatch's offset of 10 is what tells it apart from the first; the online test
        // relies on it when it compares the two seeds.
        lists.hatchLow = TpoNode::Array({Entry(u"app:/lowpart.tpo"), Entry(u"app:/lowpart.tpo", {}, {10.0f})});
        lists.hatchMiddle = TpoNode::Array({Entry(u"app:/lowpart.tpo")});
        // Four inner arrays of one panel each. They land in one list of four in this order, and
        // the last two, at index 2 and 3, come out with PartSpareFlag set.
        lists.panels = TpoNode::Array({TpoNode::Array({Entry(u"app:/lowpart.tpo")}), TpoNode::Array({Entry(u"app:/lowpart.tpo")}),
                                       TpoNode::Array({Entry(u"app:/lowpart.tpo")}), TpoNode::Array({Entry(u"app:/lowpart.tpo")})});
        // The stranger stands between the two cannons on purpose: skipping it must close the gap,
        // so the third entry becomes cannon 1 and no empty place is left in the list.
        lists.cannons = TpoNode::Array({Entry(u"app:/part.tpo"), Entry(u"app:/stranger.tpo"), Entry(u"app:/part.tpo")});
        // Without a big cannon the key is still written, with an empty array, because a mothership
        // whose table lacks a key removes itself.
        lists.bigCannons = bigCannon ? TpoNode::Array({Entry(u"app:/part.tpo")}) : TpoNode::Array({});
        return lists;
    }
    // Writes the parameter file anew on each call and makes the mothership at x = z = 0. The file
    // stays behind, so a second mothership can be made from the same table without writing it
    // again. The keys named in drop are left out of the file.
    Mother* MakeMother(const sampledata::MotherPartLists& lists = {}, float y = 0.0f,
                       const std::vector<std::u16string>& drop = {}) {
        Write("KITMOTHER.TPO", sampledata::UfoMother301Parameters(lists, drop));
        return Make<Mother>(u"app:/kitmother.tpo", 0.0f, y, 0.0f);
    }
    // The index counts within the kind's own list, not within the table or the children. The
    // result is null when the list gives no object there or the object is not a KitPart, so check
    // it before use where that can happen.
    static KitPart* Part(Mother* mother, int32_t kind, int32_t index) {
        return dynamic_cast<KitPart*>(mother->PartsOfKind(kind).Live(index));
    }
    // The payload is the address of the command number, which need only live for the call. The
    // return value tells whether the mothership knows the command, not whether it changed
    // anything.
    static bool Command(Mother* mother, int32_t command) { return mother->DeliverMessage(GameObjectMessage::MissionCommand, &command); }
    // The result starts at -1, which no real count can be, so a query that is accepted but never
    // filled in shows up in the caller's comparison.
    static int32_t Count(Mother* mother, int32_t kind) {
        Mother::CountQuery query{kind, -1};
        EXPECT_TRUE(mother->DeliverMessage(Mother::kCountQuery, &query));
        return query.result;
    }
    void Steps(int32_t n) { Frames(n); }
    // Asks before each step and once more after the last, so it takes no step when the condition
    // already holds and at most limit steps otherwise. Tests use it where the length of a phase
    // depends on the sample data.
    bool StepUntil(const std::function<bool()>& done, int32_t limit) {
        for (int32_t i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    // The hit is built from the ragdoll of the given mothership, so deliver it to that same one.
    // The body is chosen by its name in the ragdoll.
    DamageInfo HitOn(Mother* mother, const char16_t* body, float amount) {
        return walkertest::HitOnBody(mother->Ragdoll(), body, amount);
    }
    // The floors write their own files, so they are handed the fixture's Write. Add the floor
    // before the mothership needs something to land on.
    void AddFloor(float y) {
        m_floors.Add([this](const std::string& name, const std::vector<uint8_t>& bytes) { Write(name, bytes); }, World(), y);
    }

    EventLog m_events;
    walkertest::Floors m_floors;
};

// Made without parts, so this shows the state a mothership starts in: cruising, hull waiting,
// turning slowly, no smoke from the vents.
TEST_F(UfoMother301Test, TheSampleMothershipIsBuiltFromItsFiles) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    EXPECT_GE(mother->MainLayerIndex(), 0);
    EXPECT_GE(mother->WeakpointBody(), 0);
    EXPECT_EQ(mother->WeakpointBody(), mother->Ragdoll().FindBodyByName(u"weakpoint"));
    EXPECT_EQ(mother->Emitters().size(), 6u);
    EXPECT_TRUE(mother->IsAction(&Mother::ActionCruise));
    // The index is the number the online record sends for the action: 1 flash, 2 cruise, 3 dying,
    // 4 falling, 5 crashed.
    EXPECT_EQ(mother->ActionIndex(), 2);
    EXPECT_TRUE(mother->IsHull(&Mother::HullWait));
    EXPECT_FLOAT_EQ(mother->yawRate, 0.0003f);
    EXPECT_EQ(mother->GetChildCount(), 0);
    // The emitters sit on a ring of 60 round the vents, the first at half a sector.
    const Vector first = mother->Emitters()[0].local;
    // Six emitters give sectors of 60 degrees, so half a sector is pi / 6. The first one therefore
    // sits at x = 60 * 0.5 = 30 and z = 60 * 0.866 = 51.96.
    EXPECT_NEAR(first.x, std::sin(3.1415927f / 6.0f) * 60.0f, 1e-3f);
    EXPECT_NEAR(first.z, std::cos(3.1415927f / 6.0f) * 60.0f, 1e-3f);
    EXPECT_FLOAT_EQ(first.y, -4.0f);
    for (const Mother::HatchEmitter& emitter : mother->Emitters()) EXPECT_EQ(emitter.emitting, 0);
}

TEST_F(UfoMother301Test, AMissingKeyIsTracedAndTheMothershipRemovesItself) {
    // The capture must exist before the mothership is made, since the missing key is reported
    // while it is being built.
    testsupport::TraceCapture trace;
    // Building still gives an object; the failure shows only in the trace and in the removal over
    // the next frames.
    Mother* mother = MakeMother({}, 0.0f, {u"mp_Cannon"});
    ASSERT_NE(mother, nullptr);
    EXPECT_TRUE(trace.Contains("mp_Cannon"));
    // Holds the object through its removal, so that the raw pointer can still be asked IsRemoving
    // afterwards.
    const xgs::game::SceneObjectHandle held = mother->LockSelf();
    Frames(2);
    EXPECT_TRUE(mother->IsRemoving());
}

TEST_F(UfoMother301Test, ThePartsTableFillsTheListsInOrderAndTheQueriesReadThem) {
    Mother* mother = MakeMother(KitLists());
    ASSERT_NE(mother, nullptr);
    // The stranger is skipped: 2 + 1 + 4 + 2 + 1 parts.
    EXPECT_EQ(mother->GetChildCount(), 10);
    // Each growth doubles the room and adds 2: 0, 2, 6, 14. Ten parts do not fit in 6, so the list
    // ends at 14.
    EXPECT_EQ(mother->AllParts().Capacity(), 14) << "grown 2, 6, 14";
    EXPECT_EQ(mother->PartsOfKind(Mother::kKindLowHatch).Count(), 2);
    EXPECT_EQ(mother->PartsOfKind(Mother::kKindPanel).Count(), 4);
    EXPECT_EQ(mother->PartsOfKind(Mother::kKindCannon).Count(), 2);
    EXPECT_EQ(mother->PartsOfKind(Mother::kKindBigCannon).Count(), 1);
    // Creation order: low hatches first, the big cannon last.
    EXPECT_EQ(mother->GetChildObject(0).Get(), Part(mother, Mother::kKindLowHatch, 0));
    EXPECT_EQ(mother->GetChildObject(9).Get(), Part(mother, Mother::kKindBigCannon, 0));
    EXPECT_FALSE(mother->GetChildObject(10));
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Part(mother, Mother::kKindPanel, i)->PartSpareFlag, i >= 2 ? 1 : 0);
    for (int32_t i = 0; i < mother->GetChildCount(); ++i) {
        auto* part = dynamic_cast<UfoMother301_PartsBase*>(mother->GetChildObject(i).Get());
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->mother, mother);
        EXPECT_EQ(part->GetCarrier(), mother) << "parts ride the mothership";
    }
    struct Case {
        const char* name;
        int32_t kind;
        int32_t count;
    };
    // The kind numbers of the count query: 0 to 2 are the weapons and 3 the low hatches, where the
    // middle hatch is not counted. A kind outside these is still answered, with 0, since Count
    // also expects the message to be accepted.
    const Case kCases[] = {{"big cannons", 0, 1}, {"cannons", 1, 2}, {"panels", 2, 4},
                           {"low hatches only", 3, 2}, {"kind 4", 4, 0}, {"kind 9", 9, 0}, {"kind -1", -1, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Count(mother, c.kind), c.count);
    }
    // Part handles: the first big cannon, a cannon by index, nothing off the list.
    Mother::PartQuery big{0, 5, {}};
    EXPECT_TRUE(mother->DeliverMessage(Mother::kPartQuery, &big));
    EXPECT_EQ(big.part.Lock().Get(), Part(mother, 0, 0));
    Mother::PartQuery cannon{1, 1, {}};
    EXPECT_TRUE(mother->DeliverMessage(Mother::kPartQuery, &cannon));
    EXPECT_EQ(cannon.part.Lock().Get(), Part(mother, 1, 1));
    // Index 2 is the first past the two cannons and -1 lies below the list. Both are refused, and
    // the handle stays empty.
    for (int32_t index : {2, -1}) {
        Mother::PartQuery off{1, index, {}};
        EXPECT_FALSE(mother->DeliverMessage(Mother::kPartQuery, &off)) << index;
        EXPECT_FALSE(off.part.Lock());
    }
    // Panels can be counted but not fetched by handle, so the query fails although panel 0 exists.
    Mother::PartQuery panel{2, 0, {}};
    EXPECT_FALSE(mother->DeliverMessage(Mother::kPartQuery, &panel));
    // A removed part no longer counts.
    Part(mother, Mother::kKindCannon, 0)->Remove();
    // The removal is carried out by the scene's next frame, so the count is taken after it.
    Frames(1);
    EXPECT_EQ(Count(mother, Mother::kKindCannon), 1);
    // The spawn setting goes to the low hatch at its index; a missing hatch drops it.
    SpawnSetting setting;
    // The generator number is the index of the low hatch: 1 reaches the second hatch, and the
    // first one's counter must stay at 0.
    setting.generator = 1;
    EXPECT_TRUE(mother->DeliverMessage(Mother::kGeneratorSetting, &setting));
    EXPECT_EQ(Part(mother, Mother::kKindLowHatch, 1)->settings, 1);
    EXPECT_EQ(Part(mother, Mother::kKindLowHatch, 0)->settings, 0);
    setting.generator = 7;
    // A setting for a hatch that does not exist is still reported as handled.
    EXPECT_TRUE(mother->DeliverMessage(Mother::kGeneratorSetting, &setting));
}

TEST_F(UfoMother301Test, CommandsSetThePartsFlagsAndAfterDeathOnlyTheActiveOnesChangeNothing) {
    // The flag is a pointer to member, so one loop can check three different flags on three kinds
    // of part.
    struct Case {
        int32_t command;
        int32_t kind;
        uint8_t UfoMother301_PartsBase::*flag;
        uint8_t value;
        bool afterDeath;  // still applies once the mothership is dead
    };
    using P = UfoMother301_PartsBase;
    // Each kind has five commands in a fixed order: active on, active off, auto fire on, auto fire
    // off, fire once. The number is 3 + 5 * kind + place, so 11 = 3 + 5 * 1 + 3 turns auto fire
    // off on the cannons.
    const Case kCases[] = {
        {3, 0, &P::PartActiveFlag, 1, false},    {4, 0, &P::PartActiveFlag, 0, false},
        {5, 0, &P::PartAutoFireFlag, 1, true},   {6, 0, &P::PartAutoFireFlag, 0, true},
        {7, 0, &P::PartFireOnceFlag, 1, true},   {8, 1, &P::PartActiveFlag, 1, false},
        {9, 1, &P::PartActiveFlag, 0, false},    {10, 1, &P::PartAutoFireFlag, 1, true},
        {11, 1, &P::PartAutoFireFlag, 0, true},  {12, 1, &P::PartFireOnceFlag, 1, true},
        {13, 2, &P::PartActiveFlag, 1, false},   {14, 2, &P::PartActiveFlag, 0, false},
        {15, 2, &P::PartAutoFireFlag, 1, true},  {16, 2, &P::PartAutoFireFlag, 0, true},
        {17, 2, &P::PartFireOnceFlag, 1, true},
    };
    Mother* mother = MakeMother(KitLists());
    ASSERT_NE(mother, nullptr);
    // The living pass has to come first, since the durability is not put back afterwards.
    for (const bool dead : {false, true}) {
        // Setting the durability alone makes the mothership dead for the commands. No frame runs
        // in this test, so neither the death sequence nor the parts' own reaction can disturb the
        // flags.
        if (dead) mother->durability = 0.0f;
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << "command " << c.command << (dead ? " after death" : ""));
            const PartHandleList& list = mother->PartsOfKind(c.kind);
            // The flag is first set to the opposite of what the command should write; otherwise a
            // command that did nothing would pass whenever the flag already had the right value.
            for (int32_t i = 0; i < list.Count(); ++i) list.Live(i)->*c.flag = static_cast<uint8_t>(1 - c.value);
            EXPECT_TRUE(Command(mother, c.command));
            // After death an active command leaves the opposite value in place, while the auto
            // fire and fire once commands still write theirs.
            const uint8_t expected = !dead || c.afterDeath ? c.value : static_cast<uint8_t>(1 - c.value);
            for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Live(i)->*c.flag, expected) << i;
            // The other kinds are untouched.
            for (int32_t other = 0; other < 3; ++other) {
                if (other == c.kind) continue;
                const PartHandleList& rest = mother->PartsOfKind(other);
                for (int32_t i = 0; i < rest.Count(); ++i) EXPECT_EQ(rest.Live(i)->*c.flag, 0) << other;
            }
            // Back to 0, because the next cases expect 0 on the kinds they do not address.
            for (int32_t i = 0; i < list.Count(); ++i) list.Live(i)->*c.flag = 0;
        }
    }
    // 18 is the first number past the panels' commands. An unknown number and a missing payload
    // are both refused with false.
    EXPECT_FALSE(Command(mother, 18));
    EXPECT_FALSE(Command(mother, -1));
    EXPECT_FALSE(mother->DeliverMessage(GameObjectMessage::MissionCommand, nullptr));
}

TEST_F(UfoMother301Test, PresetsSetLightsAndTurnAndTheDeathSequenceIgnoresThem) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    // Preset 1 sets the light to 10 at once and lets it fade toward its target, while only the
    // target of the turn goes to 0.
    EXPECT_TRUE(Command(mother, 1));
    EXPECT_TRUE(mother->IsAction(&Mother::ActionFlash));
    EXPECT_FLOAT_EQ(mother->lightColour.x, 10.0f);
    EXPECT_FLOAT_EQ(mother->targetLightColour.y, 2.0f);
    EXPECT_FLOAT_EQ(mother->targetYawRate, 0.0f);
    EXPECT_FLOAT_EQ(mother->yawRate, 0.0003f) << "the flash lets the turn wind down";
    Frames(1);
    // Both values close a hundredth of the gap to their target in a step: the turn goes from
    // 0.0003 to 0.000297 and the light from 10 to 10 - 8 * 0.01 = 9.92.
    EXPECT_NEAR(mother->yawRate, 0.0003f * 0.99f, 1e-9f);
    EXPECT_NEAR(mother->lightColour.x, 10.0f + (2.0f - 10.0f) * 0.01f, 1e-4f);
    EXPECT_TRUE(Command(mother, 0));
    EXPECT_FLOAT_EQ(mother->yawRate, 0.0f) << "lights off stops the turn at once";
    EXPECT_FLOAT_EQ(mother->lightColour.x, 0.0f);
    // Preset 2 is checked on its targets only; light and turn were just set to 0 and have to grow
    // back toward them step by step.
    EXPECT_TRUE(Command(mother, 2));
    EXPECT_FLOAT_EQ(mother->targetLightColour.x, 2.0f);
    EXPECT_FLOAT_EQ(mother->targetLightColour.y, 0.0f);
    EXPECT_FLOAT_EQ(mother->targetYawRate, 0.0003f);
    // Killed: the death sequence is not called back by a preset.
    DamageInfo kill = HitOn(mother, u"weakpoint", 1e9f);
    mother->DeliverMessage(DamageInfo::kMessage, &kill);
    ASSERT_TRUE(mother->IsAction(&Mother::ActionDying));
    // The preset is still accepted with true; it just does not replace the dying action.
    EXPECT_TRUE(Command(mother, 2));
    EXPECT_TRUE(mother->IsAction(&Mother::ActionDying));
}

// Goes through three teams of the mothership and checks on each weapon part which team it gets,
// whether it is registered and whether it can be hurt.
TEST_F(UfoMother301Test, TeamThreeLeavesThePartsUnregisteredInTeamOneAndSparesAreNeverTargets) {
    Mother* mother = MakeMother(KitLists());
    ASSERT_NE(mother, nullptr);
    // The kit part is a plain part, so the marker is set by hand on the one in the big cannon's
    // place; the row for team 3 expects exactly this kind to be invulnerable.
    Part(mother, Mother::kKindBigCannon, 0)->bigCannonMarker = 1;
    // Switches on the big cannon, the cannons and the panels. An inactive part is invulnerable and
    // unregistered whatever its team, which would hide the differences checked here.
    for (int32_t command : {3, 8, 13}) Command(mother, command);
    struct Case {
        const char* name;
        TeamID team;
        TeamID partTeam;
        bool registered;
        bool bigInvulnerable;
    };
    // Team 2 is handed on to the parts. For team 3 and for no team the parts get team 1 instead
    // and stay unregistered, and only team 3 also shields the big cannon.
    const Case kCases[] = {{"team 2", 2, 2, true, false}, {"team 3", 3, 1, false, true}, {"no team", kNoTeam, 1, false, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mother->SetTeam(c.team, c.team != kNoTeam);
        // The parts take over the team during a step, not inside SetTeam, so one frame must pass
        // before they are looked at.
        Frames(1);
        for (int32_t kind = 0; kind < 3; ++kind) {
            const PartHandleList& list = mother->PartsOfKind(kind);
            for (int32_t i = 0; i < list.Count(); ++i) {
                UfoMother301_PartsBase* part = list.Live(i);
                EXPECT_EQ(part->GetTeam(), c.partTeam);
                // Panels 2 and 3 are the spares: even in team 2, where the other parts are
                // registered, they must not be.
                const bool registered = c.registered && !part->PartSpareFlag;
                EXPECT_EQ(part->HasFlag(GameObjectFlags::Registered), registered) << kind << "/" << i;
                EXPECT_EQ(part->HasFlag(GameObjectFlags::AlertsAllies), registered) << "the base's register flag";
                const bool invulnerable = kind == 0 && c.bigInvulnerable;
                EXPECT_EQ(part->HasFlag(GameObjectFlags::Invulnerable), invulnerable) << kind << "/" << i;
            }
        }
    }
    // An inactive part is invulnerable and unregistered.
    mother->SetTeam(2, true);
    Command(mother, 9);
    Frames(1);
    EXPECT_TRUE(Part(mother, Mother::kKindCannon, 0)->HasFlag(GameObjectFlags::Invulnerable));
    EXPECT_FALSE(Part(mother, Mother::kKindCannon, 0)->HasFlag(GameObjectFlags::Registered));
}

TEST_F(UfoMother301Test, APartHangsOnTheWaistByItsAttachMatrixAndALowDetailPartPosesOnTheLastStepOnly) {
    sampledata::MotherPartLists lists;
    // The first cannon is turned a quarter about X and set 10 up; the second is turned a quarter
    // about Y and set 5 to the side. Together they show the order of axes and the sign of the
    // turns.
    lists.cannons = TpoNode::Array({Entry(u"app:/part.tpo", {90.0f, 0.0f, 0.0f}, {0.0f, 10.0f, 0.0f}),
                                    Entry(u"app:/part.tpo", {0.0f, 90.0f}, {5.0f})});
    lists.hatchLow = TpoNode::Array({Entry(u"app:/lowpart.tpo")});
    Mother* mother = MakeMother(lists, 50.0f);
    ASSERT_NE(mother, nullptr);
    // Parts follow the node a step behind: hold the mothership still to compare.
    Command(mother, 0);
    Frames(1);
    KitPart* part = Part(mother, Mother::kKindCannon, 0);
    ASSERT_NE(part, nullptr);
    const tpk::mt::Matrix* waist = mother->NodeMatrix(mother->Model().Nodes().FindNodeIndex(u"waist"));
    ASSERT_NE(waist, nullptr);
    const Vector at = part->worldMatrix.GetRow(3);
    // The rows are copied out here because they describe this step only; the comparisons with the
    // node have to be done before the next Frames call.
    const Vector origin = waist->GetRow(3);
    const Vector waistY = waist->GetRow(1), waistZ = waist->GetRow(2);
    // The offset is measured along the node's own axes, so 10 in Y shows up as 10 times the node's
    // Y axis in the world.
    EXPECT_NEAR(at.x - origin.x, 10.0f * waistY.x, 1e-3f);
    EXPECT_NEAR(at.y - origin.y, 10.0f, 1e-3f) << "10 above the node";
    EXPECT_NEAR(at.z - origin.z, 10.0f * waistY.z, 1e-3f);
    const Vector partY = part->worldMatrix.GetRow(1);
    EXPECT_NEAR(partY.x, waistZ.x, 1e-5f) << "its Y axis on the node's Z";
    EXPECT_NEAR(partY.y, waistZ.y, 1e-5f);
    EXPECT_NEAR(partY.z, waistZ.z, 1e-5f);
    // The part keeps its own matrix and hands it to the scene object. If the two came apart, the
    // part would be drawn or hit somewhere other than where it is.
    EXPECT_EQ(part->GetWorld().GetRow(3).y, at.y) << "the scene matrix follows";
    // The second: turned a quarter about Y, its X axis on the node's -Z.
    KitPart* turned = Part(mother, Mother::kKindCannon, 1);
    // A quarter turn about Y takes the X row (1, 0, 0) to (0, 0, -1), which is the node's Z axis
    // reversed.
    const Vector turnedX = turned->worldMatrix.GetRow(0);
    EXPECT_NEAR(turnedX.x, -waistZ.x, 1e-5f);
    EXPECT_NEAR(turnedX.z, -waistZ.z, 1e-5f);
    // An offset along X leaves the height alone, so the part sits level with the node.
    EXPECT_NEAR(turned->worldMatrix.GetRow(3).y, origin.y, 1e-3f);
    // Moving with the mothership, the part keeps its drift once it falls.
    mother->velocity = {1.0f, 0.0f, 0.0f, 0.0f};
    // Two frames, since the part trails the node by one step and needs a move of the ship behind
    // it to have a speed. The tolerance allows for the ship's own speed changing from step to
    // step.
    Frames(2);
    EXPECT_NEAR(part->velocity.x, mother->velocity.x, 0.05f);
    // From here on the part no longer follows the node: its sideways speed stays as it was and
    // only the vertical speed changes, by 0.002 a step.
    part->falling = 1;
    const Vector drift = part->velocity;
    const float y0 = part->worldMatrix.GetRow(3).y;
    Frames(1);
    EXPECT_NEAR(part->velocity.x, drift.x, 1e-6f);
    EXPECT_NEAR(part->velocity.y, drift.y - 0.002f, 1e-6f);
    // The step moves the part by the speed it had before the pull was added. Moving by the new
    // speed would end 0.002 lower, well outside the tolerance.
    EXPECT_NEAR(part->worldMatrix.GetRow(3).y, y0 + drift.y, 1e-4f);

    // Three steps a frame: the low-detail hatch poses on the third only, the cannon on each.
    KitPart* low = Part(mother, Mother::kKindLowHatch, 0);
    ASSERT_NE(low, nullptr);
    // Only the differences count, as both counters have been running since the parts were made.
    const int32_t lowBefore = low->poseRefreshes, fullBefore = part->poseRefreshes;
    // stepsLeft counts down to 0 on the last step of a frame. The low part's counter therefore
    // stays put after 2 and 1 and rises by one at 0.
    for (int32_t left : {2, 1, 0}) {
        xgs::game::UpdateContext context;
        context.stepsLeft = left;
        low->PreUpdate(context);
        low->Update(context);
        part->Update(context);
        EXPECT_EQ(low->poseRefreshes - lowBefore, left == 0 ? 1 : 0) << left;
    }
    EXPECT_EQ(part->poseRefreshes - fullBefore, 3);
}

TEST_F(UfoMother301Test, TheMothersDeathFlashesEveryPartOnceAndFadesItToBlack) {
    Mother* mother = MakeMother(KitLists());
    ASSERT_NE(mother, nullptr);
    KitPart* part = Part(mother, Mother::kKindPanel, 0);
    Frames(1);
    // While the mothership lives, a part's light stands at 2; the flash to 100 is measured against
    // that.
    EXPECT_NEAR(part->lightColour.x, 2.0f, 1e-5f);
    // Only the durability is set, with no hit: the parts notice the death by themselves in their
    // next step.
    mother->durability = 0.0f;
    Frames(1);
    // This mark is what keeps the flash to one time; without it the light would jump back to 100
    // in each step.
    EXPECT_EQ(part->motherDeathSeen, 1);
    // Flashed to 100 in PreUpdate, then one blend of 0.02 toward black.
    EXPECT_NEAR(part->lightColour.x, 100.0f * 0.98f, 1e-3f);
    EXPECT_FLOAT_EQ(part->lightBlend, 0.02f);
    // A colour that cannot come from the flash: a second flash would give 98, a plain fade gives 5
    // * 0.98 = 4.9.
    part->lightColour = {5.0f, 5.0f, 5.0f, 1.0f};
    Frames(1);
    EXPECT_NEAR(part->lightColour.x, 5.0f * 0.98f, 1e-4f) << "once only";
}

TEST_F(UfoMother301Test, WhileTheBigCannonLivesNothingHurtsAfterwardsOnlyTheWeakPoint) {
    Mother* mother = MakeMother(KitLists());
    ASSERT_NE(mother, nullptr);
    mother->SetTeam(2, true);
    const float full = mother->durability;
    // The big cannon has not been switched on here: that it exists is enough to shield both the
    // hull and the weak point.
    for (const char16_t* body : {u"hull", u"weakpoint"}) {
        DamageInfo hit = HitOn(mother, body, 100.0f);
        mother->DeliverMessage(DamageInfo::kMessage, &hit);
        EXPECT_FLOAT_EQ(mother->durability, full);
    }
    Part(mother, Mother::kKindBigCannon, 0)->Remove();
    // The removed cannon must be gone before the next hits are judged, which takes a frame.
    Frames(1);
    // The hull stays closed to damage even now; the same 100 counts in full only on the weak
    // point.
    DamageInfo hull = HitOn(mother, u"hull", 100.0f);
    mother->DeliverMessage(DamageInfo::kMessage, &hull);
    EXPECT_FLOAT_EQ(mother->durability, full);
    DamageInfo core = HitOn(mother, u"weakpoint", 100.0f);
    mother->DeliverMessage(DamageInfo::kMessage, &core);
    EXPECT_FLOAT_EQ(mother->durability, full - 100.0f);
}

TEST_F(UfoMother301Test, ASecondWeakPointHitWithin64StepsStartsNoBurstButDarkensTheSmoke) {
    Mother* mother = MakeMother();  // no big cannon: the weak point is open
    ASSERT_NE(mother, nullptr);
    mother->SetTeam(2, true);
    DamageInfo hit = HitOn(mother, u"weakpoint", 5000.0f);
    mother->DeliverMessage(DamageInfo::kMessage, &hit);
    EXPECT_EQ(mother->weakpointHits, 1);
    // The countdown of 64 covers the eight bursts at 8 steps each and blocks a new start while it
    // runs.
    EXPECT_EQ(mother->weakpointCountdown, 64);
    EXPECT_FLOAT_EQ(mother->lightColour.x, 10.0f);
    const float ratio = mother->durability / mother->maxDurability;
    // A reference to the emitter's live parameters, so the check after the second hit reads the
    // new colours without fetching them again.
    const auto& smoke = mother->Emitters()[0].render->GetCore().Param();
    // The smoke follows the share of durability left. At full strength the colour is 2 and the
    // opacity 0.35; at half they are 1 and 0.675, so the smoke gets darker and thicker as the ship
    // weakens.
    EXPECT_NEAR(smoke.m_color_start_a.x, 2.0f * ratio, 1e-5f);
    EXPECT_NEAR(smoke.m_color_start_a.w, 1.0f - 0.65f * ratio, 1e-5f);
    Frames(10);
    // Cleared by hand so that the second hit has to set it again, which shows that the mark does
    // not depend on a burst being started.
    mother->damagedWhileOpen = 0;
    DamageInfo again = HitOn(mother, u"weakpoint", 5000.0f);
    mother->DeliverMessage(DamageInfo::kMessage, &again);
    EXPECT_EQ(mother->weakpointHits, 1) << "no second burst";
    // 64 less the 10 steps taken. A restart would have put it back to 64.
    EXPECT_EQ(mother->weakpointCountdown, 54);
    EXPECT_EQ(mother->damagedWhileOpen, 1);
    const float darker = mother->durability / mother->maxDurability;
    EXPECT_NEAR(smoke.m_color_start_a.x, 2.0f * darker, 1e-5f);
    // Eight bursts in all, one every 8 steps.
    Frames(60);
    EXPECT_EQ(mother->fireBursts, 8);
    EXPECT_EQ(mother->weakpointCountdown, 0);
}

TEST_F(UfoMother301Test, TheHullOpensAroundTheActiveBigCannonAndClosesWhenItIsWithdrawn) {
    Mother* mother = MakeMother(KitLists());
    ASSERT_NE(mother, nullptr);
    // The big cannon is there but not active, and that keeps the hull waiting.
    Frames(5);
    EXPECT_TRUE(mother->IsHull(&Mother::HullWait));
    Command(mother, 3);
    Frames(1);
    EXPECT_TRUE(mother->IsHull(&Mother::HullOpening));
    ASSERT_TRUE(StepUntil([&] { return mother->IsHull(&Mother::HullOpen); }, 200));
    // The record of steps starts again with each hull state, so right after the change it is 0 or
    // 1.
    EXPECT_NEAR(static_cast<float>(mother->HullRecord().steps), 0.0f, 1.0f);
    for (const Mother::HatchEmitter& emitter : mother->Emitters()) EXPECT_EQ(emitter.emitting, 1);
    // 540 steps are nine seconds at 60 steps a second. The timer is loaded on opening and only
    // runs under the conditions the next test shows.
    EXPECT_EQ(mother->hideTimer, 540);
    // Longer than the 540 steps of the timer, so a running timer would have closed the hull by
    // now.
    Frames(600);
    EXPECT_TRUE(mother->IsHull(&Mother::HullOpen)) << "the big cannon keeps it open";
    Command(mother, 4);
    Frames(1);
    EXPECT_TRUE(mother->IsHull(&Mother::HullClose));
    for (const Mother::HatchEmitter& emitter : mother->Emitters()) EXPECT_EQ(emitter.emitting, 0);
    // Closing ends in the waiting state, from which the hull can open again.
    ASSERT_TRUE(StepUntil([&] { return mother->IsHull(&Mother::HullWait); }, 200));
}

TEST_F(UfoMother301Test, WithoutTheBigCannonTheWeakPointShowsStaysOutUntilHitThenHidesFor30Seconds) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    mother->SetTeam(2, true);
    // No big cannon counts as one that is gone: the hull shows the weak point.
    Frames(1);
    EXPECT_TRUE(mother->IsHull(&Mother::HullOpening));
    ASSERT_TRUE(StepUntil([&] { return mother->IsHull(&Mother::HullOpen); }, 200));
    // Far more than 540 steps, yet the timer still stands at its full value: only a hit on the
    // weak point starts it.
    Frames(2000);
    EXPECT_TRUE(mother->IsHull(&Mother::HullOpen)) << "no hit: open for ever";
    EXPECT_EQ(mother->hideTimer, 540);
    DamageInfo hit = HitOn(mother, u"weakpoint", 10.0f);
    mother->DeliverMessage(DamageInfo::kMessage, &hit);
    // One step short of the end: 540 - 539 leaves 1 and the hull is still open.
    Frames(539);
    EXPECT_TRUE(mother->IsHull(&Mother::HullOpen));
    EXPECT_EQ(mother->hideTimer, 1);
    Frames(2);
    EXPECT_TRUE(mother->IsHull(&Mother::HullHide));
    EXPECT_EQ(mother->eventsSent, 0) << "offline nothing goes out";
    // Thirty seconds at 60 steps each. The hull is still hidden after them and comes out within
    // the next two steps.
    Frames(30 * 60);
    EXPECT_TRUE(mother->IsHull(&Mother::HullHide));
    Frames(2);
    // Either state passes: the test fixes when the hiding ends, not how far the opening has got.
    EXPECT_TRUE(mother->IsHull(&Mother::HullOpening) || mother->IsHull(&Mother::HullOpen));
}

// Alive without a route target the ship's speed loses a hundredth a step
// before it follows the wanted speed; with one it follows undamped.
TEST_F(UfoMother301Test, WithoutARouteTargetItsSpeedDecaysAHundredthAStep) {
    struct Case {
        const char* name;
        uint8_t hasTarget;
        float decay;
    };
    // A decay of 1 means no loss, so one formula serves both cases.
    for (const Case& c : {Case{"no target", 0, Mother::kVelocityDecay}, Case{"a target", 1, 1.0f}}) {
        SCOPED_TRACE(c.name);
        // A new mothership for each case, since the speed and the target of the first would carry
        // over.
        Mother* mother = MakeMother({}, 400.0f);
        ASSERT_NE(mother, nullptr);
        Frames(1);
        // Wanted: half the route speed toward the target, along +z.
        mother->routeSpeed = 2.0f;
        // Straight ahead in z at the same height and x, so the wanted velocity has a z part alone:
        // half of 2, which is 1.
        mother->movementTarget = tpk::mt::Vec3Add(mother->GetPosition(), {0.0f, 0.0f, 100.0f, 0.0f});
        mother->hasTarget = c.hasTarget;
        mother->velocity = {1.0f, 0.0f, 0.0f, 0.0f};
        Frames(1);
        const float follow = Mother::kVelocityFollow;
        // The wanted x is 0, so after the decay the speed keeps the share 1 - follow of what is
        // left. In z the ship starts at 0 and gains follow * 1, with a target or without.
        EXPECT_NEAR(mother->velocity.x, c.decay * (1.0f - follow), 1e-6f);
        EXPECT_NEAR(mother->velocity.z, 1.0f * follow, 1e-6f);
        // Removed and stepped once, so the next case starts without the old ship in the scene.
        mother->Remove();
        Frames(1);
    }
}

// Follows one kill through the whole sequence of dying, falling, crashed and removed. The steps
// build on each other, so the order of the checks is the order of the actions.
TEST_F(UfoMother301Test, KilledItExplodesTenSecondsFallsUntilItTouchesTheFloorAndIsRemovedTwoSecondsLater) {
    AddFloor(0.0f);
    Mother* mother = MakeMother({}, 400.0f);
    ASSERT_NE(mother, nullptr);
    mother->SetTeam(2, true);
    mother->velocity = {0.5f, 0.0f, 0.0f, 0.0f};
    DamageInfo kill = HitOn(mother, u"weakpoint", 1e9f);
    mother->DeliverMessage(DamageInfo::kMessage, &kill);
    ASSERT_TRUE(mother->IsAction(&Mother::ActionDying));
    EXPECT_EQ(mother->ActionIndex(), 3);
    EXPECT_FLOAT_EQ(mother->lightColour.x, 100.0f);
    // The first blast belongs to the hit itself; the next one comes with the first step of the
    // dying action.
    EXPECT_EQ(mother->explosions, 1);
    Frames(1);
    EXPECT_NEAR(mother->velocity.x, 0.5f * 0.99f, 1e-6f) << "dead: the drift decays";
    EXPECT_EQ(mother->explosions, 2) << "a blast every 64 steps";
    // Ten seconds are 600 steps; the limit leaves some room but still fails if the ship never
    // starts to fall.
    ASSERT_TRUE(StepUntil([&] { return mother->IsAction(&Mother::ActionFalling); }, 700));
    EXPECT_NEAR(mother->ActionRecord().steps + 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(mother->falling, 1);
    // The phantom that feels for the floor is in the world only while the ship falls; it is put in
    // here and must be gone again after the crash.
    EXPECT_TRUE(mother->IsFallPhantomInWorld());
    const float vx = mother->velocity.x;
    const float vy = mother->velocity.y;
    Frames(1);
    EXPECT_FLOAT_EQ(mother->velocity.x, vx) << "falling: only the vertical speed changes";
    EXPECT_NEAR(mother->velocity.y, vy - 0.0003f, 1e-7f);
    // From 400 up the sphere of 300 reaches the floor after about 100 units of fall.
    ASSERT_TRUE(StepUntil([&] { return mother->IsAction(&Mother::ActionCrashed); }, 60 * 60));
    EXPECT_FALSE(mother->IsFallPhantomInWorld());
    // The ship stops with its centre about one radius, 300, above the floor at 0.
    EXPECT_LT(mother->GetPosition().y, 310.0f);
    EXPECT_GT(mother->GetPosition().y, 290.0f);
    // Taken before the removal starts, so that the pointer can still be read once the ship has
    // left the scene.
    const xgs::game::SceneObjectHandle held = mother->LockSelf();
    // Two seconds are 120 steps: still there after them, going within the next two.
    Frames(120);
    EXPECT_FALSE(mother->IsRemoving());
    Frames(2);
    EXPECT_TRUE(mother->IsRemoving());
    EXPECT_EQ(mother->removedByCrash, 1);
}

TEST_F(UfoMother301Test, WithNothingBelowTheFallEndsAfterSixtySeconds) {
    Mother* mother = MakeMother(KitLists(), 5000.0f);
    ASSERT_NE(mother, nullptr);
    mother->SetTeam(2, true);
    // A weak pointer, so the test itself does not keep the part alive and can see it disappear.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> part = mother->AllParts().Weak(0);
    ASSERT_TRUE(part.Lock());
    // Goes straight to the fall and leaves out the ten seconds of blasts, so the 60 seconds are
    // counted from here.
    mother->ChangeAction(&Mother::ActionFalling);
    mother->durability = 0.0f;
    // 60 seconds at 60 steps. The ship has fallen about 0.5 * 0.0003 * 3600 * 3600 = 1944 units by
    // then, so from 5000 it is still high up and only the time can end the fall.
    Frames(3600);
    EXPECT_TRUE(mother->IsAction(&Mother::ActionFalling));
    Frames(2);
    EXPECT_TRUE(mother->IsAction(&Mother::ActionCrashed));
    const xgs::game::SceneObjectHandle held = mother->LockSelf();
    Frames(122);
    EXPECT_TRUE(mother->IsRemoving());
    // The handle above still holds the mothership, yet the part is let go: holding the ship does
    // not hold its parts.
    Frames(2);
    EXPECT_FALSE(part.Lock()) << "its parts go with it";
}

// ---- Online ----

class UfoMother301OnlineTest : public UfoMother301Test {
protected:
    // The flag is set after the base SetUp and before a test makes its mothership, so the ship is
    // online from the start.
    void SetUp() override {
        UfoMother301Test::SetUp();
        m_data.online = true;
    }
    // Builds an event as the ships read it: the code as one byte, then the vectors as half floats,
    // then the remaining integers as bytes. {2, 1} with two vectors becomes 2, first vector,
    // second vector, 1. The list must hold at least the code.
    static tpk::SerialStream Event(std::initializer_list<int32_t> ints, const Vector* vectors = nullptr, int32_t count = 0) {
        tpk::SerialStream stream;
        auto it = ints.begin();
        stream.WriteInt8(static_cast<int8_t>(*it++));
        for (int32_t i = 0; i < count; ++i) stream.WriteVector3Half(vectors[i]);
        for (; it != ints.end(); ++it) stream.WriteInt8(static_cast<int8_t>(*it));
        return tpk::SerialStream(stream);  // the copy reads from the start
    }
};

TEST_F(UfoMother301OnlineTest, TheRecordCarriesPositionEverySixtiethYawEveryTenthAndTheActionAlways) {
    Mother* mother = MakeMother(KitLists());
    ASSERT_NE(mother, nullptr);
    // Panel 0 stands still and panel 1 turns, so the angle in the record has to come from a search
    // and not simply from the first panel.
    Part(mother, Mother::kKindPanel, 1)->rotating = true;
    Part(mother, Mother::kKindPanel, 1)->angle = 0.75f;
    struct Case {
        int32_t counter;  // after the call's increment
        int32_t flags;
    };
    // The flags add up from 1 for the position, 2 for the yaw and 4 for the action. 60 divides by
    // both 60 and 10 and gives 7, 50 only by 10 and gives 6, 61 by neither and gives 4.
    for (const Case& c : {Case{60, 7}, Case{120, 7}, Case{10, 6}, Case{50, 6}, Case{7, 4}, Case{61, 4}}) {
        SCOPED_TRACE(c.counter);
        // Serialize counts up before it decides, so the counter is set one lower than the value
        // under test.
        mother->online.serialCounter = c.counter - 1;
        tpk::SerialStream written;
        ASSERT_TRUE(mother->Serialize(written));
        tpk::SerialStream stream(written);
        EXPECT_EQ(stream.ReadInt(), c.flags);
        if (c.flags & 1) {
            // The position has to be read even though its value is not compared, or the fields
            // after it would be read from the wrong place.
            Vector at;
            ASSERT_TRUE(stream.ReadVector3(at));
        }
        if (c.flags & 2) {
            EXPECT_FLOAT_EQ(stream.ReadFloat(), mother->yaw);
            EXPECT_EQ(stream.ReadInt(), 1);
            EXPECT_FLOAT_EQ(stream.ReadFloat(), 0.75f) << "the first rotating panel's angle";
        }
        EXPECT_EQ(stream.ReadInt(), 2) << "cruise";
        // Shows that the reads above match the fields written and did not run past the end.
        EXPECT_FALSE(stream.IsFailed());
    }
    // Dead: flags 4 only, whatever the counter.
    mother->durability = 0.0f;
    // The next call counts to 60, which would carry all three parts on a living ship.
    mother->online.serialCounter = 59;
    tpk::SerialStream deadWritten;
    ASSERT_TRUE(mother->Serialize(deadWritten));
    tpk::SerialStream dead(deadWritten);
    EXPECT_EQ(dead.ReadInt(), 4);
    // A copy writes nothing but still counts.
    mother->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    tpk::SerialStream copy;
    EXPECT_FALSE(mother->Serialize(copy));
    EXPECT_EQ(copy.Size(), 0u);
    // From 59, the dead record made it 60 and the empty call of the copy 61.
    EXPECT_EQ(mother->online.serialCounter, 61);
}

TEST_F(UfoMother301OnlineTest, ACopyFollowsTheActionIndexButNeverStepsBackInTheDeath) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    mother->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    // The smallest record there is: flags 4 for the action alone, then the action's index in one
    // byte.
    auto receive = [&](int32_t index) {
        tpk::SerialStream written;
        written.WriteInt8(4);
        written.WriteInt8(static_cast<int8_t>(index));
        tpk::SerialStream stream(written);
        mother->Deserialize(stream);
    };
    receive(1);
    EXPECT_TRUE(mother->IsAction(&Mother::ActionFlash));
    receive(4);
    EXPECT_TRUE(mother->IsAction(&Mother::ActionFalling));
    // An action that arrives by record starts up like one the ship chose itself, so the copy
    // really falls.
    EXPECT_EQ(mother->falling, 1);
    receive(3);
    EXPECT_TRUE(mother->IsAction(&Mother::ActionFalling)) << "no step back to dying";
    receive(2);
    EXPECT_TRUE(mother->IsAction(&Mother::ActionFalling));
    testsupport::TraceCapture trace;
    // 5 is the last action, so 6 is refused with a trace and the action stays.
    receive(6);
    EXPECT_TRUE(mother->IsAction(&Mother::ActionFalling));
    EXPECT_TRUE(trace.Contains("out of range"));
    // Written as one byte with all bits set; it must not be taken for an action either.
    receive(255);
    EXPECT_TRUE(mother->IsAction(&Mother::ActionFalling));
    // Forward in the death is allowed: from falling, 4, to crashed, 5.
    receive(5);
    EXPECT_TRUE(mother->IsAction(&Mother::ActionCrashed));
    // A cut-short record changes nothing.
    tpk::SerialStream cutWritten;
    // The flags promise a position that does not follow, so the read fails and the action must
    // stay as it is.
    cutWritten.WriteInt8(1);
    tpk::SerialStream cut(cutWritten);
    mother->Deserialize(cut);
    EXPECT_TRUE(mother->IsAction(&Mother::ActionCrashed));
}

TEST_F(UfoMother301OnlineTest, ReceivedCountersCompareAsWrappingSequenceNumbers) {
    struct Case {
        uint8_t own, received;
        bool notOlder;
    };
    // The distance received - own is taken as one byte and counts as not older below 128. From 200
    // to 71 it is 71 - 200 + 256 = 127, just inside; from 0 to 128 it is 128, just outside.
    for (const Case& c : {Case{255, 0, true}, Case{5, 3, false}, Case{5, 5, true}, Case{0, 127, true}, Case{0, 128, false},
                          Case{200, 71, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.own) << " vs " << int(c.received));
        // The received number comes first in the call, while the cases list the own number first.
        EXPECT_EQ(Mother::IsNotOlder(c.received, c.own), c.notOlder);
    }
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    mother->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    // The hull is put in the open state by hand, since the mark tested below belongs to an open
    // hull.
    mother->ChangeHull(&Mother::HullOpen);
    const Vector at{0.0f, -20.0f, 0.0f, 1.0f};
    for (const Case& c : {Case{5, 3, false}, Case{255, 0, true}}) {
        mother->openingCounter = c.own;
        mother->damagedWhileOpen = 0;
        // A running countdown would block the flash, so it is cleared before each case to let the
        // event start one.
        mother->weakpointCountdown = 0;
        const int32_t hits = mother->weakpointHits;
        // Event 5 reports a weak point hit: the place of the hit, then the sender's opening
        // counter. An older counter means a hit on an earlier opening, which must not mark this
        // one.
        tpk::SerialStream stream = Event({5, static_cast<int8_t>(c.received)}, &at, 1);
        mother->ReceiveEvent(stream);
        EXPECT_EQ(mother->weakpointHits, hits + 1) << "the flash and sound play either way";
        EXPECT_EQ(mother->damagedWhileOpen, c.notOlder ? 1 : 0);
    }
    // While the countdown runs: no flash, but the hull is still marked.
    mother->damagedWhileOpen = 0;
    const int32_t hits = mother->weakpointHits;
    // The last case left the countdown running and the own counter at 255. The received 0 is one
    // further on, so the mark is set although the flash is blocked.
    tpk::SerialStream again = Event({5, 0}, &at, 1);
    mother->ReceiveEvent(again);
    EXPECT_EQ(mother->weakpointHits, hits);
    EXPECT_EQ(mother->damagedWhileOpen, 1);
}

TEST_F(UfoMother301OnlineTest, ACopyHidesOnlyOnEventFourAndTheDriverIgnoresEchoes) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    mother->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    mother->ChangeHull(&Mother::HullOpen);
    mother->damagedWhileOpen = 1;
    // The mark is set, so the timer runs its 540 steps down to 0, but on a copy nothing follows
    // from that.
    Frames(600);
    EXPECT_TRUE(mother->IsHull(&Mother::HullOpen)) << "a copy never hides on its own";
    EXPECT_EQ(mother->hideTimer, 0);
    tpk::SerialStream hide = Event({4});
    mother->ReceiveEvent(hide);
    EXPECT_TRUE(mother->IsHull(&Mother::HullHide));
    // Events 2 and 3 on the copy.
    const Vector move[2] = {{10.0f, 20.0f, 30.0f, 1.0f}, {100.0f, 0.0f, -50.0f, 1.0f}};
    // Event 2 carries the sender's own position first, then the target, and last whether there is
    // one.
    tpk::SerialStream target = Event({2, 1}, move, 2);
    mother->ReceiveEvent(target);
    // The vectors travel as half floats, hence the wide tolerance.
    EXPECT_NEAR(mother->movementTarget.x, 100.0f, 0.1f);
    EXPECT_NEAR(mother->online.remotePosition.z, 30.0f, 0.1f);
    EXPECT_EQ(mother->hasTarget, 1);
    tpk::SerialStream count = Event({3, -3});
    mother->ReceiveEvent(count);
    // The counter is one byte without sign, so -3 arrives as 256 - 3 = 253.
    EXPECT_EQ(mother->openingCounter, 253);

    // The driving peer drops 2 and 4 that come back to it.
    Mother* driver = Make<Mother>(u"app:/kitmother.tpo", 500.0f, 0.0f, 0.0f);
    ASSERT_NE(driver, nullptr);
    driver->ChangeHull(&Mother::HullOpen);
    tpk::SerialStream echo = Event({4});
    driver->ReceiveEvent(echo);
    EXPECT_TRUE(driver->IsHull(&Mother::HullOpen));
    const Vector before = driver->movementTarget;
    tpk::SerialStream echoMove = Event({2, 1}, move, 2);
    driver->ReceiveEvent(echoMove);
    EXPECT_FLOAT_EQ(driver->movementTarget.x, before.x);
    // A dead mothership drops every event of its own.
    mother->durability = 0.0f;
    tpk::SerialStream late = Event({3, 9});
    mother->ReceiveEvent(late);
    EXPECT_EQ(mother->openingCounter, 253);
}

TEST_F(UfoMother301OnlineTest, TheDriverAnnouncesATargetOnceAndEveryOpeningAndACopyIsPulledTowardIt) {
    Mother* mother = MakeMother(KitLists());
    ASSERT_NE(mother, nullptr);
    // Drops what was sent while the mothership was being made, so that only the announcements
    // below are counted.
    m_events.codes.clear();
    mother->movementTarget = {0.0f, 0.0f, 100.0f, 1.0f};
    Frames(3);
    EXPECT_EQ(std::count(m_events.codes.begin(), m_events.codes.end(), 2), 1) << "an unchanged target is announced once";
    // The target's place stays the same, so the second event 2 can only come from the changed
    // flag.
    mother->hasTarget = 1;
    // Entering the open state on the driver raises the opening counter and sends it as event 3;
    // copies compare later hits with that number.
    mother->ChangeHull(&Mother::HullOpen);
    Frames(1);
    EXPECT_EQ(std::count(m_events.codes.begin(), m_events.codes.end(), 2), 2) << "has-target alone is announced";
    EXPECT_EQ(mother->openingCounter, 1);
    EXPECT_EQ(std::count(m_events.codes.begin(), m_events.codes.end(), 3), 1);
    // The parts of an online mothership draw alike everywhere: seeded from their placement.
    KitPart* hatch = Part(mother, Mother::kKindLowHatch, 1);
    KitPart* twin = Part(mother, Mother::kKindLowHatch, 0);
    EXPECT_NE(hatch->seed2, twin->seed2) << "different offsets, different seeds";
    // The offset of 10 makes a difference of 100 * 1234 = 123400 in the seed. The hatch with the
    // offset stands first, so the unsigned subtraction does not wrap.
    EXPECT_EQ(hatch->seed2 - twin->seed2, static_cast<uint64_t>(100 * 1234));

    // A copy: pulled 7 % toward the remote position, the yaw 2 % toward the remote yaw.
    mother->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    mother->velocity = {0.0f, 0.0f, 0.0f, 0.0f};
    mother->online.remotePosition = {100.0f, 0.0f, 0.0f, 1.0f};
    mother->online.remoteYaw = mother->yaw + 1.0f;
    const float x0 = mother->GetPosition().x;
    const float yaw0 = mother->yaw;
    const float rate = mother->yawRate;
    Frames(1);
    // The turn rate is eased toward its target before it is used, so the expected yaw has to start
    // from the new rate.
    const float rateNow = rate + (mother->targetYawRate - rate) * 0.01f;
    EXPECT_NEAR(mother->GetPosition().x, x0 + (100.0f - x0) * 0.07f + mother->velocity.x, 1e-2f);
    // The ship first turns by its own rate, which leaves a gap of 1 - rateNow to the remote yaw,
    // and then closes 2 % of that gap.
    EXPECT_NEAR(mother->yaw, yaw0 + rateNow + (1.0f - rateNow) * 0.02f, 1e-4f);
    EXPECT_FLOAT_EQ(mother->online.yawLag, 0.0f) << "behind in the turning direction";
    // Now the remote yaw lies behind the ship's own, against the turning direction, so the copy
    // has run ahead and must wait for it.
    mother->online.remoteYaw = mother->yaw - 1.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(mother->online.yawLag, 0.01f) << "ahead: the turn slows";
}

}  // namespace ufo_mother301_test
