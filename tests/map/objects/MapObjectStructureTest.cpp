// A structure breaking part by part, across the joins of a map load: a hit
// on a wall that misses the core breaks that wall alone (one request with
// its piece, its bodies out, its item hidden at the next pass); a core
// break takes every visible part, silent and each with its own request,
// then the core with every piece still standing, and never repeats a part;
// the support numbering and the shared crash seed; the sound keys picked
// from the map's "Sound" parameters.
#include "map/objects/MapObject_Structure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/visibility/System.h"
#include "framework/app/GlobalRandom.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapParams.h"
#include "map/preload/MapPreloads.h"
#include "map/preload/Preload_Structure.h"
#include "platform/physics/Body.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/physics/MapCollisionWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace structure_object_test {

using datakit::TpoNode;
using map::MapObject_Structure;
using map::Preload_Structure;

constexpr float kStone[4] = {0.5f, 0.5f, 0.5f, 1.0f};

// The requests the map manager is handed, read back at its update.
struct CapturedRequest {
    std::vector<map::CrashPieceEntry> pieces;
    int32_t supportLevels = 0;
    int32_t seed = 0;
    bool fixedRemainder = false;
    bool removeRequester = false;
    std::u16string crashSound;
};

struct StructureCapture : map::CollapseFactory {
    std::vector<CapturedRequest> requests;
    void CreateFixedRemainder(const map::CollapseRequest&) override {}
    void CreateCollapse(const map::CollapseRequest& request) override {
        auto* param = dynamic_cast<map::MapObject_CrashModel::InitParam*>(request.param.Get());
        if (!param) return;
        requests.push_back({param->pieces, param->supportLevels, param->seed, param->fixedRemainder,
                            request.removeRequester, param->crashSound ? param->crashSound : u""});
    }
};

datakit::MapoPieceSpec PieceSpec(uint8_t kind, uint8_t flags, float x) {
    datakit::MapoPieceSpec part;
    part.kind = kind;
    part.flags = flags;
    part.model = u"block.mdb";
    part.hasPosition = true;
    part.position = {x, 1.0f, 0.0f};
    return part;
}

class StructureObjectTest : public maptest::MapObjectsRig {
protected:
    void SetUp() override {
        maptest::MapObjectsRig::SetUp();
        if (HasFatalFailure()) return;
        map::MapMgr::SetCollapseFactory(&m_capture);
    }
    void TearDown() override {
        map::MapMgr::SetCollapseFactory(nullptr);
        maptest::MapObjectsRig::TearDown();
    }
    // The structure: two kind-0 core parts, an effect part, two kind-2
    // walls with flags 1 (the first with a tint and the sound key
    // "wall_se"), and a kind-3 roof in the second list; class kind 0,
    // durability 10, crash sound "tower_down".
    void Load() {
        datakit::TpoWriter params;
        params.Add(u"CrashSoundType", TpoNode::String(u"tower_down"));
        datakit::MapbSpec placement;
        datakit::MapbClassSpec tower;
        tower.name = u"Tower.mosb";
        tower.durability = 10.0f;
        tower.radius = 50.0f;
        tower.params = params.Write(datakit::Endian::Little);
        placement.classes = {tower};
        datakit::MapbEntrySpec entry;
        entry.key[0] = 7;
        placement.entries = {entry};
        datakit::MapoObjectSpec object;
        object.radius = 50.0f;
        datakit::MapoPieceSpec wall = PieceSpec(2, 1, 4.0f);
        wall.hasTint = true;
        wall.tint = {0.9f, 0.8f, 0.7f, 1.0f};
        wall.sound = u"wall_se";
        object.pieces = {PieceSpec(0, 0, 0.0f), PieceSpec(1, 0, 0.0f), PieceSpec(0, 0, 2.0f), wall, PieceSpec(2, 1, -4.0f)};
        object.secondList = true;
        object.secondViewDistance = 50.0f;
        object.secondPieces = {PieceSpec(3, 0, 8.0f)};
        datakit::MapoSpec objects;
        objects.records.resize(1);
        objects.objects = {object};
        datakit::MarcSpec files;
        files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
        files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo(objects)));
        ASSERT_TRUE(WriteFile("Map/Test.mac", datakit::WriteMarc(files)));
        datakit::MdbSpec block = datakit::BoxModelSpec(0.5f, 0.5f, 0.5f, kStone);
        block.materials[0].templateName = u"map_lit";
        ASSERT_TRUE(
            WriteFile("Map/Test.rab", datakit::WriteModelArchive({{u"Block.mdb", u"Model", datakit::WriteMdb(block)}})));
        datakit::MarcSpec container;
        container.entries.push_back(datakit::MarcEntry(
            u"collision.hkt",
            datakit::WriteMapModelCollisionFile(
                {{u"block", {{u"", "", {datakit::CollisionBox(0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f)}, 13}}}})));
        ASSERT_TRUE(WriteFile("Map/Test.mad", datakit::WriteMarc(container)));
        datakit::TpoWriter sound;
        sound.Add(u"wall_se", TpoNode::Array({TpoNode::String(u"wall_break")}));
        datakit::TpoWriter file;
        file.Add(u"Sound", TpoNode::Data(sound.Write(datakit::Endian::Little)));
        ASSERT_TRUE(WriteFile("MAP/MAP_PARAMS.TPO", file.Write(datakit::Endian::Little)));
        m_manager = Manager();
        ASSERT_TRUE(m_manager->Load(tpk::fs::PathKey(u"app:/Map/Test.mac"), u"clear", true));
        ASSERT_TRUE(m_manager->LoadMapParams());
        m_handle = m_manager->objects[0].Lock();
        m_structure = dynamic_cast<MapObject_Structure*>(m_handle.Get());
        ASSERT_NE(m_structure, nullptr);
        m_preload = m_structure->StructurePreload();
        ASSERT_NE(m_preload, nullptr);
        ASSERT_EQ(m_preload->Parts().Count(), 4u);
        m_records = map::CrashRecords::Of(m_manager);
        m_pieces = Preload_Structure::PartRecords(m_records, m_structure->mapoRecord, false);
        ASSERT_EQ(m_pieces.size(), 6u);
    }
    map::StructurePart& Part(size_t i) { return m_preload->Parts()[i]; }
    // A hit part on each body given.
    static DamageInfo Hit(std::initializer_list<const map::StructurePart*> parts, uint16_t flags = 0) {
        DamageInfo damage;
        damage.flags = flags;
        damage.amount = 1.0f;
        for (const map::StructurePart* part : parts) {
            RefPair pair;
            pair.body.Set(part->body.Main());
            damage.parts.Append(pair);
        }
        return damage;
    }
    bool Deliver(DamageInfo& damage) { return m_structure->DeliverMessage(map::MapObject_Base::kDamageMessage, &damage); }
    bool Visible(size_t i) { return m_structure->IsPartVisible(Part(i)); }

    StructureCapture m_capture;
    map::MapMgr* m_manager = nullptr;
    tpk::ut::SmartPtr<xgs::game::SceneObject> m_handle;
    MapObject_Structure* m_structure = nullptr;
    Preload_Structure* m_preload = nullptr;
    map::CrashRecords m_records{nullptr, 0};
    std::vector<const uint8_t*> m_pieces;
};

