// The trailer's barrier unit: its model and collision bodies, the two domes
// and their phantoms, the high-power switch with its cues, and the impact
// splash of an absorbed hit.
#include "game/enemies/walkers/trailer/AlienTrailer_Barrier.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/ParticleObject.h"
#include "game/enemies/walkers/trailer/AlienTrailer.h"
#include "game/objects/GameNetworkLink.h"
#include "platform/physics/World.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Builds the barrier unit on a node of the trailer, keeps it there each step and decides which
// hits it absorbs. SetHighPower only swaps the active flags of the two domes; each dome's own
// machine then notices its flag and opens or closes, putting its phantom into the physics world or
// taking it out. Update carries the node's matrix to the unit model, its bodies, the domes and the
// phantoms. Test sorts the parts of a damage into dome and body hits, and Shutdown breaks both
// domes and cuts the unit's bodies loose.
int32_t AddMaterialTrack(tpm::MaterialAnimation& set, const tpk::TpoValue* element, int32_t kind) {
    const tpk::TpoValue* block = element;
    // The element may be the data block itself or an array whose first entry is the block.
    if (element && element->Is(tpk::TpoValueType::Array)) block = element->GetElement(0);
    // -1 marks a missing track. StartTrack and TrackEnded both accept one, so a model without some
    // tracks still runs its states.
    if (!block || !block->Is(tpk::TpoValueType::Data)) return -1;
    size_t size = 0;
    const uint8_t* data = block->GetData(&size);
    // Parameter files are loaded whole into writable memory; the block is
    // converted where it lies.
    return set.AddTrack(const_cast<uint8_t*>(data), data ? size : 0, kind);
}

namespace {

pal::physics::World* SceneWorld() {
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return holder ? holder->GetWorld() : nullptr;
}

// Rewinds the track even when it is already playing.
void StartTrack(tpm::MaterialAnimation& set, int32_t track, int32_t mode) {
    if (tpm::MaterialAnimation::Track* t = set.GetTrack(track)) {
        t->playing = true;
        t->mode = mode;
        t->state.time = 0.0f;
    }
}

}  // namespace

// ---- One dome ----

AlienTrailer_Barrier::Barrier::~Barrier() {
    // The phantom uses a shape that came from the file, so it leaves the world and is released
    // before the file is.
    RemovePhantom();
    phantom.Release();
    file.Release();
}

void AlienTrailer_Barrier::Barrier::Build(AlienTrailer* trailer, const Matrix& at, const tpk::TpoDocument& document,
                                          const char16_t* modelKey, const char16_t* collisionKey,
                                          const char16_t* tracksKey, int32_t* bodyIndex) {
    if (!model.CreateFromParameter(at, document, modelKey, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"AlienTrailer_Barrier::Build( no model : %ls)\n", modelKey);
    // Hidden until State_Opening shows it, whatever the model's own default is.
    Show(false);

    const char16_t* path = document.GetString(collisionKey, u"");
    const pal::physics::PhysicsSystemData* system = nullptr;
    if (path && *path && file.Open(path)) system = file.GetFirstPhysicsSystem();
    const pal::physics::RigidBody* first = system && !system->bodies.empty() ? system->bodies[0].Get() : nullptr;
    // Only the shape of the first body in the first physics system is used; the body itself never
    // enters the world here.
    if (first && first->GetShape()) {
        phantom = pal::physics::ShapePhantom::Create(first->GetShape(), xgs::havok::MatrixToTransform(at), kPhantomFilter);
    }
    if (phantom) {
        // The property holds the address of the team field, so a later change of team needs no new
        // property. The dome must therefore not move in memory while the phantom lives.
        phantom->SetProperty(xgs::havok::kPropertyTeam, xgs::havok::PointerProperty(&team));
        // The pointer is kept untyped, so the cast settles which base class it points to; a reader
        // has to take it back as the same type.
        phantom->SetProperty(xgs::havok::kPropertyOwner,
                             xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(trailer)));
        // A dome without a phantom takes no number, which shifts the numbers of the parts built
        // after it.
        phantom->SetProperty(xgs::havok::kPropertyPartIndex, static_cast<uint64_t>((*bodyIndex)++));
        GetGameNetwork().RegisterPhantomKey(*phantom);
    } else {
        // Without the body's shape there is nothing for hits to strike: the
        // dome shows but absorbs nothing.
        tpk::DebugPrint(u"AlienTrailer_Barrier::Build( no rigid body in the collision file : %ls)\n",
                        path ? path : u"");
    }

    materials.SetInstance(model.GetMaterialTarget());
    const tpk::TpoValue* list = document.FindValue(tracksKey);
    // One kind per track, in the order of the track indices and of the parameter list.
    const int32_t kinds[kTrackCount] = {0, 2, 2, 1, 2};
    for (int32_t i = 0; i < kTrackCount; ++i)
        tracks[i] = AddMaterialTrack(materials, list ? list->GetElement(i) : nullptr, kinds[i]);
    StartTrack(materials, tracks[kTrackIdle], 2);
    agent.Bind(this, &record);
    ChangeState(&Barrier::State_Closed);
}

