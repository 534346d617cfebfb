#pragma once
// A test car's files, all by the data kit: a model of boxes (Root carrying
// the hull, a node per wheel at its wheel's centre, 0.4 above the root, so
// the wheels' radius is 0.4), a one-capsule ragdoll along the hull whose body
// moves Root (the chassis), the binding, a bundle with one driver's seat
// (enter 1.5 to the car's -x side, a chase camera behind) and the car base's
// parameter keys: 1.6 t, four driven wheels on springs that hold it at the
// model's height, a 400 Nm engine through four gears to 30 units a second.
// Pure functions; any thread.
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/physics/RagdollBindingWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace carfiles {

using datakit::TpoNode;

struct Wheel {
    const char16_t* node;
    const char16_t* side;
    float at[3];
};
inline constexpr Wheel kWheels[4] = {{u"Wheel_FL", u"L", {1.2f, 0.4f, 1.3f}},
                                     {u"Wheel_FR", u"R", {-1.2f, 0.4f, 1.3f}},
                                     {u"Wheel_RL", u"L", {1.2f, 0.4f, -1.3f}},
                                     {u"Wheel_RR", u"R", {-1.2f, 0.4f, -1.3f}}};
inline constexpr float kHullY = 0.85f;
inline constexpr float kMass = 1600.0f;
inline constexpr float kBodyRadius = 0.6f;

inline TpoNode Floats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// `extra` names further nodes under Root (a turret, a gun...), at the hull's top.
inline std::vector<uint8_t> ModelArchive(const char16_t* mdb, const std::vector<std::u16string>& extra = {}) {
    datakit::MdbSpec spec;
    spec.names = {u"Root", u"Paint"};
    spec.nodes.resize(1 + std::size(kWheels));
    spec.nodes[0].name = 0;
    spec.nodes[0].boxFlag = 1;
    const float box[4] = {1.4f, 1.1f, 2.6f, 0.0f};
    for (int k = 0; k < 3; ++k) spec.nodes[0].halfExtents[k] = box[k];
    spec.nodes[0].centre[1] = 1.1f;
    for (size_t i = 0; i < std::size(kWheels); ++i) {
        datakit::MdbNodeSpec& node = spec.nodes[1 + i];
        node.parent = 0;
        node.name = static_cast<int32_t>(spec.names.size());
        spec.names.push_back(kWheels[i].node);
        for (int k = 0; k < 3; ++k) node.local[12 + k] = kWheels[i].at[k];
    }
    for (const std::u16string& name : extra) {
        datakit::MdbNodeSpec node;
        node.parent = 0;
        node.name = static_cast<int32_t>(spec.names.size());
        spec.names.push_back(name);
        node.local[13] = 1.3f;
        spec.nodes.push_back(node);
    }
    datakit::LinkMdbNodes(spec.nodes);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    spec.materials = {datakit::LitMaterialSpec(1, grey)};
    const float hull[3] = {1.1f, 0.45f, 2.0f};
    const float hullAt[3] = {0.0f, kHullY, 0.0f};
    spec.meshes.push_back(datakit::BoxMeshSpec(0, hull, hullAt, 0));
    const float wheel[3] = {0.15f, 0.4f, 0.4f};
    const float hub[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < std::size(kWheels); ++i)
        spec.meshes.push_back(datakit::BoxMeshSpec(static_cast<int32_t>(1 + i), wheel, hub, 0));
    return datakit::WriteModelArchive({{mdb, u"Model", datakit::WriteMdb(spec)}});
}

inline std::vector<uint8_t> Ragdoll() {
    datakit::RagdollSpec spec;
    datakit::RagdollBoneSpec bone;
    bone.name = "hull";
    bone.from[1] = bone.to[1] = kHullY;
    bone.from[2] = -1.4f;
    bone.to[2] = 1.4f;
    bone.radius = kBodyRadius;
    bone.mass = kMass;
    spec.bones.push_back(bone);
    return datakit::WriteRagdollCollisionFile(spec);
}

inline std::vector<uint8_t> Binding() {
    datakit::RagdollBinding binding;
    binding.AddBone(u"Root", u"hull", 2.0f * kHullY);
    return binding.Write(datakit::Endian::Big);
}

// The driver enters 1.5 to the car's -x side (radius 1.5), sits inside
// and is seen from behind.
inline std::vector<uint8_t> Bundle() {
    datakit::TpoWriter block;
    block.Add(u"Type", TpoNode::Int(1));
    block.Add(u"LookTarget", TpoNode::String(u"look"));
    std::vector<datakit::MabLocatorSpec> locators(4);
    std::vector<datakit::MabLocatorExtraSpec> extras(4);
    const struct {
        const char16_t* name;
        float at[3];
    } kPoints[] = {{u"enter", {-1.5f, 0.0f, 0.0f}}, {u"ride", {0.0f, 1.0f, 0.0f}}, {u"camera", {0.0f, 3.0f, -7.0f}},
                   {u"look", {0.0f, 1.5f, 2.0f}}};
    for (size_t i = 0; i < 4; ++i) {
        locators[i].name = kPoints[i].name;
        locators[i].node = u"Root";
        for (int k = 0; k < 3; ++k) locators[i].translation[k] = kPoints[i].at[k];
    }
    extras[0].radius = 1.5f;
    extras[2].params = block.Write(datakit::Endian::Little);
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators, extras);
}

