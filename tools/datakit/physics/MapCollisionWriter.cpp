/*
 * Walks the models, their bodies and each body's shapes, builds every shape through BuildShape and
 * gathers one fixed body per body spec. The bodies of all models go into one file in that order,
 * so the body's name is what ties it to its model. The first shape or body that fails makes the
 * whole result empty. CollisionBox is a shorthand for filling in a box spec.
 */
#include "tools/datakit/physics/MapCollisionWriter.h"

#include "base/text/TextConvert.h"
#include "platform/physics/CollisionFile.h"

namespace datakit {

namespace {

using namespace pal::physics;

// An empty Ref means failure, and the caller then gives up the whole file.
Ref<Shape> BuildShape(const MapCollisionShapeSpec& spec) {
    switch (spec.kind) {
        case MapCollisionShapeSpec::Kind::Box: {
            Ref<Shape> box = CreateBoxShape({spec.halfExtents[0], spec.halfExtents[1], spec.halfExtents[2], 0.0f});
            if (!box) return {};
            // The user data goes on the box itself, before any wrapping, so for a displaced box it
            // sits on the inner shape and not on the transform shape returned below.
            box->SetUserData(spec.userData);
            // A box centred on the origin needs no displacement and is returned without a
            // transform shape around it.
            if (spec.centre[0] == 0.0f && spec.centre[1] == 0.0f && spec.centre[2] == 0.0f) return box;
            Transform t;
            t.translation = {spec.centre[0], spec.centre[1], spec.centre[2], 1.0f};
            return CreateTransformShape(box.Get(), t);
        }
        case MapCollisionShapeSpec::Kind::Hull: {
            std::vector<Vector4> points;
            // Testing i + 2 skips an incomplete last triple, so seven floats give two points, and
            // it also holds for an empty list, where size() - 2 would wrap.
            for (size_t i = 0; i + 2 < spec.points.size(); i += 3)
                points.push_back({spec.points[i], spec.points[i + 1], spec.points[i + 2], 0.0f});
            Ref<Shape> hull = CreateConvexVerticesShape(points.data(), static_cast<uint32_t>(points.size()));
            if (hull) hull->SetUserData(spec.userData);
            return hull;
        }
        case MapCollisionShapeSpec::Kind::Mesh: {
            // At least one material exists even without user data, so the part never points at an
            // empty list.
            std::vector<MeshMaterial> materials(spec.materialUserData.empty() ? 1 : spec.materialUserData.size());
            for (size_t i = 0; i < spec.materialUserData.size(); ++i) {
                // The 64-bit value is split low half first: 0x0000000200000001 puts 1 in word 2
                // and 2 in word 3.
                materials[i].words[2] = static_cast<uint32_t>(spec.materialUserData[i]);
                materials[i].words[3] = static_cast<uint32_t>(spec.materialUserData[i] >> 32);
            }
            MeshSubPartDesc part;
            part.vertices = spec.points.data();
            part.vertexCount = static_cast<uint32_t>(spec.points.size() / 3);
            part.indices = spec.indices.data();
            part.triangleCount = static_cast<uint32_t>(spec.indices.size() / 3);
            part.materials = materials.data();
            part.materialCount = static_cast<uint32_t>(materials.size());
            part.materialIndices = spec.materialIndices.empty() ? nullptr : spec.materialIndices.data();
            return CreateTriangleMeshShape(&part, 1);
        }
    }
    return {};
}

}  // namespace

MapCollisionShapeSpec CollisionBox(float hx, float hy, float hz, float cx, float cy, float cz, uint32_t userData) {
    MapCollisionShapeSpec spec;
    spec.halfExtents[0] = hx;
    spec.halfExtents[1] = hy;
    spec.halfExtents[2] = hz;
    spec.centre[0] = cx;
    spec.centre[1] = cy;
    spec.centre[2] = cz;
    spec.userData = userData;
    return spec;
}

std::vector<uint8_t> WriteMapModelCollisionFile(const std::vector<MapCollisionModelSpec>& models) {
    std::vector<Ref<RigidBody>> bodies;
    for (const MapCollisionModelSpec& model : models) {
        for (const MapCollisionBodySpec& spec : model.bodies) {
            std::vector<Ref<Shape>> shapes;
            for (const MapCollisionShapeSpec& shape : spec.shapes) {
                shapes.push_back(BuildShape(shape));
                if (!shapes.back()) return {};
            }
            // A body without shapes is refused here, which also guards the access to shapes[0]
            // below.
            if (shapes.empty()) return {};
            Ref<Shape> shape = shapes[0];
            // A lone shape is used directly; only two or more are put in a list shape.
            if (shapes.size() > 1) {
                std::vector<const Shape*> raw;
                for (const Ref<Shape>& s : shapes) raw.push_back(s.Get());
                shape = CreateListShape(raw.data(), static_cast<uint32_t>(raw.size()));
                if (!shape) return {};
            }
            RigidBodyInfo info;
            info.m_shape = shape.Get();
            info.m_motionType = MotionType::Fixed;
            info.m_collisionFilterInfo = spec.filterWord;
            Ref<RigidBody> body = RigidBody::Create(info);
            if (!body) return {};
            // Model "house" with body "door" becomes "house.door", converted to Shift-JIS. A
            // rawName replaces the whole name, model part included, and skips the conversion.
            std::u16string name = model.model;
            if (!spec.name.empty()) name += u"." + spec.name;
            body->SetName(spec.rawName.empty() ? tpk::ut::ch::Utf16ToShiftJis(name) : spec.rawName);
            bodies.push_back(std::move(body));
        }
    }
    std::vector<const RigidBody*> raw;
    for (const Ref<RigidBody>& body : bodies) raw.push_back(body.Get());
    std::vector<uint8_t> out;
    if (!WriteCollisionFile(raw, {}, out)) return {};
    return out;
}

}  // namespace datakit
