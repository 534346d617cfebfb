#pragma once
// The air-support craft that a thrown smoke candle calls, as far as the
// candle needs them: a transport ship that flies a vehicle in (its base is
// TransporterBase of game/airsupport), and a bombing plane that flies over
// a target and drops a line of bombs. The plane's flight and bombs come
// with the air-support work; until then its base operations keep what they
// were told and do nothing else, so a called plane stays where it was made.
// Mission data makes them by class name from their parameter files.
//
// Main thread only, inside the scene passes; owned by the scene system's
// lists like every scene object. World units, speeds in units a step,
// headings in radians about y (0 along +z).
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "game/airsupport/TransporterBase.h"
#include "game/objects/GameObjectBase.h"

namespace tpk {
struct TpoValue;
}

// Who asked for a synchronised object: kind 6 (a support call), the
// thrower's object key and the calling bullet's network id.
struct SupportNetworkRecord {
    int32_t kind = 6;
    int32_t ownerKey = -1;
    int32_t bulletId = -1;
};

class BombingPlane : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit BombingPlane(xgs::game::SceneObject::InitParamBase& param) : GameObjectBase(param) {}

    // Heads for `target` and starts releasing its bombs (emitter node in
    // the child-bullet format; damage and blast radius per bomb) early
    // enough that the line centres on it: (count - 1) x interval x speed x
    // lineFactor + lead before it.
    virtual void StartBombingRun(const tpk::mt::Vector& target, const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner,
                                 float damage, float blastRadius, float speed, float lineFactor, float lead,
                                 const tpk::TpoValue* bombNode, uint16_t seed);
    // The talking owner and the talk tables of its first and last bomb;
    // either may be null.
    virtual void SetTalk(GameObjectBase* speaker, const char16_t* first, const char16_t* last);

    bool Started() const { return m_started; }
    // Set by the caller: the plane drops through its bomb emitter.
    bool bombEmitter = false;

protected:
    bool m_started = false;
    tpk::mt::Vector m_target{0.0f, 0.0f, 0.0f, 1.0f};
};
