#pragma once
// What the game cameras read of the object they follow: its framing values,
// the player it is bound to (for vibration and the per-player options), and,
// for a soldier in a vehicle seat, the seat's view. The base link reads a
// GameObjectBase's camera framing fields, player binding, input listener and
// pad motors, and answers for any other scene object: no framing values of
// its own, no player; it knows no soldiers and no seats. The soldiers
// register a derived link at start-up that adds those.
//
// Main thread; the registered link outlives every camera that reads it.
// Positions in world units, angles in radians.
#include <cstdint>
#include <vector>

#include "base/math/Matrix.h"
#include "framework/input/ControllerManager.h"

class WeaponBase;
namespace xgs::game {
class SceneObject;
}

// The framing values a followed object publishes: where the camera looks
// (look offset) and stands (eye offset) in the object's frame (or in the
// frame of the angles and anchor when those are set), how fast the eye
// follows (follow rate per step, 1 = at once) and the zoom (field of view =
// pi/4 / zoom). The defaults are those of an object without parameters.
struct FollowRig {
    tpk::mt::Vector lookOffset{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector eyeOffset{0.0f, 0.0f, 0.0f, 1.0f};
    float followRate = 1.0f;
    bool anchored = false;
    tpk::mt::Vector anchor{0.0f, 0.0f, 0.0f, 1.0f};
    bool anglesSet = false;
    float pitch = 0.0f;
    float yaw = 0.0f;
    float spare[2] = {0.0f, 1.0f};  // copied with the others, read by nobody
    float zoom = 1.0f;
};

// The player side of a followed object.
struct FollowedPlayer {
    int32_t playerIndex = -1;  // -1: not bound to a player
    xgs::ControllerManager::PlayerInput* input = nullptr;
    bool listenerActive = false;  // the object's input listener may take input
    float largeMotor = 0.0f;      // vibration the object asks for, 0..1
    float smallMotor = 0.0f;
};

// The view of the vehicle seat a soldier rides: how the camera sees from it
// and where its eye and look locators are this step.
struct RideView {
    int32_t cameraKind = 0;  // 0 the seat's own view, 1 a chase view, others keep the camera still
    tpk::mt::Matrix eyeLocator = tpk::mt::kIdentityMatrix;  // world matrix of the eye locator
    tpk::mt::Vector lookLocator{0.0f, 0.0f, 0.0f, 1.0f};    // world position of the look locator
    float eyeRate = 0.0f;      // smoothing of the chase eye per step
    float lookRate = 0.0f;     // smoothing of the chase look point per step
    float pitchFactor = 1.0f;  // share of the eye node's own elevation the chase eye follows
    float aimPitch = 0.0f;     // the soldier's smoothed aim
    float aimYaw = 0.0f;
    // For a pitch factor below 1: the eye node's local and world matrices and
    // the eye locator's offset in the node's frame.
    tpk::mt::Matrix eyeNodeLocal = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix eyeNodeWorld = tpk::mt::kIdentityMatrix;
    tpk::mt::Vector eyeLocatorOffset{0.0f, 0.0f, 0.0f, 1.0f};
    // The seat's weapons in list order (null: none).
    const std::vector<WeaponBase*>* weapons = nullptr;
};

class CameraSubjectLink {
public:
    virtual ~CameraSubjectLink() = default;
    // The object's framing values; false when it publishes none (the camera
    // then keeps what it has).
    virtual bool ReadFollowRig(const xgs::game::SceneObject& object, FollowRig& out) const;
    virtual FollowedPlayer GetPlayer(const xgs::game::SceneObject& object) const;
    virtual bool IsSoldier(const xgs::game::SceneObject& object) const;
    // The seat view while the soldier rides a vehicle seat; false otherwise.
    virtual bool ReadRideView(const xgs::game::SceneObject& object, RideView& out) const;
    // The current weapon of each of the soldier's weapon sets in set order
    // (null for a set without one), at most `capacity` of them; returns the
    // number of sets. None for other objects.
    virtual int32_t GetCurrentWeapons(const xgs::game::SceneObject& object, WeaponBase** out, int32_t capacity) const;
};

// Null restores the base link.
void SetCameraSubjectLink(CameraSubjectLink* link);
CameraSubjectLink& GetCameraSubjectLink();
