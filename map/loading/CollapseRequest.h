#pragma once
// A map object's request to collapse: the requester, the world matrix of the
// collapsing part and a private copy of the collapsing model's parameters.
// MapMgr keeps each request in two lists until its next per-frame update
// turns it into collapsing models; when the last list lets it go and
// removeRequester is set, the requester (if still alive) leaves the scene.
// Main thread.
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "framework/scene/SceneObject.h"

struct DamageInfo;

namespace map {

// What the map manager reads of a collapsing model's creation record; the
// crash-model classes extend it with the pieces they build from.
struct CollapseParam {
    virtual ~CollapseParam() = default;
    // A private copy of the whole record (derived parts included).
    virtual CollapseParam* Clone() const { return new CollapseParam(*this); }
    // A fixed remainder stays standing where the part broke away.
    bool fixedRemainder = false;
};

class CollapseRequest {
public:
    CollapseRequest(tpk::ut::WeakPtr<xgs::game::SceneObject> requester, const tpk::mt::Matrix& world,
                    tpk::ut::SmartPtr<CollapseParam> param, bool removeRequester)
        : requester(std::move(requester)), world(world), param(std::move(param)), removeRequester(removeRequester) {}
    ~CollapseRequest() {
        if (!removeRequester) return;
        if (tpk::ut::SmartPtr<xgs::game::SceneObject> object = requester.Lock()) object->Remove();
    }
    CollapseRequest(const CollapseRequest&) = delete;
    CollapseRequest& operator=(const CollapseRequest&) = delete;

    tpk::ut::WeakPtr<xgs::game::SceneObject> requester;
    tpk::mt::Matrix world;
    tpk::ut::SmartPtr<CollapseParam> param;
    bool removeRequester = false;
};

// Makes the collapsing models of a request (the crash-model classes register
// it); until they do, requests make nothing.
class CollapseFactory {
public:
    virtual ~CollapseFactory() = default;
    virtual void CreateFixedRemainder(const CollapseRequest& request) = 0;
    virtual void CreateCollapse(const CollapseRequest& request) = 0;
};

// Objects made for placement entries that the manager's damage fan-out can
// break (the map-object base implements it).
class MapObjectBreakable {
public:
    virtual ~MapObjectBreakable() = default;
    virtual void BreakByIndex(uint32_t index, const ::DamageInfo& damage) = 0;
};

}  // namespace map
