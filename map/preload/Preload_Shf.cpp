/*
 * Turns one height-field file into a drawn terrain piece and a fixed physics body. Preload_Shf
 * first has the renderer set up from the buffer and then builds a TerrainBody from the same bytes,
 * which checks them, unpacks heights and material numbers, and creates the shape and the body. The
 * body is queued for the world through the map manager instead of being added at once. The two
 * halves fail separately: without a renderer the piece still collides, while without a body the
 * preload factory drops it.
 */
#include "map/preload/Preload_Shf.h"

#include <memory>

#include "base/data/Tpo.h"
#include "base/math/Quaternion.h"
#include "base/text/DebugPrint.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapRendererLink.h"
#include "map/rendering/ShfRender.h"
#include "map/physics/RigidBody.h"
#include "map/preload/HeightFieldData.h"
#include "platform/physics/World.h"

namespace map {

namespace {

// The material number of each material entry, in table order.
std::vector<uint32_t> MaterialNumbers(const uint8_t* data, size_t size) {
    const uint32_t count = HeightFieldData::MaterialCount(data);
    // Starts at 0 and keeps one slot per entry, so entries that are skipped do not shift the
    // numbers behind them. Samples index this table directly.
    std::vector<uint32_t> numbers(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        size_t room = 0;
        const uint8_t* blob = HeightFieldData::MaterialDocument(data, size, i, &room);
        if (!blob) continue;
        // Attaching can convert the document in place, which is why the const is cast away for it.
        tpk::TpoDocument document;
        // A blob that is no parameter file leaves the number at 0 (Attach
        // writes the trace line).
        if (!document.Attach(const_cast<uint8_t*>(blob), room)) continue;
        numbers[i] = static_cast<uint32_t>(document.GetInt(u"material", 0));
    }
    return numbers;
}

}  // namespace

// Each early return leaves the body null, and that is how a caller learns of the refusal.
TerrainBody::TerrainBody(uint8_t* data, size_t size, const tpk::mt::Matrix& world, const char16_t* name) {
    if (!name) name = u"terrain piece";
    // Must come before the getters, which expect native order. On a file that is already converted
    // it checks again and writes nothing.
    if (!HeightFieldData::ConvertByteOrder(data, size, name)) return;
    if (const char16_t* rule = HeightFieldData::CheckGeometry(data)) {
        tpk::DebugPrint(u"TerrainBody : %ls refused: %ls (cell size %g x %g, heights %g to %g)\n", name, rule,
                        static_cast<double>(HeightFieldData::CellX(data)),
                        static_cast<double>(HeightFieldData::CellZ(data)),
                        static_cast<double>(HeightFieldData::Lowest(data)),
                        static_cast<double>(HeightFieldData::Highest(data)));
        return;
    }
    const float cellX = HeightFieldData::CellX(data), cellZ = HeightFieldData::CellZ(data);
    const uint32_t width = HeightFieldData::Width(data);
    const uint32_t depth = HeightFieldData::Depth(data);
    // Multiplied as size_t because the later byte sizes pass 32 bits for large grids; the count
    // itself fits the 32-bit loop index.
    const size_t n = size_t{width} * depth;
    const std::vector<uint32_t> table = MaterialNumbers(data, size);
    std::vector<float> heights(n);
    // A member, unlike heights, so the table whose pointer goes into the description outlives this
    // constructor.
    m_materials.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        heights[i] = HeightFieldData::Height(data, i);
        const uint16_t index = HeightFieldData::MaterialIndex(data, i);
        // The file check does not cover these indices, so they are tested here: with 3 entries, a
        // sample naming entry 7 gets material number 0.
        m_materials[i] = index < table.size() ? table[index] : 0;
    }
    pal::physics::HeightFieldDesc desc;
    desc.columns = width;
    desc.rows = depth;
    desc.heights = heights.data();
    // Samples stand one cell apart in x and z; y stays at 1 because the heights are in world units
    // already.
    desc.scale = {cellX, 1.0f, cellZ, 0.0f};
    // The library's default split runs from (x + 1, z) to (x, z + 1).
    desc.flipSplit = false;
    desc.sampleTable = m_materials.data();
    m_shape = pal::physics::CreateHeightFieldShape(desc);
    if (!m_shape) {
        tpk::DebugPrint(u"TerrainBody : %ls refused by the physics layer\n", name);
        return;
    }
    pal::physics::RigidBodyInfo info;
    info.m_shape = m_shape.Get();
    info.m_motionType = pal::physics::MotionType::Fixed;
    info.m_friction = kFriction;
    info.m_restitution = kRestitution;
    info.m_linearDamping = 0.0f;
    info.m_collisionFilterInfo = kFilterInfo;
    tpk::mt::Quaternion rotation;
    tpk::mt::Quaternion::FromMatrix(rotation, world);
    // Rounding in the matrix can leave the quaternion slightly off unit length, so it is
    // normalised before it becomes the body's rotation.
    tpk::mt::Quaternion::Normalize(rotation);
    const tpk::mt::Vector at = world.GetRow(3);
    info.SetPlacement({at.x, at.y, at.z, 1.0f}, {rotation.x, rotation.y, rotation.z, rotation.w});
    m_body = pal::physics::RigidBody::Create(info);
    if (!m_body) tpk::DebugPrint(u"TerrainBody : %ls refused by the physics layer\n", name);
}

