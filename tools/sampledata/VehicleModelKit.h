#pragma once
// What the sample vehicles' files share: number arrays and small parameter
// blocks, the locator bundle of a vehicle's points (its target point and,
// per seat, where a rider gets in, sits and is seen from), a seat's entry
// of "vehicle_riding_position", and a model of boxes built node by node.
// Our own shapes; pure functions and value types; any thread.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

datakit::TpoNode VehicleFloats(std::initializer_list<float> values);
// A little-endian parameter block of the keys in order.
std::vector<uint8_t> VehicleBlock(std::vector<std::pair<std::u16string, datakit::TpoNode>> keys);

struct VehicleLocator {
    const char16_t* name;
    const char16_t* node;
    float at[3];
    float radius;
    std::vector<uint8_t> block;
};
std::vector<uint8_t> LocatorBundle(const std::vector<VehicleLocator>& locators);
// A chase camera's block: it looks at `look`.
std::vector<uint8_t> ChaseCamera(const char16_t* look);
datakit::TpoNode VehicleSeatEntry(const char16_t* enter, const char16_t* ride, const char16_t* camera,
                                  const char16_t* text, int32_t scheme);

// A model of boxes built node by node, parents before their children.
class VehicleBoxModel {
public:
    explicit VehicleBoxModel(std::vector<std::u16string> materialNames) {
        m_spec.names = {u"Root"};
        m_spec.nodes[0].name = 0;
        for (const std::u16string& name : materialNames) m_spec.names.push_back(name);
    }
    // The root's box, which the instance's bounds and culling follow.
    void RootBox(const float (&half)[3], float centreY) {
        m_spec.nodes[0].boxFlag = 1;
        for (int k = 0; k < 3; ++k) m_spec.nodes[0].halfExtents[k] = half[k];
        m_spec.nodes[0].centre[1] = centreY;
    }
    int32_t Node(int32_t parent, const char16_t* name, const float (&at)[3]) {
        datakit::MdbNodeSpec node;
        node.parent = parent;
        node.name = static_cast<int32_t>(m_spec.names.size());
        m_spec.names.push_back(name);
        for (int k = 0; k < 3; ++k) node.local[12 + k] = at[k];
        m_spec.nodes.push_back(node);
        return static_cast<int32_t>(m_spec.nodes.size() - 1);
    }
    // The node's own half extents (a rotor's radius in the first).
    void NodeExtents(int32_t node, const float (&half)[3]) {
        for (int k = 0; k < 3; ++k) m_spec.nodes[static_cast<size_t>(node)].halfExtents[k] = half[k];
    }
    void Box(int32_t node, const float (&half)[3], const float (&at)[3], int32_t material) {
        m_spec.meshes.push_back(datakit::BoxMeshSpec(node, half, at, material));
    }
    // Material i takes name-table entry i + 1.
    void Materials(std::initializer_list<const float*> colours) {
        int32_t name = 1;
        for (const float* c : colours) {
            const float colour[4] = {c[0], c[1], c[2], c[3]};
            m_spec.materials.push_back(datakit::LitMaterialSpec(name++, colour));
        }
    }
    std::vector<uint8_t> Archive(const char16_t* mdb) {
        datakit::LinkMdbNodes(m_spec.nodes);
        return datakit::WriteModelArchive({{mdb, u"Model", datakit::WriteMdb(m_spec)}});
    }

private:
    datakit::MdbSpec m_spec;
};

}  // namespace sampledata
