#pragma once
// The items dying enemies leave on the ground: weapon boxes, armour, small
// and big heals. A per-kill drop credit turns into items with a generator of
// its own, so every peer makes the same items from one 16-bit seed; each
// item is a physics body that falls and rolls, is kept inside the move
// area, vanishes below the world, and is picked up by soldiers under a
// player's control: heals at once, boxes counted per local player and at
// the end of a mission resolved into the list of acquired items.
//
// One per process (made and deleted in the application's start-up and
// shutdown orders). It registers itself as the objects' drop sink and as a
// scene callback: scene begin builds the item shapes and reseeds, scene end
// drops shapes and items, and once a frame (before the scene's steps, only
// while the scene has a physics world) taken items go and the rest follow
// their bodies. Main thread only, no locks. The manager owns its items; each
// item owns one reference to its body (the world holds another) and its
// occlusion object. World units.
#include <cstdint>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "framework/scene/System.h"
#include "game/objects/GameObjectBase.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ResourceArchive.h"
#include "platform/physics/Body.h"

namespace xgl::gs {
class Context;
}

enum DropItemKind : int32_t { kDropWeapon = 0, kDropArmour = 1, kDropSmallHeal = 2, kDropBigHeal = 3, kDropKindCount = 4 };

class DropItemManager;

// The occlusion object of one item: by default an object of the occlusion
// system (while one exists) in the scene's cell, on the opaque and
// translucent draw lists, whose box is the item's; it calls
// DropItemManager::Unit::Render for each pass of each view that sees it.
// Moved by the manager once a frame.
class DropItemOcclusion {
public:
    virtual ~DropItemOcclusion() = default;
    virtual void SetMatrix(const tpk::mt::Matrix& world) = 0;
};

class DropItemManager : public tpk::ut::Singleton<DropItemManager>, public xgs::game::System::Callback, public DropSink {
public:
    static constexpr const char* kJournalName = "DropItemManager";
    static constexpr const char16_t* kArchivePath = u"app:/object/ItemModel.mrab";
    static constexpr const char16_t* kPickupSound = u"アイテム取得";
    static constexpr float kCreditStep = 0.947f;  // credit one item costs
    static constexpr int32_t kLocalLimit = 128;   // items on the ground for local drops
    // The list never grows past this, whatever a peer's drop event says.
    static constexpr int32_t kListLimit = 256;
    // Added credit beyond this is refused: a kill gives a few units, and far
    // beyond float precision the credit would no longer fall by a step.
    static constexpr float kMaxAddedCredit = 10000.0f;
    static constexpr int32_t kAcquiredLimit = 1024;
    static constexpr float kVanishHeight = -1000.0f;
    static constexpr uint32_t kFilterInfo = 26;
    static constexpr uint32_t kOcclusionMask = 0x30000000u;
    static constexpr int32_t kWeights[kDropKindCount] = {5, 18, 12, 3};
    static constexpr int32_t kWeightSum = 38;
    static constexpr float kHalfExtents[kDropKindCount][3] = {
        {1.0f, 0.5f, 0.7f}, {1.0f, 0.5f, 0.7f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.7f}};
    static constexpr const char16_t* kModelNames[kDropKindCount] = {u"Weapon.mdb", u"Armor.mdb", u"Healingsmall.mdb",
                                                                   u"Healingbig.mdb"};
    // Heal of the picker's maximum, and of its followers' with a squad heal.
    static constexpr float kHeal[kDropKindCount] = {0.0f, 0.0f, 0.15f, 0.30f};
    static constexpr float kSquadHeal[kDropKindCount] = {0.0f, 0.0f, 0.105f, 0.21f};
    // Sub-kinds of the online drop event (game event kind 8).
    enum EventKind : int32_t { kEventDrop = 0, kEventPickupRequest = 1, kEventPickupResult = 2 };
    static constexpr int32_t kEventCode = 8;

    // One item on the ground.
    class Unit {
    public:
        Unit(DropItemManager& owner, int32_t kind, const tpk::mt::Matrix& pose, int32_t serial);
        ~Unit();
        Unit(const Unit&) = delete;
        Unit& operator=(const Unit&) = delete;

