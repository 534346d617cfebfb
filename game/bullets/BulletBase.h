#pragma once
// The base of every projectile: a scene object that owns one BulletControl
// (flight, sweeps, hits and damage) and is the network face through which the
// machine that controls the shooter tells the others where a bullet bounced,
// stuck or touched something. Shooters create the kinds by class name through
// the scene-object factories with a BulletBase::InitParam (the launch matrix
// is the record's world matrix: rows x, y, z axes, z along the flight, then
// the position).
//
// Main thread. The record belongs to its shooter, which keeps one as a
// template and changes the per-shot fields; the bullet belongs to the
// scene's lists. Speeds in the record in units per step, lifetimes in steps.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "framework/scene/SceneObject.h"
#include "game/bullets/BulletControl.h"

namespace tpk {
struct TpoValue;
class SerialStream;
}  // namespace tpk
namespace tpm {
class ModelInstance;
class ModelGpuData;
}  // namespace tpm
class GameObjectBase;

// The first value of every bullet event payload; kinds number their own
// events from 4. A received 3 is handled like Motion.
enum BulletNetEvent : int32_t { kBulletNetMotion = 0, kBulletNetSticky = 1, kBulletNetContact = 2 };

class BulletBase : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase, BulletControl::InitParam {
        tpm::ModelInstance* m_model = nullptr;      // the bullet's model, kept by the shooter
        tpm::ModelGpuData* m_model_gpu = nullptr;   // this bullet's own nodes of m_model, when its maker made them
        // Keeps m_model alive for bullets that outlive their shooter; may be
        // empty when the shooter outlives its bullets.
        tpk::ut::SmartPtr<tpm::ModelInstance> m_model_ref;
        // Keeps m_model_gpu alive: a kind that poses the model keeps this
        // reference for its life; the maker drops its own after creation.
        tpk::ut::SmartPtr<tpm::ModelGpuData> m_model_gpu_ref;
        uint32_t m_random_seed = 0;  // the top 16 bits of the shooter's random state
        int32_t m_shot_index = 0;    // bullets made from this record; the shooter adds 1 after each
        const tpk::TpoValue* m_animation_model = nullptr;  // the shooter's "animation_model"
        const char16_t* m_weapon_name = nullptr;
        const tpk::mt::Matrix* m_follow_matrix = nullptr;  // the muzzle, set only while the bullet is made
        uint8_t m_player_weapon = 0;  // set by the owner for players' weapons (false at creation)
    };

    // Runs first in every kind's constructor; with `setUp` the controller is
    // set up from the world matrix and the record's controller part.
    explicit BulletBase(InitParam& param, bool setUp = true);
    ~BulletBase() override;

    // The controller's state callback; `user` is the bullet.
    static void BulletControl_StateCallback(BulletControl* controller, int32_t code, const void* data, void* user);
    // Sends the bullet events of the controller's bounces, sticks and contacts.
    void OnBulletControlState(BulletControl* controller, int32_t code, const void* data);

    // The network side. The shooter is the controller's; a kind that never
    // sets its controller up answers its own.
    virtual tpk::ut::WeakPtr<xgs::game::SceneObject> GetOwner() const { return m_control.m_param.m_owner; }
    tpk::ut::WeakPtr<xgs::game::SceneObject> GetSelf() const { return tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf()); }
    // A payload of a bullet event addressed to this bullet. Kinds with events
    // of their own override it and hand the values 0 to 3 to this body.
    virtual void Network_OnReceive(tpk::SerialStream& stream);
    bool IsMyController(const BulletControl* controller) const { return controller == &m_control; }
    int32_t GetNetworkId() const { return m_network_id; }
    // Set by the network bullet manager: serial | slot << 24.
    void SetNetworkId(int32_t id) { m_network_id = id; }

    // The object of a weak handle as a game object, or null; the handle's
    // lock is released again, so use the pointer at once.
    static GameObjectBase* ToGameObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& handle);

    // The gate of a kind's own events: an online game, a registered bullet
    // and a shooter that is a game object this machine controls.
    bool SendsEvents() const;
    // Posts a kind's event payload under the link's lock when the gate
    // holds; false when nothing was posted.
    bool PostOwnEvent(const tpk::SerialStream& payload);

    BulletControl& Control() { return m_control; }
    const BulletControl& Control() const { return m_control; }

    int32_t m_network_id = -1;
    uint64_t m_random = 1977;
    uint8_t m_kind_flag = 0;  // the placed devices that take device orders set it
    BulletControl m_control;
    uint32_t m_net_received = 0;  // bit 0: a Sticky arrived, bit 2: a Contact arrived
    uint32_t m_net_events = 1;    // sent online: bit 0 sticky, bit 1 motion after a bounce, bit 2 contact

    // Set in a kind's constructor: the bullet stays in the world and its
    // weapon keeps it among its spawned objects.
    uint8_t persistent = 0;
    // Set when a guided bullet has done its work (ends its guided-shot entry).
    uint8_t finished = 0;
    // What the shooter's weapon set when it made the bullet in an online game.
    uint8_t networked = 0;
    uint8_t remote = 0;

    // Bounces that turn the flight by a cosine at or above this send nothing.
    static constexpr float kMotionTurnCosine = 0.95f;

private:
    bool SerializeMotion(tpk::SerialStream& stream) const;
};

// Releases what a bullet template holds before its holder goes: the model
// handles, the controller's owner and target handles, the borrowed custom
// block and hit sound. The record stays usable as an empty template (the
// holders' destructors call it; a second call does nothing).
void DestroyBulletInitParam(BulletBase::InitParam& param);