void AlienTrailer_Barrier::Barrier::Show(bool shown) {
    // The model flag and the occlusion entry have to change together, so that both agree on
    // whether the dome shows.
    model.shown = shown ? 1 : 0;
    if (xgl::anm::ModelOcclusion* occlusion = model.GetOcclusion()) occlusion->SetShown(shown);
}

void AlienTrailer_Barrier::Barrier::AddPhantom() {
    pal::physics::World* world = SceneWorld();
    // The world check makes a second call harmless: a phantom that is already in a world is not
    // added again.
    if (phantom && world && !phantom->GetWorld()) world->AddPhantom(phantom.Get());
}

void AlienTrailer_Barrier::Barrier::RemovePhantom() {
    if (!phantom) return;
    // Uses the world the phantom is really in, so removal does not depend on the current scene
    // world and does nothing for a closed dome.
    if (pal::physics::World* world = phantom->GetWorld()) world->RemovePhantom(phantom.Get());
}

bool AlienTrailer_Barrier::Barrier::TrackEnded(int32_t track) {
    tpm::MaterialAnimation::Track* t = materials.GetTrack(track);
    // A missing or stopped track counts as ended; otherwise a dome without an opening or closing
    // track would stay in that state for good.
    return !t || !t->playing || t->state.time >= t->state.length;
}

void AlienTrailer_Barrier::Barrier::RestartHitTrack() {
    tpm::MaterialAnimation::Track* t = materials.GetTrack(tracks[kTrackHit]);
    // Hits that land while the flash still plays do not restart it, so rapid fire shows whole
    // flashes.
    if (!t || (t->playing && !TrackEnded(tracks[kTrackHit]))) return;
    StartTrack(materials, tracks[kTrackHit], 0);
    ++hitTracksStarted;
}

void AlienTrailer_Barrier::Barrier::Update(const xgs::game::UpdateContext& context, const Matrix& at) {
    // The state step comes first, so a phantom added by it is moved to the current place within
    // the same update.
    StateMachine::Step(record, context);
    // Moved even while the dome is closed and the phantom is in no world.
    if (phantom) phantom->SetTransform(xgs::havok::MatrixToTransform(at));
    tpm::ModelGpuData& nodes = model.Nodes();
    if (!nodes.nodes.empty()) {
        nodes.nodes[0].world = at;
        nodes.UpdateWorldMatrices(0);
    }
    materials.Update(static_cast<uint32_t>(context.stepsLeft), 1.0f);
}

void AlienTrailer_Barrier::Barrier::UpdateTransform() {
    if (model.GetOcclusion()) model.UpdateTransform();
}

void AlienTrailer_Barrier::Barrier::State_Closed(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The closing track is left at its end by State_Closing and is stopped here, once the dome
        // is about to be hidden.
        if (tpm::MaterialAnimation::Track* t = materials.GetTrack(tracks[kTrackClose])) t->playing = false;
        Show(false);
        return;
    }
    if (phase == 1 && active) ChangeState(&Barrier::State_Opening);
}

void AlienTrailer_Barrier::Barrier::State_Opening(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Hits are absorbed from the first step of the opening, before the dome has fully
        // appeared.
        AddPhantom();
        StartTrack(materials, tracks[kTrackOpen], 0);
        Show(true);
        return;
    }
    // An opening dome opens fully even when it was switched off meanwhile.
    if (phase == 1 && TrackEnded(tracks[kTrackOpen])) ChangeState(&Barrier::State_Open);
}