inline TpoNode Seats() {
    return TpoNode::Array({TpoNode::Array({TpoNode::String(u"enter"), TpoNode::String(u"ride"),
                                           TpoNode::Array({TpoNode::String(u"camera"), TpoNode::Float(0.2f),
                                                           TpoNode::Float(0.2f)}),
                                           TpoNode::String(u""), TpoNode::Int(1), TpoNode::Int(0)})});
}

// One vehicle_tire entry: the node, then the sample's wheel (front wheels
// steer, all driven, springs and brakes by name: the brake's key may be
// another where "car_brake" means the car's own brake).
inline TpoNode Tire(size_t i, const char16_t* brakeKey = u"car_brake") {
    return TpoNode::Array({TpoNode::String(kWheels[i].node), TpoNode::Int(i < 2 ? 0 : 1), TpoNode::Float(1.5f),
                           TpoNode::Float(0.0f), TpoNode::Float(20.0f), TpoNode::Float(0.3f), Floats({0, 0, 0}),
                           TpoNode::Float(0.0f), TpoNode::Int(i < 2 ? 1 : 0), TpoNode::Int(1), TpoNode::Float(0.25f),
                           Floats({0, -1, 0}), TpoNode::String(u"car_suspension"), TpoNode::String(brakeKey)});
}

// A parameter file's keys, which tests add, replace or erase before writing.
using Keys = std::map<std::u16string, TpoNode>;

// The n-th car file of a test: the name its fixture writes (upper case) and
// the path the object is made from.
struct FileName {
    std::string disk;
    std::u16string path;
};
inline FileName NthFile(const std::string& stem, int n) {
    FileName file;
    file.disk = stem + std::to_string(n) + ".TPO";
    std::string lower = file.disk;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    file.path = u"app:/" + std::u16string(lower.begin(), lower.end());
    return file;
}

inline std::vector<uint8_t> Write(const Keys& keys, datakit::Endian endian = datakit::Endian::Little) {
    datakit::TpoWriter writer;
    for (const auto& [key, value] : keys) writer.Add(key, value);
    return writer.Write(endian);
}

// The car's parameter file: class, model ("rab" holding "mdb": this one's, or
// the sample car's, whose wheel nodes are the same), the ragdoll file, the
// seat and the car base's keys.
inline Keys Parameters(const char16_t* className, const std::u16string& rab, const std::u16string& hkt,
                       const std::u16string& mdb = u"Car.mdb") {
    struct Adder {
        Keys& keys;
        void Add(const std::u16string& key, TpoNode value) { keys[key] = std::move(value); }
    };
    Keys keys;
    Adder writer{keys};
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    writer.Add(u"game_object_durability", TpoNode::Float(1000.0f));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(rab), TpoNode::String(mdb)}), TpoNode::Int(0),
                               TpoNode::Data(Bundle())}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(hkt), TpoNode::Data(Binding())}));
    writer.Add(u"vehicle_riding_position", Seats());
    writer.Add(u"vehicle_basic",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root")}), Floats({kMass, 0.05f, 0.1f}),
                               Floats({0.0f, -0.3f, 0.0f}), Floats({0.625f, 0.5f, 0.35f}), Floats({1, 1, 1}),
                               TpoNode::Float(0.0f), Floats({30.0f}), Floats({0.0f, 4.0f, 1.0f})}));
    writer.Add(u"vehicle_steering", Floats({30.0f}));
    writer.Add(u"vehicle_engine", Floats({400.0f, 1000.0f, 5500.0f, 7500.0f}));
    writer.Add(u"vehicle_brake", Floats({1.0f}));
    writer.Add(u"vehicle_mission",
               TpoNode::Array({TpoNode::Float(3500.0f), TpoNode::Float(6500.0f), TpoNode::Float(1.5f),
                               Floats({2.0f, 1.5f, 1.0f, 0.75f})}));
    writer.Add(u"car_suspension", Floats({0.5f, 0.2f, 25.0f, 3.0f, 3.0f, 0.1f}));
    writer.Add(u"car_brake", Floats({3000.0f, 0.9f}));
    std::vector<TpoNode> tires;
    for (size_t i = 0; i < std::size(kWheels); ++i) tires.push_back(Tire(i));
    writer.Add(u"vehicle_tire", TpoNode::Array(tires));
    std::vector<TpoNode> dust;
    for (const Wheel& wheel : kWheels)
        dust.push_back(TpoNode::Array({TpoNode::String(wheel.node), TpoNode::String(wheel.side)}));
    writer.Add(u"vehicle_wheel_effect", TpoNode::Array({TpoNode::Array({TpoNode::Int(1)}), TpoNode::Array(dust),
                                                        Floats({2.0f, 45.0f, 1.0f})}));
    return keys;
}

}  // namespace carfiles
