#pragma once
// The sixteen condition classes of mission events, and the point-in-area
// test the two area classes share. Each OnCheckFactor answers with the
// E_MissionEventCheckResult codes; an object that has gone never faults a
// condition: the "gone" answer of the class decides. Objects are held by
// weak handles; the raw pointer beside one is used only while the handle
// locks. Created by the condition natives, evaluated by the mission update;
// main thread. Times are world steps (1/60 s).
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "script/mission/FactorBase.h"
#include "script/mission/MissionGameLink.h"
#include "script/mission/RmpaRecords.h"

class GameObjectBase;
namespace xgs::game {
class SceneObject;
}

// Area kinds by the area record's type name.
enum MissionAreaKind : int32_t { kAreaUnset = -1, kAreaSphere = 0, kAreaCylinder = 1, kAreaRectangle = 2 };
// "Sphere", "Cylinder" or "Rectangle" compared exactly; kAreaUnset otherwise.
int32_t MissionAreaKindOf(const rmpa::Area& area);
// The world position (its y lifted by 10.0 first) against the shape; strict
// comparisons; false for an unset kind or a null shape.
bool IsPointInMissionArea(const tpk::mt::Vector& position, const rmpa::AreaShape& shape, int32_t kind);

using SceneObjectWeak = tpk::ut::WeakPtr<xgs::game::SceneObject>;

class EventFactor_Timer : public FactorBase {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
    const int32_t* timer = nullptr;
    int32_t target = 0;
};

class EventFactor_Wait : public FactorBase {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
    int32_t remaining = 0;
};

class EventFactor_AllEnemyDestroy : public FactorBase {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
    int32_t delay = 0;
};

class EventFactor_TeamObjectCount : public FactorBase {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
    int32_t team = 0;
    int32_t threshold = 0;
    uint8_t skipParts = 0;
};

class EventFactor_TeamBigObjectCount : public FactorBase {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
    int32_t team = 0;
    int32_t threshold = 0;
};

// Counts the nests of the team (alive or not); the carriers join once built.
class EventFactor_TeamGeneratorObjectCount : public FactorBase {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
    int32_t team = 1;
    int32_t threshold = 0;
};

// The payload of the parts-count message: the kind asked for and the count
// the object answers with.
struct MissionPartsCountRequest {
    int32_t kind = 0;
    int32_t count = 0;
};

class EventFactor_ObjectPartsCount : public FactorBase {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
    SceneObjectWeak object;
    int32_t kind = 0;
    int32_t threshold = 0;
};

// The classes watching one game object.
class EventFactor_ObjectWatch : public FactorBase {
public:
    SceneObjectWeak handle;
    GameObjectBase* object = nullptr;

protected:
    // The object's state; false when it has gone.
    bool Read(MissionGameLink::ObjectState& state) const;
};

class EventFactor_ObjectDurability : public EventFactor_ObjectWatch {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
    float percent = 0.0f;
};

class EventFactor_ObjectDestroy : public EventFactor_ObjectWatch {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
};

class EventFactor_ObjectEncount : public EventFactor_ObjectWatch {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
};

class EventFactor_AiMoveEnd : public EventFactor_ObjectWatch {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
};

class EventFactor_AiMoveEndOrDie : public EventFactor_ObjectWatch {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
};

class EventFactor_AiFollow : public EventFactor_ObjectWatch {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
};

class EventFactor_TeamEncount : public FactorBase {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
    int32_t team = 0;
};

class EventFactor_ObjectAreaCheck : public FactorBase {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
    // Binds the area and watches the four handles; false (traced) for an
    // unsupported area type.
    bool Initialize_Area(const rmpa::Area& area, const SceneObjectWeak (&watched)[4]);
    std::vector<SceneObjectWeak> handles;
    rmpa::AreaShape shape;
    int32_t kind = kAreaUnset;
    int32_t matchMode = 0;
};

class EventFactor_AreaTeamObjectCountCheck : public FactorBase {
public:
    int32_t OnCheckFactor(MissionScript& mission) override;
    bool Initialize(const rmpa::Area& area, int32_t team, int32_t threshold);
    int32_t team = 0;
    int32_t threshold = 0;
    rmpa::AreaShape shape;
    int32_t kind = kAreaUnset;
    int32_t compareMode = 0;
};
