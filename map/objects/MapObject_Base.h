#pragma once
// The base of every object a map places in the world that can be damaged and
// broken: it keeps a durability, decides from a damage record whether it
// takes damage and whether it breaks, hands breaking to OnDamaged (each kind
// of map object implements it) and breaks the objects the placement links
// to it. It also answers the small lookups all map objects share: keys of
// its own parameter document, the map-wide sound names, which hit part of a
// damage record touched one of its bodies.
//
// Made by MapMgr::CreateObjects from an InitParam while a map loads; owned by
// the scene system (the map manager keeps weak handles by placement index).
// Main thread. It holds its preload (when it has one) so that its destructor
// can withdraw it whatever the map did first; the placement records it
// points into belong to the loaded map, which forgets them (ForgetMap)
// before it lets its files go. Durability in the class record's units;
// positions in world units.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/data/Tpo.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "framework/scene/SceneObject.h"
#include "game/objects/ContactBreakable.h"
#include "game/objects/NetworkObject.h"
#include "map/loading/CollapseRequest.h"

struct DamageInfo;

namespace tpk {
class SerialStream;
}

namespace map {

class MapMgr;
class Preload_Base;
class RigidBody;

// Flag bits of a damage record that map objects read.
enum MapObjectDamageFlag : uint16_t {
    kDamageReduceAnyKind = 0x1,    // the amount lowers every kind's durability
    kDamageBreakSoftKinds = 0x2,   // breaks kinds 2, 4, 5 and 6 at once
    kDamageBreak = 0x4,            // breaks at once
    kDamageBreakSilently = 0x8,    // breaks at once; the collapse makes no debris
    kDamageCoarsestDebris = 0x10,  // the collapse uses its coarsest detail
    kDamageForced = 0x40,          // a remote attacker's damage is applied anyway
};

class MapObject_Base : public xgs::game::SceneObject,
                       public MapObjectBreakable,
                       public ContactBreakable,
                       public net::NetworkObject {
public:
    static constexpr uint32_t kDamageMessage = 0x80000000u;
    // Sent by a web to what it is spun on: stop taking damage.
    static constexpr uint32_t kStopDamageMessage = 0x20002u;
    // The sound name that means none.
    static constexpr const char16_t* kNoSound = u"なし";

    struct InitParam : xgs::game::SceneObject::InitParamBase {
        MapMgr* owner = nullptr;
        // The class's parameter document (the base record's `params` is the
        // scene system's blob pointer).
        tpk::TpoDocument document;
        const uint8_t* placement = nullptr;
        const uint8_t* classRecord = nullptr;  // may be null
        const uint8_t* mapoRecord = nullptr;
        int32_t index = -1;
        // When set, owner, params and the three records come from it.
        tpk::ut::SmartPtr<Preload_Base> preload;
    };

    explicit MapObject_Base(InitParam& param);
    ~MapObject_Base() override;

    bool OnMessage(uint32_t code, void* message) override;
    // The after-message hook: the message goes on to the network side.
    void OnPostMessage(uint32_t code, void* message) override;

    virtual bool IsDamageable(const DamageInfo& damage) const;
    virtual void ApplyDamage(DamageInfo& damage);
    // The break operation; the base does nothing.
    virtual void OnDamaged(DamageInfo& damage) { (void)damage; }
    void BreakByIndex(uint32_t index, const DamageInfo& damage) override;
    virtual bool IsHitOutsideCore(const DamageInfo& damage) const {
        (void)damage;
        return false;
    }
    virtual bool RefusesDamage(const DamageInfo& damage) const;
    virtual int32_t GetCoreHitIndex(const DamageInfo& damage) const {
        (void)damage;
        return -1;
    }
    // The class record's kind (0 without one).
    virtual int32_t Kind() const;
    // The bodies the object is hit through; null when it has none.
    virtual const RigidBody* GetRigidBody() const { return nullptr; }

    // Whether this record breaks the object (asked from contact callbacks).
    bool IsBrokenByDamage(const DamageInfo& damage) const override;
    bool WouldBreak(const DamageInfo& damage) const;
    bool IsLocalDamage(const DamageInfo& damage) const;
    // Index of the last hit part whose body is one of the rigid body's; -1.
    static int32_t FindHitPart(const DamageInfo& damage, const RigidBody& body);
    const char16_t* GetCrashEffectType() const;
    float GetQuakeScale() const;
    // Plays the sound preset of that name (or of its alias in the map's
    // "Sound" parameters) at the position; false when there is none.
    bool PlaySoundAt(const tpk::mt::Vector& position, const char16_t* name) const;
    // Null when the name means no sound.
    const char16_t* ResolveSoundName(const char16_t* name) const;
    // The name with "_lod", "_lod2", "_lod3", "_hk" or "_gr" for 1 to 5.
    static std::u16string MakeSuffixedName(const std::u16string& name, int32_t suffix);
    // Kinds 2, 4, 5 and 6 lose durability to every damage.
    static bool IsSoftKind(int32_t kind) { return kind == 2 || (kind >= 4 && kind <= 6); }

    // The network part: dead once broken while breakable; no state travels.
    bool IsDead() const { return maxDurability > 0.0f && durability <= 0.0f; }
    // Dead or gone with its map, for readers on other threads (the cable
    // blocks drawn on the render thread); the durability itself is the main
    // thread's.
    bool IsGoneForDrawing() const { return m_goneForDrawing.load(std::memory_order_acquire); }
    bool Serialize(tpk::SerialStream& stream) const {
        (void)stream;
        return false;
    }
    void Deserialize(tpk::SerialStream& stream) { (void)stream; }

    // The map unloads: the records and the preload go, so the object stops
    // taking damage and leaves the scene.
    virtual void ForgetMap();

    int32_t PlacementIndex() const { return m_index; }
    const tpk::ut::SmartPtr<Preload_Base>& GetPreload() const { return m_preload; }

    float maxDurability = -1.0f;
    float durability = -1.0f;
    MapMgr* owner = nullptr;
    tpk::TpoDocument params;
    const uint8_t* mapoRecord = nullptr;
    const uint8_t* placement = nullptr;
    const uint8_t* classRecord = nullptr;
    bool crashHolder = false;

protected:
    // A break's collapse: when the object's first crash part names its
    // piece collision, asks the map manager for that part's collapse with a
    // fixed remainder, which takes this object along once handled. The
    // bodies around `body` wake either way. `preload` gives the position and
    // whether the object was long out of sight; `variationKey` goes to the
    // part's entry. Kinds 1 and 11 let the part fall in waves (fall mode 0).
    void RequestFirstPartCollapse(const DamageInfo& damage, const Preload_Base& preload, const RigidBody& body,
                                  float variationKey);

    // The preload's bodies lose their owner, the preload leaves the scene
    // and the object lets it go. The subclasses call it from their
    // destructors (where GetRigidBody is still theirs).
    void ReleasePreload();

private:
    bool Reduces(const DamageInfo& damage) const;

    tpk::ut::SmartPtr<Preload_Base> m_preload;
    std::atomic<bool> m_goneForDrawing{false};
    int32_t m_index = -1;
};

}  // namespace map
