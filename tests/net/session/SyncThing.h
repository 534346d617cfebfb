#pragma once
// A networked thing for the game-session tests: a scene object that is a
// network object with parts; its state is one number and a 32-bit float
// (or a filler block of a chosen size); what it receives is kept.
#include <cstdint>
#include <vector>

#include "framework/scene/SceneObject.h"
#include "game/objects/NetworkObject.h"
#include "net/session/SyncObjectTable.h"

namespace synctest {

class Thing final : public xgs::game::SceneObject, public net::NetworkObject {
public:
    struct InitParam : SceneObject::InitParamBase {};
    explicit Thing(InitParam& param) : SceneObject(param) {}

    bool SerializeState(tpk::SerialStream& state) override {
        if (stateBytes > 0) {
            std::vector<uint8_t> filler(static_cast<size_t>(stateBytes), 7);
            return state.WriteBytes(filler.data(), filler.size());
        }
        return state.WriteInt(value) && state.WriteFloat32(ratio);
    }
    void DeserializeState(tpk::SerialStream& state) override { received.push_back(static_cast<int32_t>(state.ReadInt())); }
    int32_t GetSubObjectCount() override { return static_cast<int32_t>(parts.size()); }
    tpk::ut::WeakPtr<xgs::game::SceneObject> GetSubObject(int32_t index) override {
        return parts[static_cast<size_t>(index)];
    }
    int32_t Authority() const override { return authority; }

    int32_t value = 0;
    float ratio = 0.5f;
    int32_t stateBytes = 0;
    int32_t authority = kNobody;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> parts;
    std::vector<int32_t> received;
};

// A scene object of class T (also a network object) with its network record.
template <typename T>
tpk::ut::SmartPtr<xgs::game::SceneObject> MakeNetworked(const net::UniqueKey& key, uint32_t flags) {
    xgs::game::SceneObjectHandle holder;
    typename T::InitParam param;
    param.selfHolder = &holder;
    net::NetworkObject* network = new T(param);
    network->info = tpk::ut::SmartPtr<net::NetworkInfo>(new net::NetworkInfo);
    network->info->key = key;
    network->info->owner = network;
    network->networkFlags = flags;
    return holder;
}

inline tpk::ut::SmartPtr<xgs::game::SceneObject> MakeThing(const net::UniqueKey& key, uint32_t flags) {
    return MakeNetworked<Thing>(key, flags);
}

inline Thing* AsThing(const tpk::ut::SmartPtr<xgs::game::SceneObject>& object) {
    return dynamic_cast<Thing*>(object.Get());
}

}  // namespace synctest