void AlienTrailer_Barrier::Barrier::State_Open(int32_t phase, void*, void*) {
    if (phase == 1 && !active) ChangeState(&Barrier::State_Closing);
}

void AlienTrailer_Barrier::Barrier::State_Closing(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The reverse of opening: the dome stops absorbing at once and only the picture fades. It
        // can reopen only after passing through State_Closed.
        RemovePhantom();
        StartTrack(materials, tracks[kTrackClose], 1);
        return;
    }
    if (phase == 1 && TrackEnded(tracks[kTrackClose])) ChangeState(&Barrier::State_Closed);
}

// Has no exit of its own and ignores the active flag, so a broken dome does not open again through
// SetHighPower.
void AlienTrailer_Barrier::Barrier::State_Broken(int32_t phase, void*, void*) {
    if (phase != 0) return;
    RemovePhantom();
    StartTrack(materials, tracks[kTrackBreak], 1);
}

// ---- The unit ----

AlienTrailer_Barrier::~AlienTrailer_Barrier() {
    if (startCue) startCue->Stop();
    startCue.Reset();
    collision.Release();
}

// Falls back to the trailer's own matrix for an invalid node, and to identity without an owner.
// The reference points into the node list and holds only while that list is not resized.
const Matrix& AlienTrailer_Barrier::NodeWorld() const {
    if (owner && node >= 0) {
        const std::vector<tpm::InstanceNode>& nodes = owner->Model().Nodes().nodes;
        if (static_cast<size_t>(node) < nodes.size()) return nodes[static_cast<size_t>(node)].world;
    }
    return owner ? owner->GetWorld() : tpk::mt::kIdentityMatrix;
}

void AlienTrailer_Barrier::Build(AlienTrailer* trailer, int32_t nodeIndex, const tpk::TpoDocument& document,
                                 int32_t* bodyIndex) {
    // Both fields must be set before NodeWorld is called below.
    owner = trailer;
    node = nodeIndex;
    soundState = 0;
    const Matrix at = NodeWorld();
    if (!unitModel.CreateFromParameter(at, document, kKeyUnitModel, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"AlienTrailer_Barrier::Build( no model : %ls)\n", kKeyUnitModel);
    if (!unitModel.Nodes().nodes.empty()) {
        unitModel.Nodes().nodes[0].world = at;
        unitModel.Nodes().UpdateWorldMatrices(0);
    }
    xgl::anm::CASController& controller = unitModel.Controller();
    if (controller.IsInitialized()) {
        mainLayer = controller.FindLayer(u"main");
        rollClip = mainLayer >= 0 ? controller.GetAnimationIndex(mainLayer, u"roll", true) : -1;
    }

    // The counter runs through the parts in build order: starting at 5, the small dome takes 5 and
    // the large one 6 when both have phantoms. Changing the order renumbers the parts.
    barriers[kSmall].Build(trailer, at, document, kKeySmallModel, kKeySmallCollision, kKeySmallTracks, bodyIndex);
    barriers[kLarge].Build(trailer, at, document, kKeyLargeModel, kKeyLargeCollision, kKeyLargeTracks, bodyIndex);

    // The bodies are keyframed: they follow the model's pose until State_Shutdown cuts them loose.
    if (collision.Initialize(&unitModel, document.FindValue(kKeyUnitCollision), RagdollController::kModeKeyframed,
                             bodyIndex, trailer)) {
        collision.SetCollisionFilterInfo(kCollisionLayer);
        // The unit sits on the trailer's walking body: its bodies must not push it.
        if (pal::physics::RigidBody* walker = trailer->Walk().body.GetRigidBody()) collision.KeepApartFrom(walker);
        for (size_t i = 0; i < collision.GetBodyCount(); ++i)
            if (pal::physics::RigidBody* body = collision.GetBody(i).rigidBody.Get()) body->SetGravityFactor(kGravityFactor);
    } else {
        tpk::DebugPrint(u"AlienTrailer_Barrier::Build( no collision : %ls)\n", kKeyUnitCollision);
    }

    unitMaterials.SetInstance(unitModel.GetMaterialTarget());
    const tpk::TpoValue* tracks = document.FindValue(kKeyUnitTracks);
    const int32_t kinds[2] = {0, 2};
    for (int32_t i = 0; i < 2; ++i) unitTracks[i] = AddMaterialTrack(unitMaterials, tracks ? tracks->GetElement(i) : nullptr, kinds[i]);
    StartTrack(unitMaterials, unitTracks[0], 2);

    agent.Bind(this, &record);
    // Entering this state starts the roll clip, so the layer and clip must have been looked up by
    // now.
    agent.ChangeState(&AlienTrailer_Barrier::State_Idle);
    startPreset = endPreset = audio::SePreset{};
    // Set before the lookups so that a preset that is not found stays without a cue, which PlayCue
    // skips.
    startPreset.cueId = endPreset.cueId = audio::kNoCue;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) {
        player->GetSePreset(kStartCue, &startPreset);
        player->GetSePreset(kEndCue, &endPreset);
    }
    // soundState is already 0, so this plays no cue; it only marks the small dome active, which
    // opens on the first update.
    SetHighPower(0);
}

