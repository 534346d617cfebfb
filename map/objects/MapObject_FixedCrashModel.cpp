/*
 * Builds the standing remainder of a broken model from the crash records of a collapse request.
 * The constructor walks the piece records first, turning them into render items and static bodies,
 * then places the main model and its collision, and finally hands the gathered items to the model
 * renderer as one render object. That order matters because the walk also finds m_local, the
 * matrix the main model and its collision are placed with. The factory at the top is the map
 * manager's way in, both for this object and for the moving collapse.
 */
#include <algorithm>
#include <cstring>

#include "base/math/Quaternion.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "map/loading/MapLodScales.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapModelRenderer.h"
#include "map/loading/MapPlacement.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/rendering/MapRenderer.h"
#include "map/resource/Holder_Collision.h"

namespace map {

namespace {

using tpk::mt::Matrix;

// The record's rotation (identity when absent) then its position.
Matrix PieceMatrix(const CrashRecords& records, const uint8_t* record) {
    // Rows are vectors, so the position belongs in row 3. It is written after the rotation so that
    // FromQuaternion cannot overwrite it.
    Matrix m = tpk::mt::kIdentityMatrix;
    if (const uint8_t* q = records.Offset(record, 8, 16)) {
        tpk::mt::Quaternion rotation;
        std::memcpy(&rotation.x, q, 16);
        Matrix::FromQuaternion(m, rotation);
    }
    if (const uint8_t* p = records.Offset(record, 12, 12)) {
        float at[3];
        std::memcpy(at, p, 12);
        for (int k = 0; k < 3; ++k) m.m[3][k] = at[k];
    }
    return m;
}

// An empty handle stands for a missing manager, store or name, so callers test the handle and not
// the arguments.
tpk::ut::SmartPtr<res::Holder> Resource(MapMgr* manager, const char16_t* name, const char16_t* type) {
    if (!manager || !manager->Resources() || !name || !*name) return {};
    return manager->Resources()->Store().GetResource(name, type);
}

bool IsModel(const tpk::ut::SmartPtr<res::Holder>& holder) {
    return holder && (holder->Kind() == res::HolderKind::Model || holder->Kind() == res::HolderKind::SkinningModel);
}

// Returns true only when bodies were made; callers set the user info on that condition.
bool AddStaticBodies(MapMgr* manager, const char16_t* name, const Matrix& world, int32_t filter, RigidBody& body,
                     std::vector<tpk::ut::SmartPtr<res::Holder>>& keep) {
    tpk::ut::SmartPtr<res::Holder> holder = Resource(manager, name, u"hkt");
    if (!holder || holder->Kind() != res::HolderKind::Collision) return false;
    // The handle is kept before the bodies are made, so the collision resource stays loaded as
    // long as the bodies that came from it.
    keep.push_back(holder);
    return static_cast<const res::Holder_Collision&>(*holder).CreateBodies(body, world, filter);
}

// Makes the collapse and the fixed remainder of the map manager's requests.
class CrashModelFactory final : public CollapseFactory {
public:
    // This and CreateCollapse share Make and differ just in the scene system method they pass.
    void CreateFixedRemainder(const CollapseRequest& request) override {
        Make(request, &xgs::game::System::CreateMapObject_FixedCrashModel);
    }
    void CreateCollapse(const CollapseRequest& request) override {
        Make(request, &xgs::game::System::CreateMapObject_CrashModel);
    }

private:
    // The object from a copy of the request's record, at its matrix; the
    // manager adopts it so that it forgets the map at unload.
    template <typename Create>
    static void Make(const CollapseRequest& request, Create create) {
        // A request whose parameter is absent or of another type is dropped without a trace, as is
        // one that comes while there is no scene system.
        auto* param = dynamic_cast<MapObject_CrashModel::InitParam*>(request.param.Get());
        xgs::game::System* scene = xgs::game::System::GetInstance();
        if (!param || !scene) return;
        // The create methods take a non-const reference, so they get a copy and the request's own
        // record stays as it was.
        MapObject_CrashModel::InitParam copy(*param);
        MapObject_Base* object = (scene->*create)(&request.world, copy);
        if (param->owner && object)
            param->owner->AdoptObject(tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf()));
    }
};

// The map manager is given a plain pointer to this object, which has static lifetime and is never
// freed through it.
CrashModelFactory g_crashFactory;

}  // namespace

void InstallCollapseFactory() { MapMgr::SetCollapseFactory(&g_crashFactory); }

void UninstallCollapseFactory() { MapMgr::SetCollapseFactory(nullptr); }

