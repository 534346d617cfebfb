// DemoAirStrike and DemoIndirectFire: reading the strike, sending the plane
// or firing the salvo, the HUD marker and the end of each.
#include "game/airsupport/DemoAirStrike.h"

#include <algorithm>
#include <cmath>

#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/airsupport/BombingPlane.h"
#include "game/bullets/CustomParameter.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Runs two kinds of strike at the position and heading of the object that stands for them. The
// constructors read the parameters and set up the attack, and the Update methods watch for its end
// and remove the object. DemoAirStrike leaves the bombing to a BombingPlane and keeps only a weak
// reference to it, through which a message can still change the bomb damage. DemoIndirectFire
// drives its own emitter, so it has to stay until its shells are done. Both take their seed and
// damage from the same two functions.
constexpr float kStrikeDamageShare = 0.8f;

// A missing key is logged but does not stop the strike; the null value is passed on to FloatOf.
float StrikeFloat(const tpk::TpoDocument& document, const char16_t* key, const char* owner) {
    const tpk::TpoValue* value = document.FindValue(key);
    if (!value) tpk::DebugPrint(u"%hs( no %ls key; 0 is used )\n", owner, key);
    return CustomParameter::FloatOf(value);
}

const tpk::TpoValue* StrikeNode(const tpk::TpoDocument& document, const char16_t* key, const char* owner) {
    const tpk::TpoValue* value = document.FindValue(key);
    if (!value) tpk::DebugPrint(u"%hs( no %ls key; nothing is fired )\n", owner, key);
    return value;
}

}  // namespace

