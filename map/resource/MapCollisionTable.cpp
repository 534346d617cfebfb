/*
 * Loads a map's collision file and sorts its bodies by model. LoadHkt parses the bytes, then for
 * each body splits the name, marks the shape tree, leaves the body its own name and files a raw
 * pointer under the model's key. Those pointers stay valid only while the file reference in
 * m_files is held, so both containers are filled and cleared together.
 */
#include "map/resource/MapCollisionTable.h"

#include <memory>

#include "animation_physics/physics/PhysicsSystem.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "platform/physics/Body.h"
#include "platform/physics/CollisionFile.h"
#include "platform/physics/Shape.h"

namespace map {

namespace {

namespace ph = pal::physics;

// The modelling tool's mark: byte 1 of a user data word.
bool Marked(uint64_t userData) { return ((userData >> 8) & 0xFFu) != 0; }

bool IsConvexPrimitive(ph::ShapeType type) {
    switch (type) {
        case ph::ShapeType::Sphere:
        case ph::ShapeType::Cylinder:
        case ph::ShapeType::Triangle:
        case ph::ShapeType::Box:
        case ph::ShapeType::Capsule:
        case ph::ShapeType::ConvexVertices:
            return true;
        default:
            return false;
    }
}

void MarkMesh(ph::Shape& mesh) {
    const uint32_t count = mesh.GetChildCount();
    for (uint32_t i = 0; i < count; ++i) {
        ph::MeshMaterial* material = mesh.EditMeshMaterial(mesh.GetChildKey(i));
        if (!material) continue;
        // Words 2 and 3 are the low and high half of the user data, so the mark sits in bits 8 to
        // 15 of word 2: 0x0100 is marked, 0x00FF is not.
        const uint64_t userData = material->words[2] | (uint64_t{material->words[3]} << 32);
        if (Marked(userData)) material->words[0] = static_cast<uint32_t>(MapCollisionTable::kMarkedLayer);
    }
}

}  // namespace

void SplitCollisionBodyName(const std::string& name, std::string& model, std::string& own) {
    // Only the first dot splits: "house.wall.01" gives model "house" and own name "wall.01".
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
        model = own = name;
        return;
    }
    model = name.substr(0, dot);
    own = name.substr(dot + 1);
}

MapCollisionTable::MapCollisionTable() = default;
MapCollisionTable::~MapCollisionTable() { Clear(); }

void MapCollisionTable::Clear() {
    // The entries go first because they point at bodies the files own.
    m_entries.clear();
    m_files.clear();
}

const MapCollisionTable::Bodies* MapCollisionTable::Find(const ResourceKey& key) const {
    // The pointer survives later insertions, since map nodes do not move, but not Clear.
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

int32_t MapCollisionTable::MarkLayers(ph::Shape* shape, int32_t depth) {
    // The root has depth 0, so levels 0 to 16 are looked at and anything deeper counts as
    // unmarked.
    if (!shape || depth > kMaxMarkDepth) return 0;
    const ph::ShapeType type = shape->GetType();
    // A convex shape only reports its mark; writing it is up to the list that holds it.
    if (IsConvexPrimitive(type)) return Marked(shape->GetUserData()) ? kMarkedLayer : 0;
    switch (type) {
        case ph::ShapeType::HeightField:
            return 0;
        case ph::ShapeType::TriangleMesh:
            MarkMesh(*shape);
            return 0;
        case ph::ShapeType::ConvexTransform:
        case ph::ShapeType::Transform:
            // The wrapped child is the shape's own: marking prepares it.
            return MarkLayers(const_cast<ph::Shape*>(shape->GetWrappedShape()), depth + 1);
        case ph::ShapeType::List:
        case ph::ShapeType::Compound: {
            const uint32_t count = shape->GetChildCount();
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t key = shape->GetChildKey(i);
                ph::ChildShapeBuffer buffer;
                const int32_t result = MarkLayers(const_cast<ph::Shape*>(shape->GetChild(key, buffer)), depth + 1);
                // Zero also comes back from a mesh or nested list, which has already written its
                // marks further down.
                if (result == 0) continue;
                // A compound hands the mark up at once, so its remaining children are not walked.
                if (type != ph::ShapeType::List) return result;
                shape->SetChildFilterInfo(key, static_cast<uint32_t>(result));
            }
            return 0;
        }
        default:
            return 0;
    }
}

bool MapCollisionTable::LoadHkt(const uint8_t* data, size_t size) {
    ph::Ref<ph::CollisionFile> file;
    {
        // The physics layer's loader keeps process-wide state.
        xgs::havok::System* system = xgs::havok::System::GetInstance();
        // The guard lives to the end of this block, so the lock covers the parse alone. Without a
        // physics system the file is loaded unguarded.
        std::unique_ptr<xgs::havok::System::LoaderGuard> guard;
        if (system) guard = std::make_unique<xgs::havok::System::LoaderGuard>(*system);
        file = ph::CollisionFile::Load(data, size);
    }
    if (!file) {
        tpk::DebugPrint("MapCollisionTable : collision.hkt refused; the map has no collision\n");
        return false;
    }
    const ph::PhysicsSystemData* system = file->GetFirstSystem();
    if (!system) {
        tpk::DebugPrint("MapCollisionTable : collision.hkt holds no physics system\n");
        return false;
    }
    // Kept before any body is filed: the local reference ends with this call, and the table stores
    // bare pointers.
    m_files.push_back(file);
    for (const ph::Ref<ph::RigidBody>& body : system->bodies) {
        // A copy of the full name, because SetName below replaces it on the body while the trace
        // still needs it.
        const std::string fullName = body->GetName();
        std::string model, own;
        SplitCollisionBodyName(fullName, model, own);
        MarkLayers(const_cast<ph::Shape*>(body->GetShape()));
        body->SetName(own);
        const std::u16string modelName = tpk::ut::ch::ShiftJisToUtf16(model);
        // Bytes that are not Shift-JIS do not come back the same way.
        if (tpk::ut::ch::Utf16ToShiftJis(modelName) != model)
            tpk::DebugPrint(u"MapCollisionTable : model name of body \"%ls\" is not Shift-JIS; filed as \"%ls.hkt\"\n",
                            tpk::ut::ch::ShiftJisToUtf16(fullName).c_str(), modelName.c_str());
        const std::u16string key = modelName + u".hkt";
        // Bodies of one model append to the same slot, which keeps file order; a second file would
        // add to it as well.
        Slot(ResourceKey::Make(key.c_str())).push_back(body.Get());
    }
    return true;
}

}  // namespace map
