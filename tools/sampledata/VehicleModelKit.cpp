/*
 * Turns plain values into the parameter nodes, parameter blocks and locator bundles that the
 * sample vehicles are made of. The node functions return values still to be placed under a key,
 * while the block and bundle functions return finished little-endian bytes, so a block from
 * ChaseCamera can be put straight into a locator.
 */
#include "tools/sampledata/VehicleModelKit.h"

#include "tools/datakit/animation/AnimationWriter.h"

namespace sampledata {

using datakit::TpoNode;

TpoNode VehicleFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

std::vector<uint8_t> VehicleBlock(std::vector<std::pair<std::u16string, TpoNode>> keys) {
    datakit::TpoWriter writer;
    for (auto& [key, value] : keys) writer.Add(key, std::move(value));
    return writer.Write(datakit::Endian::Little);
}

// The two lists run in parallel: extras[i] carries the radius and block of specs[i], so both must
// grow once for each locator and in the same order.
std::vector<uint8_t> LocatorBundle(const std::vector<VehicleLocator>& locators) {
    std::vector<datakit::MabLocatorSpec> specs;
    std::vector<datakit::MabLocatorExtraSpec> extras;
    for (const VehicleLocator& l : locators) {
        datakit::MabLocatorSpec spec;
        spec.name = l.name;
        spec.node = l.node;
        for (int k = 0; k < 3; ++k) spec.translation[k] = l.at[k];
        specs.push_back(spec);
        extras.push_back({l.radius, l.block});
    }
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, specs, extras);
}

std::vector<uint8_t> ChaseCamera(const char16_t* look) {
    return VehicleBlock({{u"Type", TpoNode::Int(1)}, {u"LookTarget", TpoNode::String(look)}});
}

TpoNode VehicleSeatEntry(const char16_t* enter, const char16_t* ride, const char16_t* camera, const char16_t* text,
                         int32_t scheme) {
    return TpoNode::Array({TpoNode::String(enter), TpoNode::String(ride),
                           TpoNode::Array({TpoNode::String(camera), TpoNode::Float(0.15f), TpoNode::Float(0.2f)}),
                           TpoNode::String(text), TpoNode::Int(1), TpoNode::Int(scheme)});
}

}  // namespace sampledata
