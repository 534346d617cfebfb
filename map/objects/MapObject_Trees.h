#pragma once
// The map's one tree group: the scene object that stands for every tree
// (".trb") and prop (".mlb") placement and for the trees the terrain pieces
// plant. A damageable shell (kind 2, durability 1.0) that keeps each
// member's creation record by placement index; the members' own drawing,
// bodies and falling come with the tree classes. Every tree value is drawn
// from the member's seed, so the group is the same on every run and peer.
//
// Made by MapMgr::CreateObjects (identity matrix, no records); owned by the
// scene system; main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "base/math/Matrix.h"
#include "map/objects/MapObject_Base.h"

namespace map {

class MapObject_Trees;

// What a tree or prop is made from: its placement, class name, group, seed,
// parameter document and flag, and the group's own value for it.
struct AnyObjectCreateParam {
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    std::u16string name;
    MapObject_Trees* group = nullptr;
    uint32_t seed = 0;
    tpk::TpoDocument params;
    bool flag = true;
    uint32_t groupValue = 0;
};

class MapObject_Trees : public MapObject_Base {
public:
    enum class MemberKind { Tree, AnyObject };
    struct Member {
        uint32_t index = 0;
        MemberKind kind = MemberKind::Tree;
        AnyObjectCreateParam param;
    };

    explicit MapObject_Trees(InitParam& param);
    ~MapObject_Trees() override;

    int32_t Kind() const override { return 2; }
    // Adds a member at placement index `index`; the group gives it its value.
    void AddMember(uint32_t index, MemberKind kind, AnyObjectCreateParam param);
    const std::vector<Member>& Members() const { return m_members; }

private:
    std::vector<Member> m_members;
    uint32_t m_nextValue = 0;
};

}  // namespace map