TEST_F(StructureObjectTest, AHitOnAWallThatMissesTheCoreBreaksThatWallOnly) {
    Load();
    ASSERT_FALSE(HasFatalFailure());
    map::StructurePart& wall = Part(1);
    ASSERT_EQ(wall.pieceRecord, m_pieces[3]);
    pal::physics::RigidBody* body = wall.body.Main();
    DamageInfo damage = Hit({&wall});
    EXPECT_TRUE(m_structure->IsHitOutsideCore(damage));
    EXPECT_TRUE(Deliver(damage));
    EXPECT_EQ(damage.Result() & 1u, 1u);
    EXPECT_FLOAT_EQ(m_structure->durability, 10.0f);
    EXPECT_NE(m_structure->CrashSeed(), -1);
    // The bodies leave at once (at the next world step), the item at the
    // next once-per-frame pass.
    EXPECT_TRUE(Visible(1));
    EXPECT_TRUE(m_structure->GetRequestedFlags() & xgs::game::SceneObject::UpdateFlags::SafeUpdate);
    // A second hit before the bodies are out breaks nothing again.
    DamageInfo again = Hit({&wall});
    Deliver(again);
    m_manager->OnWorldStepBegin();
    EXPECT_EQ(body->GetWorld(), nullptr);
    m_structure->SafeUpdate();
    EXPECT_FALSE(Visible(1));
    EXPECT_FALSE(m_structure->GetRequestedFlags() & xgs::game::SceneObject::UpdateFlags::SafeUpdate);
    EXPECT_TRUE(Visible(2));
    EXPECT_NE(Part(2).body.Main()->GetWorld(), nullptr);
    m_manager->Update();
    ASSERT_EQ(m_capture.requests.size(), 1u);
    const CapturedRequest& request = m_capture.requests[0];
    ASSERT_EQ(request.pieces.size(), 1u);
    const map::CrashPieceEntry& piece = request.pieces[0];
    EXPECT_EQ(piece.record, m_pieces[3]);
    EXPECT_EQ(piece.enabled, 1);
    EXPECT_EQ(piece.mergeAll, 1);
    EXPECT_EQ(piece.fallMode, 2);
    EXPECT_EQ(piece.supportIndex, -1);
    EXPECT_NE(piece.tintIndex, 0xFFFF);
    EXPECT_EQ(request.supportLevels, 1);
    EXPECT_FALSE(request.fixedRemainder);
    EXPECT_FALSE(request.removeRequester);
    EXPECT_EQ(request.crashSound, u"wall_break");
    EXPECT_FALSE(m_handle->IsRemoving());
}