// The base constructor runs first and provides owner, classRecord and mapoRecord, which the steps
// below read.
MapObject_FixedCrashModel::MapObject_FixedCrashModel(MapObject_CrashModel::InitParam& param)
    : MapObject_Base(param) {
    if (classRecord) {
        if (const tpk::TpoValue* shadow = params.FindValue(u"CasterShadow_Enable")) m_shadow = shadow->value != 0;
    }
    const CrashRecords records = CrashRecords::Of(owner);
    float radius = 0.0f;
    records.Float(mapoRecord, 12, radius);
    // The draw distance starts at the squared radius, and the pieces can only raise it: a radius
    // of 30 gives 900, and a piece with 1200 then makes it 1200.
    float distance = radius * radius;
    // The render object keeps a pointer to this object's matrix, so it has to be detached before
    // this object goes.
    m_object.worldMatrix = &GetWorld();
    bool afterEffectPiece = false;
    // The flag carries over from one record to the next. With first bytes 1, 1, 0, 0 the third
    // record sets m_local and the fourth is passed over, because the flag is already cleared.
    for (const CrashPieceEntry& entry : param.pieces) AddPieceItems(records, entry, distance, afterEffectPiece);
    const tpk::ut::SmartPtr<res::Holder> mainModel = Resource(owner, records.Text(mapoRecord, 16), u"mb");
    if (IsModel(mainModel)) {
        m_items.Append();
        RenderItemDesc& desc = m_items.Back();
        const float x = m_local.m[3][0], y = m_local.m[3][1], z = m_local.m[3][2];
        // The added 1 keeps the divisor from reaching zero at the origin. A position of (1, 2, 2)
        // with variation 0.5 gives 1/10 + 2.5 = 2.6.
        const float key = 1.0f / (x * x + y * y + z * z + 1.0f) + (y + param.variation);
        RenderItemDesc::Init(desc, m_local, mainModel, distance, nullptr, key);
    }
    const tpk::ut::SmartPtr<ModelRenderer> models = owner ? owner->GetMapRenderer().Models()
                                                          : tpk::ut::SmartPtr<ModelRenderer>();
    // A non-empty models handle implies a non-null owner, so owner needs no test of its own here.
    // The shadow bit is set only once the render object has been built.
    if (models && m_items.Count() > 0 && models->BuildRenderObject(m_object, m_items, distance, nullptr, owner))
        owner->RecordSetBit(&m_object, xgs::umbra::Object::kShadowBit, m_shadow);
    if (const char16_t* collision = records.Text(mapoRecord, 20)) {
        Matrix world;
        // With row vectors the left matrix applies first: the piece's local placement, then the
        // object's world matrix.
        Matrix::Multiply(world, m_local, GetWorld());
        if (AddStaticBodies(owner, collision, world, kMainFilter, m_main, m_collisions))
            m_main.SetUserInfo(this, 0, kClassCode, nullptr);
    }
}

// A record whose first byte is 1 adds an item and perhaps bodies; any other record can only supply
// m_local. Both distance and afterEffectPiece are running values shared across the constructor's
// loop.
void MapObject_FixedCrashModel::AddPieceItems(const CrashRecords& records, const CrashPieceEntry& entry,
                                              float& distance, bool& afterEffectPiece) {
    const uint8_t* r = entry.record;
    // The whole record must lie inside the data before its first byte is read. A record that does
    // not is skipped and leaves the flag unchanged.
    if (!records.Contains(r, CrashRecords::kPieceRecordBytes)) return;
    if (r[0] != 1) {
        // The rubble stands where the first piece after an effect piece is.
        if (afterEffectPiece) {
            m_local = PieceMatrix(records, r);
            afterEffectPiece = false;
        }
        return;
    }
    const Matrix p = PieceMatrix(records, r);
    float pieceDistance = 0.0f;
    records.Float(r, 28, pieceDistance);
    TintTable::Colour tint{1.0f, 1.0f, 1.0f, 1.0f};
    const uint8_t* colour = records.Offset(r, 16, 16);
    if (colour) std::memcpy(tint.data(), colour, 16);
    m_items.Append();
    RenderItemDesc& desc = m_items.Back();
    // Without a colour in the record Init receives null, not the white default.
    RenderItemDesc::Init(desc, p, Resource(owner, records.Text(r, 32), u"mb"), pieceDistance,
                         colour ? &tint : nullptr, 0.0f);
    const int32_t kind = Kind();
    const float scale = GetMapLodScales().LodScale(kind);
    for (uint32_t level = 1; level <= 2; ++level) {
        float own = 0.0f;
        records.Float(r, level == 1 ? 36 : 44, own);
        // The larger of the class distance and the record's own one wins, then the scale is
        // applied: class 40, record 60 and scale 1.5 switch at 90. Class distances count from 0,
        // hence level - 1.
        const float d = std::max(classRecord ? MapPlacement::ClassLodDistance(classRecord, level - 1) : 0.0f, own);
        const char16_t* name = records.Text(r, level == 1 ? 40 : 48);
        // A class distance alone does not make a level; the record must also name a model for it.
        if (!name || d <= 0.0f) continue;
        desc.levels[level].model = Resource(owner, name, u"mb");
        desc.levels[level].switchDistance = d * scale;
    }
    distance = std::max(distance, pieceDistance);
    if (const char16_t* collision = records.Text(r, 4)) {
        Matrix world;
        Matrix::Multiply(world, p, GetWorld());
        // The pieces share m_pieces and carry 1 in their user info where the main body carries 0,
        // so the two can be told apart.
        if (AddStaticBodies(owner, collision, world, kPieceFilter, m_pieces, m_collisions))
            m_pieces.SetUserInfo(this, 1, kClassCode, nullptr);
    }
    afterEffectPiece = true;
}

// The bodies are destroyed before m_collisions is cleared, because clearing drops the handles that
// kept their collision resources loaded.
void MapObject_FixedCrashModel::ForgetMap() {
    m_pieces.Destroy();
    m_main.Destroy();
    m_object.Detach();
    m_collisions.clear();
    MapObject_Base::ForgetMap();
}

// The object can go without ForgetMap having run, so the teardown is repeated here. After
// ForgetMap these calls come a second time, so Destroy and Detach must bear repetition.
// m_collisions is released after this body, when the bodies are already gone.
MapObject_FixedCrashModel::~MapObject_FixedCrashModel() {
    m_pieces.Destroy();
    m_main.Destroy();
    m_object.Detach();
    ReleasePreload();
}

}  // namespace map

// The cast is unchecked: the parameter must really be a MapObject_CrashModel::InitParam, as the
// one Make passes is.
map::MapObject_FixedCrashModel* xgs::game::System::CreateMapObject_FixedCrashModel(
    const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<map::MapObject_FixedCrashModel>(world,
                                                       static_cast<map::MapObject_CrashModel::InitParam&>(param));
}