void AlienTrailer_Barrier::PreUpdate() {
    xgl::anm::CASController& controller = unitModel.Controller();
    if (!controller.IsInitialized() || mainLayer < 0) return;
    // The clip time advances first, then the pose is computed from it, and the clip events go out
    // last.
    controller.Update(1.0f);
    controller.ComputePose(mainLayer);
    controller.DispatchEvents();
}

void AlienTrailer_Barrier::Update(const xgs::game::UpdateContext& context) {
    const Matrix& at = NodeWorld();
    // The held start cue travels with the trailer; the end cue stays where it began.
    if (startCue) startCue->SetPosition(at.GetRow(3));
    StateMachine::Step(record, context);
    collision.Update();
    if (!unitModel.Nodes().nodes.empty()) {
        unitModel.Nodes().nodes[0].world = at;
        unitModel.Nodes().UpdateWorldMatrices(0);
    }
    // Runs after the node matrices are refreshed, so the bodies take this step's pose and not the
    // previous one.
    collision.ApplyAnimationPose();
    const int32_t team = owner ? owner->GetTeam() : -1;
    for (Barrier& b : barriers) {
        // Refreshed each step because the phantom's team property reads this field through its
        // address.
        b.team = team;
        b.Update(context, at);
    }
    unitMaterials.Update(static_cast<uint32_t>(context.stepsLeft), 1.0f);
}

void AlienTrailer_Barrier::UpdateTransforms() {
    unitModel.UpdateTransform();
    for (Barrier& b : barriers) b.UpdateTransform();
}

void AlienTrailer_Barrier::PlayCue(const audio::SePreset& preset, bool hold) {
    if (!preset.HasCue()) return;
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (!player) return;
    xgl::anm::SoundPlaybackHandle playback = player->Play3D(preset, NodeWorld().GetRow(3));
    // Only the start cue is held, as it must be moved and later faded; other sounds play out by
    // themselves.
    if (hold) startCue = playback;
}

void AlienTrailer_Barrier::FadeStartCue() {
    if (startCue) startCue->FadeOut(kCueFadeSeconds);
    // The handle is dropped after the fade begins, so a second call does nothing.
    startCue.Reset();
}

void AlienTrailer_Barrier::SetHighPower(int32_t flag) {
    const uint8_t on = flag != 0 ? 1 : 0;
    barriers[kSmall].active = on ? 0 : 1;
    barriers[kLarge].active = on;
    // The flags are written on every call, but cues and their counters react only to a change: two
    // calls with 1 give one start cue.
    if (on == soundState) return;
    soundState = on;
    if (on) {
        PlayCue(startPreset, true);
        ++startCues;
    } else {
        FadeStartCue();
        PlayCue(endPreset, false);
        ++endCues;
    }
}

void AlienTrailer_Barrier::Shutdown() {
    agent.ChangeState(&AlienTrailer_Barrier::State_Shutdown);
    StartTrack(unitMaterials, unitTracks[1], 1);
}