TEST_F(StructureObjectTest, ACoreBreakTakesEveryVisiblePartThenTheCoreWithWhatStands) {
    Load();
    ASSERT_FALSE(HasFatalFailure());
    // The south wall went down alone before.
    DamageInfo first = Hit({&Part(2)});
    Deliver(first);
    m_manager->OnWorldStepBegin();
    m_structure->SafeUpdate();
    m_manager->Update();
    ASSERT_EQ(m_capture.requests.size(), 1u);
    const int32_t seed = m_capture.requests[0].seed;
    // The break hits the core only: the north wall and the roof go with it.
    // The core is found by its first hit part, the breaking rules by the
    // last.
    DamageInfo probe = Hit({&Part(3), &Part(0), &Part(1), &Part(0)});
    EXPECT_EQ(m_structure->GetCoreHitIndex(probe), 1);
    EXPECT_EQ(map::MapObject_Base::FindHitPart(probe, Part(0).body), 3);
    DamageInfo damage = Hit({&Part(0)}, map::kDamageBreak);
    EXPECT_EQ(m_structure->GetCoreHitIndex(damage), 0);
    EXPECT_FALSE(m_structure->IsHitOutsideCore(damage));
    Deliver(damage);
    m_manager->Update();
    EXPECT_TRUE(m_handle->IsRemoving());
    ASSERT_EQ(m_capture.requests.size(), 4u);
    struct Case {
        const char* name;
        const uint8_t* piece;
    } const kCases[] = {{"north wall", m_pieces[3]}, {"roof", m_pieces[5]}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(kCases[i].name);
        const CapturedRequest& r = m_capture.requests[1 + i];
        ASSERT_EQ(r.pieces.size(), 1u);
        EXPECT_EQ(r.pieces[0].record, kCases[i].piece);
        EXPECT_TRUE(r.removeRequester);
        EXPECT_EQ(r.crashSound, u"") << "silent";
        EXPECT_EQ(r.seed, seed);
    }
    EXPECT_EQ(m_capture.requests[2].pieces[0].fallMode, 1);
    // The core: the kind-0 parts numbered 0 and 1, the effect part
    // disabled; the walls and the roof are down and not repeated.
    const CapturedRequest& core = m_capture.requests[3];
    EXPECT_TRUE(core.fixedRemainder);
    EXPECT_TRUE(core.removeRequester);
    EXPECT_EQ(core.crashSound, u"tower_down");
    EXPECT_EQ(core.seed, seed);
    ASSERT_EQ(core.pieces.size(), 3u);
    EXPECT_EQ(core.pieces[0].record, m_pieces[0]);
    EXPECT_EQ(core.pieces[0].supportIndex, 0);
    EXPECT_EQ(core.pieces[0].fallMode, -1);
    EXPECT_EQ(core.pieces[1].record, m_pieces[1]);
    EXPECT_EQ(core.pieces[1].enabled, 0);
    EXPECT_EQ(core.pieces[1].supportIndex, -1);
    EXPECT_EQ(core.pieces[2].supportIndex, 1);
    EXPECT_EQ(core.supportLevels, 2);
}

// A breaking record without hit parts (the console's break, a linked
// break) is no hit outside the core: the whole structure comes down.
TEST_F(StructureObjectTest, ACoreBreakWithoutPartHitsTakesEveryStandingPieceIntoTheCore) {
    Load();
    ASSERT_FALSE(HasFatalFailure());
    DamageInfo damage = Hit({}, map::kDamageBreak);
    Deliver(damage);
    EXPECT_EQ(m_structure->BrokenParts().size(), 3u);
    m_structure->SafeUpdate();
    for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(Visible(i)) << i;
    m_manager->Update();
    ASSERT_EQ(m_capture.requests.size(), 1u);
    const CapturedRequest& core = m_capture.requests[0];
    ASSERT_EQ(core.pieces.size(), 6u);
    // Two kind-0 supports, the walls, the roof: five model pieces.
    EXPECT_EQ(core.supportLevels, 5);
    EXPECT_EQ(core.pieces[3].fallMode, 2);
    EXPECT_EQ(core.pieces[5].fallMode, 1);
}

TEST_F(StructureObjectTest, PickSoundReadsTheSoundDocument) {
    // Before the file is written every document is empty.
    map::MapParams empty;
    EXPECT_EQ(empty.PickSound(u"wall_se"), nullptr);
    Load();
    ASSERT_FALSE(HasFatalFailure());
    const map::MapParams& params = *m_manager->Params();
    const uint64_t before = xgs::GlobalRandomSeed();
    EXPECT_EQ(params.PickSound(nullptr), nullptr);
    EXPECT_EQ(params.PickSound(u"no_such_key"), nullptr);
    EXPECT_EQ(xgs::GlobalRandomSeed(), before);
    ASSERT_NE(params.PickSound(u"wall_se"), nullptr);
    EXPECT_EQ(std::u16string(params.PickSound(u"wall_se")), u"wall_break");
    EXPECT_NE(xgs::GlobalRandomSeed(), before) << "an array draws";
}

}  // namespace structure_object_test
