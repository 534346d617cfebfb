#pragma once
// Wide floors (200 x 200 of map collision, top at a chosen height) for the
// walker tests: the fixture writes each floor's collision file through its
// own writer, and the floors leave the world when the set is cleared.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "animation_physics/physics/HktReader.h"
#include "platform/physics/World.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace walkertest {

class Floors {
public:
    using Writer = std::function<void(const std::string& name, const std::vector<uint8_t>& bytes)>;
    ~Floors() { Clear(); }
    void Add(const Writer& write, pal::physics::World& world, float y) {
        const size_t n = m_floors.size();
        write("FLOOR" + std::to_string(n) + ".SHKT", datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(10, 20.0f, y, 1)));
        auto file = std::make_unique<HktReader>();
        const std::u16string path = u"app:/floor" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + u".shkt";
        ASSERT_TRUE(file->Open(path.c_str()));
        pal::physics::Ref<pal::physics::RigidBody> body = file->GetFirstPhysicsSystem()->bodies[0]->Clone();
        ASSERT_TRUE(world.AddEntity(body.Get()));
        m_floors.emplace_back(std::move(file), body);
    }
    void Clear() {
        for (auto& floor : m_floors) {
            if (floor.second->GetWorld()) floor.second->GetWorld()->RemoveEntity(floor.second.Get());
            floor.second.Release();
            floor.first->Release();
        }
        m_floors.clear();
    }

private:
    std::vector<std::pair<std::unique_ptr<HktReader>, pal::physics::Ref<pal::physics::RigidBody>>> m_floors;
};

}  // namespace walkertest
