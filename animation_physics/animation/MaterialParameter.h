#pragma once
// One named shader value of a model's materials, bound once and written
// every frame: Bind finds every material of the model whose program
// declares the value; Apply writes the same four floats into each of them.
// A model whose materials do not declare it binds nothing and Apply does
// nothing (the model keeps its own colours).
//
// Threads: main thread (the owner's SafeUpdate). The binding keeps the
// materials by shared handle; it must not outlive the model's reload.
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"

class AnimationModel;
namespace xgl::ren {
class Material;
}

class MaterialParameter {
public:
    // Returns the number of materials bound.
    int32_t Bind(AnimationModel& model, const char* name);
    void Apply(const tpk::mt::Vector& value) const;
    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
    const std::string& Name() const { return m_name; }

private:
    struct Entry {
        tpk::ut::SmartPtr<xgl::ren::Material> material;
        int64_t variable = -1;
    };
    std::string m_name;
    std::vector<Entry> m_entries;
};