void AlienTrailer_Barrier::State_Idle(int32_t phase, void*, void*) {
    if (phase != 0) return;
    xgl::anm::CASController& controller = unitModel.Controller();
    if (controller.IsInitialized() && mainLayer >= 0 && rollClip >= 0) controller.PlayIndex(mainLayer, rollClip, 0);
}

void AlienTrailer_Barrier::State_Shutdown(int32_t phase, void*, void*) {
    if (phase != 0) return;
    FadeStartCue();
    // GetBody(0) needs at least one body, which is not given when the collision failed to load.
    if (collision.GetBodyCount() > 0)
        collision.ActivateRigidBody(collision.GetWorld(), &collision.GetBody(0), RagdollController::kCutAll);
    for (Barrier& b : barriers) b.ChangeState(&Barrier::State_Broken);
}

// ---- Hits ----

int32_t AlienTrailer_Barrier::BarrierOf(const pal::physics::WorldObject* body) const {
    if (!body) return -1;
    for (int32_t i = 0; i < kBarrierCount; ++i)
        if (barriers[i].phantom && barriers[i].phantom.Get() == body) return i;
    return -1;
}

// Every part on a dome splashes, but only the part nearest to the damage position decides
// absorption. With a dome part 2 away and a body part 3 away, 4 < 9 and the hit is absorbed; with
// the distances exchanged the dome still splashes but the hit gets through.
AlienTrailer_Barrier::HitTest AlienTrailer_Barrier::Test(const DamageInfo& damage) {
    HitTest result;
    float nearest = 0.0f;
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const RefPair& part = damage.parts[i];
        const int32_t which = BarrierOf(part.body.Get());
        if (which >= 0) {
            SpawnImpact(part.position, part.normal, damage.amount);
            barriers[which].RestartHitTrack();
        }
        const float d = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(part.position, damage.position));
        if (result.entry < 0 || d < nearest) {
            nearest = d;
            result.entry = static_cast<int32_t>(i);
            result.barrier = which;
        }
    }
    // A damage without parts also counts as absorbed, with entry left at -1.
    result.absorbed = result.entry < 0 || result.barrier >= 0;
    return result;
}

void AlienTrailer_Barrier::SpawnImpact(const Vector& point, const Vector& normal, float damage) {
    // Counts every call, while impactBursts counts only those whose particles were really created.
    ++impacts;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) {
        audio::SePreset preset;
        if (player->GetSePreset(kImpactCue, &preset) && preset.HasCue()) player->Play3D(preset, point);
    }
    const float s = std::min(kImpactScale * damage, kImpactLargest);
    // Written as a negation so that a NaN size is rejected as well as one that is too small. The
    // sound has already played by then.
    if (!(s >= kImpactLeast)) return;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    const xgs::game::ViewDistance view = system->QueryViewDistance(point, 5.0f * s);
    // The reach grows with the splash: one of twice the size is still drawn at twice the distance.
    if (!view.visible || view.distance > 5.0f * s * kImpactViewReach) return;
    ParticleObject::InitParam p;
    p.m_texture_name = kImpactTexture;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) p.m_texture = effects->GetTexture(kImpactTexture);
    p.m_initial_count = 32;
    p.m_life_min = p.m_life_max = 60;
    p.m_blend_mode = 2;
    p.m_velocity_damping = 0.8f;
    p.m_acceleration = {0.0f, -0.0027240696f, 0.0f, 1.0f};
    p.m_position = point;
    p.m_direction = normal;
    // The sparks leave at right angles to the normal: a ring on the dome.
    p.m_cone_angle_min = p.m_cone_angle_max = 1.5707964f;
    // Speed, size and shrinking all scale with s, so a stronger hit gives a larger ring of the
    // same number of particles and the same life.
    p.m_speed_min = p.m_speed_max = 0.8f * s;
    p.m_size_min = p.m_size_max = 1.6f * s;
    p.m_size_growth = -(0.1f * s / 60.0f);
    p.m_color_start_a = {0.5f, 0.25f, 0.5f, 1.0f};
    p.m_color_end.x = 0.0f;
    p.m_color_end.z = 0.0f;
    if (CreateParticleObject(*system, nullptr, p)) {
        ++impactBursts;
        lastImpactSize = s;
    }
}