TerrainBody::~TerrainBody() {
    MapMgr* manager = MapMgr::GetInstance();
    // Without a body or a manager there is nothing to take back. Otherwise the queued work that
    // names this body has to be dealt with before the member handle is released.
    if (!m_body || !manager) return;
    manager->entityBatch.QueueRemove(m_body.Get());
    manager->WithdrawCommands(m_body.Get());
}

Preload_Shf::Preload_Shf(const PreloadParam& param) : Preload_Base(param) {
    // Leaves both the renderer and the terrain empty, so the accessor for the terrain gives null
    // and the factory refuses the piece.
    if (!param.shf.data) return;
    const char16_t* name = param.baseName ? param.baseName : u"";
    // The map's main file buffer is ours: the renderer's set-up converts
    // the piece in place before anything else reads it.
    TerrainRenderParam render;
    render.path = name;
    render.file = const_cast<uint8_t*>(param.shf.data);
    render.size = param.shf.size;
    render.colors = const_cast<uint8_t*>(param.colors.data);
    // The size is forced to 0 when the pointer is null, so the pair cannot disagree; the normals
    // follow the same rule.
    render.colorsSize = param.colors.data ? param.colors.size : 0;
    render.normals = const_cast<uint8_t*>(param.normals.data);
    render.normalsSize = param.normals.data ? param.normals.size : 0;
    render.world = param.world;
    render.manager = param.manager;
    render.resources = param.manager ? param.manager->Resources().Get() : nullptr;
    m_render = GetMapRendererLink().CreateTerrainRenderer(render);
    // Null in place of an empty name makes TerrainBody use its own fallback text in trace lines.
    m_terrain = std::make_unique<TerrainBody>(const_cast<uint8_t*>(param.shf.data), param.shf.size, param.world,
                                              *name ? name : nullptr);
    if (pal::physics::RigidBody* body = m_terrain->Body()) {
        // The piece's own user information, whatever its class record says;
        // the owner follows when the piece's map object exists.
        body->SetProperty(kBodyPropertyOwner, 0);
        body->SetProperty(kBodyPropertyIndex, TerrainBody::kIndex);
        body->SetProperty(kBodyPropertyClassWord, TerrainBody::kClassCode);
        // The properties are set before the body is queued, so it does not enter the world without
        // them. With no manager the body exists but is not queued.
        if (param.manager) {
            param.manager->entityBatch.QueueAdd(body);
            param.manager->RecordPhysicsOwner(body, this);
        }
    }
    if (!m_render) return;
    m_render->SetShadowCaster(true);
    // Casting is the default: a piece without parameters, or without this key, keeps its shadow,
    // and only a stored 0 turns it off.
    if (param.params && param.params->IsAttached())
        m_render->SetShadowCaster(param.params->GetInt(u"CasterShadow_Enable", 1) != 0);
}

Preload_Shf::~Preload_Shf() = default;

void Preload_Shf::Withdraw() {
    pal::physics::RigidBody* body = m_terrain ? m_terrain->Body() : nullptr;
    // The body may still be waiting in the batch, or be absent, so it is removed only if it is in
    // a world.
    if (body && body->GetWorld()) body->GetWorld()->RemoveEntity(body);
    if (m_render) m_render->Unregister();
}

}  // namespace map