// Derives the seed from the place, so a strike at the same position gets the same seed: (100, 2,
// -50.5) gives -10100. A zero in any finite coordinate gives 0.
int32_t AirStrikeSeed(const Vector& position) {
    // Converting a float outside the int32 range is undefined in C++, so such products all become
    // INT32_MIN; 2000 x 100 x 20000 = 4e9 is one of them.
    const float product = position.x * position.y * position.z;
    // 2^31 is exact in float; the range check keeps NaN out as well.
    if (!(product >= -2147483648.0f && product < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(product);
}

// The level is scaled by difficulty before the base applies. If the scaled level is 1, a base of
// 1000 gives 1000 / 10 x 0.8 = 80.
float AirStrikeDamage(float level, float base) {
    return GetGameData().ScaleByDifficulty(level) * base / 10.0f * kStrikeDamageShare;
}

// ---- DemoAirStrike ----

DemoAirStrike::DemoAirStrike(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::Update);
    const tpk::TpoDocument document = GetParameterDocument();
    const char* owner = "DemoAirStrike::DemoAirStrike";
    const tpk::TpoValue* objectName = document.FindValue(u"bombing_plane_object");
    const char16_t* planeFile =
        objectName && objectName->Is(tpk::TpoValueType::String) ? objectName->GetString() : nullptr;
    const float speed = StrikeFloat(document, u"bombing_plane_speed", owner);
    const float adjust = StrikeFloat(document, u"bombing_plane_target_adjust", owner);
    const float distance = StrikeFloat(document, u"bombing_plane_target_distance", owner);
    const float height = StrikeFloat(document, u"bombing_plane_height", owner);
    const float spread = StrikeFloat(document, u"bombing_plane_spread", owner);
    m_baseDamage = StrikeFloat(document, u"bombing_plane_damage", owner);
    const tpk::TpoValue* bombs = StrikeNode(document, u"bombing_plane_param", owner);

    const Matrix& world = GetWorld();
    const Vector at = world.GetRow(3);
    const Vector z = world.GetRow(2);
    Matrix start = world;
    // The plane starts kRunIn behind this object along its z axis and `height` above that point.
    // It flies level, so it keeps this altitude to the end.
    start.SetRow(3, {at.x - z.x * kRunIn, at.y - z.y * kRunIn + height, at.z - z.z * kRunIn, 1.0f});
    xgs::game::System* system = xgs::game::System::GetInstance();
    xgs::game::SceneObject* made = nullptr;
    if (system && planeFile) {
        GameObjectBase::InitParam record;
        made = system->CreateSceneObjectFromParameters(&start, planeFile, record);
    }
    // One test covers no scene system, no usable file name, a failed creation and an object of
    // another class.
    auto* plane = dynamic_cast<BombingPlane*>(made);
    if (!plane) {
        tpk::DebugPrint(u"DemoAirStrike( error object. %ls)\n", planeFile ? planeFile : u"");
        // Whatever else the blob made has no business here either.
        if (made) made->Remove();
        Remove();
        return;
    }
    // The bomb node lies in this object's parameter blob, which the plane must keep for itself in
    // case the strike goes first.
    plane->KeepBombParameters(GetSource());
    // The bombs get no owner, and the damage is for level 1 until a message brings another. A
    // negative seed keeps its sign on widening: -10100 becomes 2^64 - 10100.
    plane->StartBombingRun(at, {}, AirStrikeDamage(1.0f, m_baseDamage), spread, speed, adjust, distance, bombs,
                           static_cast<uint64_t>(static_cast<int64_t>(AirStrikeSeed(at))));
    plane->SetTeam(kPlaneTeam, true);
    m_plane = tpk::ut::WeakPtr<xgs::game::SceneObject>(plane->LockSelf());
}

DemoAirStrike::~DemoAirStrike() = default;

// The strike lives as long as its plane, which keeps OnMessage able to reach the emitter.
void DemoAirStrike::Update(const xgs::game::UpdateContext&) {
    // A plane on its way out of the scene counts as gone.
    const xgs::game::SceneObjectHandle plane = m_plane.Lock();
    if (!plane || plane->IsRemoving()) Remove();
}

bool DemoAirStrike::OnMessage(uint32_t code, void* payload) {
    if (code != GameObjectMessage::AirStrike) return false;
    const xgs::game::SceneObjectHandle locked = m_plane.Lock();
    auto* plane = dynamic_cast<BombingPlane*>(locked.Get());
    // Worked out from m_baseDamage and not from the current damage, so repeated messages replace
    // each other and do not add up. The code counts as handled even when the plane is gone or the
    // payload is null.
    if (plane && payload) plane->Emitter().m_bullet_param.m_damage = AirStrikeDamage(*static_cast<const float*>(payload), m_baseDamage);
    return true;
}

// ---- DemoIndirectFire ----

DemoIndirectFire::DemoIndirectFire(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::Update);
    const tpk::TpoDocument document = GetParameterDocument();
    const char* owner = "DemoIndirectFire::DemoIndirectFire";
    const Matrix& world = GetWorld();
    const Vector at = world.GetRow(3);
    m_emitter.Setup(StrikeNode(document, u"indirect_fire_param", owner),
                    static_cast<uint64_t>(static_cast<int64_t>(AirStrikeSeed(at))));
    m_emitter.m_spread = 0.0f;
    m_emitter.m_bullet_param.m_damage = AirStrikeDamage(1.0f, StrikeFloat(document, u"indirect_fire_damage", owner));
    m_emitter.m_position = {at.x, at.y, at.z, 1.0f};
    const Vector z = world.GetRow(2);
    // The salvo takes its yaw from this object's z axis: a z of (1, 0, 0) gives a quarter turn,
    // about 1.57.
    m_emitter.m_base_yaw = std::atan2(z.x, z.z);
    // Nothing is fired yet; the emitter first runs in Update.
    m_emitter.m_active = 1;

    HudPingInfo marker;
    marker.active = 0;  // kind 0: a line, here of no length
    marker.position = {at.x, at.y, at.z, 1.0f};
    marker.vector = marker.position;
    // The spread was set to 0 above, so the explosion size alone decides whether the marker grows
    // past its minimum.
    marker.size = std::max(m_emitter.m_spread + m_emitter.m_bullet_param.m_explosion, kMarkerMinRadius);
    marker.duration = kMarkerSteps;
    marker.colour = {1.0f, 0.0f, 0.0f, 0.5f};
    if (xgs::game::System* system = xgs::game::System::GetInstance())
        system->SendMessageToCameras(GameObjectMessage::HudPing, &marker);
}

DemoIndirectFire::~DemoIndirectFire() = default;

void DemoIndirectFire::Update(const xgs::game::UpdateContext&) {
    m_emitter.Update();
    // Firing, then the shells still in the air, keep the strike.
    if (m_emitter.m_active && m_emitter.Remaining() > 0) return;
    if (!m_emitter.AllChildrenEnded()) return;
    Remove();
}