        // Render thread: the kind's shared model posed at the item, drawn
        // for phases 0 to 3 (forward: the view draws without the deferred
        // path).
        void Render(xgl::gs::Context& context, int32_t phase, bool forward = false);
        DropItemOcclusion* GetOcclusion() const { return m_occlusion.Get(); }

        tpk::mt::Matrix world;
        pal::physics::Ref<pal::physics::RigidBody> body;
        int32_t kind;
        bool taken = false;
        int32_t serial;

    private:
        friend class DropItemManager;
        DropItemManager& m_owner;
        tpk::ut::SmartPtr<DropItemOcclusion> m_occlusion;
    };
    using UnitHandle = tpk::ut::SmartPtr<Unit>;
    using OcclusionFactory = tpk::ut::SmartPtr<DropItemOcclusion> (*)(Unit& unit, const tpk::mt::Matrix& world);

    struct AcquiredItem {
        int32_t kind;   // 1 a weapon, 0 armour
        int32_t value;  // the weapon table's row; 0 for armour
    };

    DropItemManager();
    ~DropItemManager() override;

    // The sink of dying objects: credit at the position, scattered on a
    // circle of the radius. Credit that is not finite or beyond
    // kMaxAddedCredit is refused with a trace line.
    void DropItems(const tpk::mt::Vector& position, float radius, float credit) override;
    // Adds the credit and makes one item per kCreditStep while the list
    // holds fewer than `limit`; the number made.
    int32_t SpawnItems(const tpk::mt::Vector& position, float radius, float addedCredit, uint16_t seed, int32_t limit);
    // A soldier under a player's control takes the items strictly inside
    // the sphere.
    void CheckPickup(GameObjectBase* soldier, const tpk::mt::Vector& position, float radius, bool squadHeal);
    void ApplyPickup(GameObjectBase* soldier, int32_t kind, bool squadHeal);
    // Marks the item of a serial taken; false when there is none.
    bool MarkTaken(int32_t serial);
    // The item of a serial while it lies untaken on the ground, else null.
    Unit* FindLiveItem(int32_t serial) const;

    void Update();
    void BeginScene();
    void EndScene();

    // End of a mission: the counted boxes become the acquired list.
    void ResolveResult();
    void ClearResult();
    std::vector<AcquiredItem> GetAcquiredItems() const { return m_acquired; }

    // A received drop event (always consumed; without a physics world it
    // has no effect).
    void ReceiveEvent(int32_t sender, tpk::SerialStream& stream);
    bool IsItemAuthority() const;

    const std::vector<UnitHandle>& GetDrops() const { return m_drops; }
    bool HasModels() const { return m_modelsReady; }

    // Null restores the default (the occlusion system's object).
    static void SetOcclusionFactory(OcclusionFactory factory);
    // The box of an item of a kind placed by `world`: its axes scaled to
    // the kind's half extents.
    static tpk::mt::Matrix OcclusionBox(int32_t kind, const tpk::mt::Matrix& world);

    // Scene callbacks.
    void OnSceneBegin() override { BeginScene(); }
    void OnSceneEnd() override { EndScene(); }
    void OnObjectsRemoved() override { Update(); }

    float credit = 0.0f;
    uint64_t generator = 1977;
    int32_t nextSerial = 0;
    int32_t acquiredCount = 0;
    int32_t weaponBoxes[2] = {0, 0};
    int32_t armourBoxes[2] = {0, 0};

private:
    struct ItemModel {
        tpm::ModelInstance instance;
        tpm::ModelGpuData data;
        pal::physics::Ref<pal::physics::Shape> shape;
        pal::physics::RigidBodyInfo info;
        bool ready = false;
    };

    void Reseed();
    void RemoveItems();
    void RollWeapons(float lo, float hi, int32_t soldierClass, int32_t count, uint64_t& state);
    void SendPickup(int32_t serial, int32_t kind, GameObjectBase* soldier);
    void SendEvent(const tpk::SerialStream& stream);

    tpm::res::ResourceArchive m_archive;
    ItemModel m_models[kDropKindCount];
    std::vector<UnitHandle> m_drops;
    std::vector<AcquiredItem> m_acquired;
    bool m_modelsReady = false;
    bool m_callbackRegistered = false;
};
