// SpiderNet: the web's spinning, its simulation, captures, damage and draw.
#include "game/enemies/insects/SpiderNet.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/math/Geometry.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/enemies/insects/InsectBase.h"
#include "game/objects/GameDataLink.h"
#include "graphics/device/Device.h"
#include "graphics/model/ModelResource.h"
#include "platform/physics/Query.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kNetPi = 3.14159265f;

Vector NetPoint(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

// A point placed by a matrix of row vectors.
Vector NetTransform(const Vector& p, const Matrix& m) {
    // Row 3 of the matrix holds the translation, and the point counts as having w = 1 whatever its
    // own w says. The result gets w = 1 as well, so it can go straight into another transform.
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 1.0f};
}

GameObjectBase* NetOwnerOf(const pal::physics::WorldObject& body) {
    // The property is tested before it is read, since not every body has an owner. The stored
    // pointer is a SceneObject, so the cast gives null for an owner that is no game object, and
    // callers treat that like a body with no owner.
    if (!body.HasProperty(xgs::havok::kPropertyOwner)) return nullptr;
    auto* owner = xgs::havok::PropertyPointer<xgs::game::SceneObject>(body.GetProperty(xgs::havok::kPropertyOwner));
    return owner ? dynamic_cast<GameObjectBase*>(owner) : nullptr;
}

// Every object whose shape penetrates the phantom's, once each.
struct NetPenetrations : pal::physics::CdPointCollector {
    void AddCdPoint(const pal::physics::CdPoint& point) override {
        // The web's shape is a list of triangles, so one body can touch several of them and arrive
        // as several points. The search keeps one entry per body, and CaptureOverlaps then tests
        // each body once per pass.
        if (point.objectB && std::find(objects.begin(), objects.end(), point.objectB) == objects.end())
            objects.push_back(point.objectB);
    }
    std::vector<pal::physics::WorldObject*> objects;
};

void NetPlay(const audio::SePresetList& list, size_t entry, const Vector& position) {
    // An entry past the end of the list or without a cue is silent, so callers need not check the
    // preset data first.
    if (entry >= list.presets.size() || !list.presets[entry].HasCue()) return;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
        player->Play3D(list.presets[entry], position);
}

}  // namespace

SpiderNet::SpiderNet(InitParam& param) : GameObjectBase(param) {
    const tpk::TpoDocument document = GetParameterDocument();
    m_strandWidth = kStrandWidth;
    // Must be set before Build: the rays start from this point and the centre node is made from
    // its address.
    m_centre = NetPoint(GetPosition());
    if (!ReadParameters(document)) return;
    Build(document);
    // Build returns nothing and reports failure by calling Remove. Leaving here keeps a failed web
    // without textures, phantom, updates or a running state.
    if (IsRemoving()) return;

    LoadTextures();
    BuildCapturePhantom();
    if (Create(effects::SceneCell(), GetWorld())) {
        SetBitmask(kTranslucentBit);
        if (Library()) Library()->SetRenderCost(0.0f);
        ApplyProperty(pal::occlusion::kOccluder, false);
    }
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);

    if (!(team == kTeam && (flags & GameObjectFlags::Registered))) SetTeam(kTeam, true);
    // Level 10 is the neutral level: durability is then the plain parameter times the game's
    // factors. OnAiActivate later replaces these values with those for the real strength.
    ApplyLevel(10.0f);
    m_agent.Bind(this, &m_record);
    m_agent.ChangeState(&SpiderNet::StateWeb);
}

SpiderNet::~SpiderNet() {
    // Destroying the records makes their probes let go of the held objects, and this happens while
    // the web itself is still whole. The phantom then leaves its world before the web's reference
    // to it is dropped.
    m_captures.clear();
    m_spiders.clear();
    if (m_phantom && m_phantom->GetWorld()) m_phantom->GetWorld()->RemovePhantom(m_phantom.Get());
    m_phantom.Release();
    m_shape.Release();
    Detach();
}

bool SpiderNet::ReadParameters(const tpk::TpoDocument& document) {
    // The inner radius adjust is not in this list because Build has a default for it. The attached
    // test comes first, so a detached document fails on the first key without being searched.
    for (const char16_t* key : {kKeySearchLength, kKeyRadius, kKeyNodeMin, kKeyNodeMax, kKeySePreset}) {
        if (document.IsAttached() && document.FindIndex(key) >= 0) continue;
        tpk::DebugPrint(u"SpiderNet::SpiderNet( parameter not found : %ls)\n", key);
        Remove();
        return false;
    }
    audio::SePresetList::LoadFromParameter(&m_seList, document.FindValue(kKeySePreset));
    // The hit and the tearing sound; a shorter list plays nothing there.
    m_seList.presets.resize(std::max<size_t>(m_seList.presets.size(), 2));
    return true;
}

void SpiderNet::Build(const tpk::TpoDocument& document) {
    const float searchLength = ParameterFloat(document, kKeySearchLength, 0.0f);
    const float radius = ParameterFloat(document, kKeyRadius, 0.0f);
    const float adjust = ParameterFloat(document, kKeyInnerRadiusAdjust, kDefaultInnerRadiusAdjust);
    const int32_t least = document.GetInt(kKeyNodeMin);
    const int32_t limit = document.GetInt(kKeyNodeMax);

    // The node works on m_centre itself through its address, so the simulation moves the member
    // that the surface, phantom and drawing code read. The same holds for the inner points of the
    // spokes.
    m_centreNode = m_nodes.AddPoint(&m_centre, 1.0f, kRetention, 0);
    // Every peer builds the same web at the same place.
    const Vector at = GetPosition();
    // The order of the additions matters, since float sums in another order can differ in their
    // last bits and so give another seed. All random draws in Build come from this one state, so
    // adding, dropping or reordering a draw changes every later part of the web.
    uint64_t state = std::bit_cast<uint32_t>((at.y + at.x) + at.z);
    // Widening to 64 bits before the subtraction keeps extreme parameter values from overflowing.
    const float span = static_cast<float>(static_cast<int64_t>(limit) - least);
    // With a minimum of 8 and a maximum of 12 the span is 4; a draw of 0.6 gives 2.4, floored to
    // 2, so 10 spokes. As the draw stays below 1, the result here runs from 8 to 11 and does not
    // reach 12.
    const int64_t count = static_cast<int64_t>(least) + static_cast<int64_t>(std::floor(span * tpk::mt::RandomFloat(state)));
    // Fewer than three spokes make no web (none divides the circle by zero);
    // more than kMostSpokes would let the data size the web without bound.
    if (count < kLeastSpokes || count > kMostSpokes) {
        tpk::DebugPrint("SpiderNet::SpiderNet( spoke count %lld outside %d to %d : removed )\n",
                        static_cast<long long>(count), kLeastSpokes, kMostSpokes);
        Remove();
        return;
    }
    const int32_t n = static_cast<int32_t>(count);
    const float startAngle = 2.0f * kNetPi * tpk::mt::RandomFloat(state);
    // Eight spokes stand 45 degrees apart and each may stray by 0.3 of that, 13.5 degrees. Two
    // neighbours that lean towards each other still keep 18 degrees between them, so spokes do not
    // change order round the ring.
    const float step = 2.0f * kNetPi / static_cast<float>(n);
    // The nodes point into the spokes: the array never grows after this.
    m_spokes.assign(static_cast<size_t>(n), Spoke{});
    int32_t anchored = 0;
    for (int32_t i = 0; i < n; ++i) {
        Spoke& spoke = m_spokes[static_cast<size_t>(i)];
        const float a = startAngle + static_cast<float>(i) * step;
        // The axis lies in the local xy plane, pointing along +y at angle 0, so the fan turns
        // about local z. The cone around it also tips spokes a little out of that plane.
        const Vector axis{-std::sin(a), std::cos(a), 0.0f, 0.0f};
        const Vector direction = tpk::mt::RandomDirectionInCone(axis, 0.0f, 0.3f * step, state);
        const Vector local{direction.x * searchLength, direction.y * searchLength, direction.z * searchLength, 1.0f};
        const Vector end = NetTransform(local, GetWorld());
        pal::physics::ClosestRayHitCollector hit;
        xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
        pal::physics::World* world = holder ? holder->GetWorld() : nullptr;
        // Without a physics world no ray is cast and every spoke counts as a miss, so the anchor
        // count below stays at 0 and the web is removed.
        if (world) world->CastRay({xgs::havok::ToPhysics(m_centre), xgs::havok::ToPhysics(end), kRayFilter}, hit);
        if (hit.HasHit()) {
            const float f = hit.GetHit().fraction;
            // The fraction is measured along the whole ray: with an unscaled world matrix, a
            // search length of 20 and a fraction of 0.25 put the anchor 5 units from the centre.
            spoke.anchor = NetPoint(tpk::mt::Vec3Add(m_centre, tpk::mt::Vec3Scale(tpk::mt::Vec3Sub(end, m_centre), f)));
            Vector out = tpk::mt::Vec3Sub(spoke.anchor, m_centre);
            const float d = tpk::mt::Vec3Length(out);
            // For a radius of 10 the near limit is 13. A hit at 12 takes r = 12 x 0.7 = 8.4, while
            // a hit at 15 keeps r = 10.
            const float r = d <= kNearFactor * radius ? d * adjust : radius;
            // The inner point lands between 0.8 r and 1.2 r. For r = 8.4 that is 6.72 to 10.08,
            // short of the anchor at 12; for a far hit 1.2 x radius stays below the limit of 1.3 x
            // radius. An adjust above about 0.83 would let a near spoke's inner point pass its
            // anchor. This draw is made on a hit alone, so the numbers later spokes get depend on
            // which rays struck.
            const float inner = std::max(1.2f * r + (0.8f * r - 1.2f * r) * tpk::mt::RandomFloat(state), 0.0f);
            // A hit right at the centre has no direction to normalise; the zero vector then leaves
            // the inner point on the centre.
            if (d > 0.0f) out = tpk::mt::Vec3Scale(out, 1.0f / d);
            spoke.inner = NetPoint(tpk::mt::Vec3Add(m_centre, tpk::mt::Vec3Scale(out, inner)));
            spoke.anchorNode = m_nodes.AddPoint(&spoke.anchor, 1.0f, kRetention, FollowPointList::kPinned);
            spoke.innerNode = m_nodes.AddPoint(&spoke.inner, 1.0f, kRetention, 0);
            spoke.anchored = 1;
            ++anchored;
            // The message goes out per spoke, so an object struck by three rays receives it three
            // times.
            if (GameObjectBase* object = hit.GetHit().object ? NetOwnerOf(*hit.GetHit().object) : nullptr)
                object->DeliverMessage(kMessageAnchored, nullptr);
        } else {
            // A free spoke has no anchor node, and its anchorNode stays -1. Its inner point sits
            // at the full search length for the moment, until PullFreeSpokes draws it in.
            spoke.anchor = spoke.inner = end;
            spoke.innerNode = m_nodes.AddPoint(&spoke.inner, 1.0f, kRetention, 0);
        }
    }
    if (anchored < kLeastAnchored) {
        tpk::DebugPrint("SpiderNet::SpiderNet( %d of %d spokes anchored : removed )\n", anchored, n);
        Remove();
        return;
    }
    PullFreeSpokes();

    for (int32_t i = 0; i < n; ++i) {
        const Spoke& spoke = m_spokes[static_cast<size_t>(i)];
        // The modulo ties the last spoke back to the first and closes the ring. Eight anchored
        // spokes give 24 links: 8 to the centre, 8 to the anchors and 8 round the ring. Each free
        // spoke has one link fewer.
        m_nodes.AddLink(m_centreNode, spoke.innerNode, 0.5f, 0);
        if (spoke.anchored) m_nodes.AddLink(spoke.innerNode, spoke.anchorNode, 1.0f, FollowPointList::kRope);
        m_nodes.AddLink(spoke.innerNode, m_spokes[static_cast<size_t>((i + 1) % n)].innerNode, 1.0f,
                        FollowPointList::kRope);
    }
    for (Spoke& spoke : m_spokes) {
        // The shift leaves the top three bits, 0 to 7, so c is one of eight multiples of 45
        // degrees and each sector shows one eighth of a round picture centred at (0.5, 0.5). A
        // value of 2 gives c = 90 degrees: the inner corner maps to (0.5, 1.0) and the next one to
        // about (0.15, 0.85).
        const float c = static_cast<float>(tpk::mt::RandomStep(state) >> 61) * (kNetPi / 4.0f);
        spoke.uv[0] = spoke.uv[1] = 0.5f;
        spoke.uv[2] = std::cos(c) * 0.5f + 0.5f;
        spoke.uv[3] = std::sin(c) * 0.5f + 0.5f;
        spoke.uv[4] = std::cos(c + kNetPi / 4.0f) * 0.5f + 0.5f;
        spoke.uv[5] = std::sin(c + kNetPi / 4.0f) * 0.5f + 0.5f;
    }
    // The free nodes start with a push of one unit per step.
    for (FollowPointList::Point& node : m_nodes.points) {
        // A cone as wide as pi covers the full sphere, so the axis given here does not favour any
        // direction.
        const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kNetPi, state);
        node.previous = NetPoint(tpk::mt::Vec3Sub(*node.live, d));
    }
}

void SpiderNet::PullFreeSpokes() {
    const int32_t n = static_cast<int32_t>(m_spokes.size());
    int32_t first = -1;
    for (int32_t i = 0; i < n && first < 0; ++i)
        if (m_spokes[static_cast<size_t>(i)].anchored) first = i;
    if (first < 0) return;
    int32_t a = first;
    // The walk starts at an anchored spoke and ends there again at k = n, which also covers the
    // gap that runs over the end of the array. With 8 spokes and 0, 3 and 5 anchored, the gaps are
    // 1-2, 4 and 6-7.
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = (first + k) % n;
        if (!m_spokes[static_cast<size_t>(i)].anchored) continue;
        // Spokes a+1 .. i-1 hang free between anchored spokes a and i.
        const Vector from = m_spokes[static_cast<size_t>(a)].inner;
        const Vector to = m_spokes[static_cast<size_t>(i)].inner;
        for (int32_t j = (a + 1) % n; j != i; j = (j + 1) % n) {
            Spoke& spoke = m_spokes[static_cast<size_t>(j)];
            Vector onChord, onSpoke;
            // A free inner point moves to the place on the line between its anchored neighbours'
            // inner points that comes closest to its own spoke. The web's edge thus runs straight
            // across a gap instead of reaching out to the search length.
            tpk::mt::ClosestPointsOfSegments(from, to, m_centre, spoke.inner, onChord, onSpoke);
            spoke.inner = NetPoint(onChord);
            // The previous position moves along with the point, since the difference between the
            // two is the node's speed and the jump to the chord must not count as one.
            if (spoke.innerNode >= 0) m_nodes.points[static_cast<size_t>(spoke.innerNode)].previous = spoke.inner;
        }
        a = i;
    }
}

void SpiderNet::LoadTextures() {
    // Missing textures do not stop the web: it is still simulated and still catches.
    if (!m_archive.Open(kTextureArchive)) {
        tpk::DebugPrint(u"SpiderNet: no texture archive %ls\n", kTextureArchive);
        return;
    }
    for (auto [name, texture] : {std::pair{kMembraneTexture, &m_membraneTexture}, std::pair{kStrandTexture, &m_strandTexture}}) {
        // The cast also turns a resource of another type into null, so a wrong entry is reported
        // just like an absent one.
        auto* found = dynamic_cast<tpm::res::TextureResource*>(m_archive.FindResource(u"Texture", name));
        if (found)
            *texture = found->texture;
        else
            tpk::DebugPrint(u"SpiderNet: no texture %ls\n", name);
    }
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (!device.IsCreated()) return;
    xgl::gs::SamplerStateDesc desc;
    desc.Filter = pal::gpu::Filter::MinMagMipLinear;
    desc.AddressU = desc.AddressV = desc.AddressW = pal::gpu::AddressMode::Wrap;
    // The bias picks a mip three levels finer than computed, so level 4 samples as level 1. This
    // keeps more detail in the web at a distance.
    desc.MipLODBias = -3.0f;
    desc.MaxAnisotropy = 1;
    desc.MinLOD = -FLT_MAX;
    desc.MaxLOD = FLT_MAX;
    if (!m_sampler.CreateFromDesc(device, desc)) tpk::DebugPrint("SpiderNet: no sampler state\n");
}

Vector SpiderNet::Inner(int32_t spoke) const {
    const int32_t n = static_cast<int32_t>(m_spokes.size());
    // The index wraps both ways, so callers can ask for i + 1 without a check: with 8 spokes, 8
    // gives spoke 0 and -1 gives spoke 7. There must be at least one spoke, or the modulo divides
    // by zero.
    return m_spokes[static_cast<size_t>(((spoke % n) + n) % n)].inner;
}

void SpiderNet::RefreshPhantomShape() {
    const int32_t n = static_cast<int32_t>(m_spokes.size());
    std::vector<pal::physics::Ref<pal::physics::Shape>> triangles;
    std::vector<const pal::physics::Shape*> children;
    for (int32_t i = 0; i < n; ++i) {
        pal::physics::Ref<pal::physics::Shape> t = pal::physics::CreateTriangleShape(
            xgs::havok::ToPhysics(m_centre), xgs::havok::ToPhysics(Inner(i)), xgs::havok::ToPhysics(Inner(i + 1)));
        // A sector that has folded flat makes no triangle; the rest still catch.
        if (!t) continue;
        // The raw pointer is taken before the move, which hands the reference to the other vector.
        // That vector keeps the triangles alive until the list shape has been made from them.
        children.push_back(t.Get());
        triangles.push_back(std::move(t));
    }
    // When every sector is flat, or the list cannot be made, the last good shape stays in use.
    if (children.empty()) return;
    pal::physics::Ref<pal::physics::Shape> list =
        pal::physics::CreateListShape(children.data(), static_cast<uint32_t>(children.size()));
    if (!list) return;
    m_shape = list;
    if (m_phantom)
        m_phantom->SetShape(m_shape.Get());
}

void SpiderNet::BuildCapturePhantom() {
    RefreshPhantomShape();
    if (!m_shape) return;
    // The triangles are already in world coordinates, so the phantom's transform is the identity;
    // giving it the web's own matrix would apply the placement twice.
    m_phantom = pal::physics::ShapePhantom::Create(m_shape.Get(), pal::physics::Transform{}, kPhantomFilter);
    if (!m_phantom) return;
    AttachBody(*m_phantom);
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    // The phantom is added here only if it has no world yet, so it does not enter one twice.
    if (!m_phantom->GetWorld() && holder && holder->GetWorld()) holder->GetWorld()->AddPhantom(m_phantom.Get());
}

// ---- Level, team and messages ----

void SpiderNet::ApplyLevel(float level) {
    const float divisor = InsectBase::SafeLevel(level, "SpiderNet::ApplyLevel");
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float p = data.GetPlayerCountFactor();
    // Stronger webs sway less. A divisor of 10 gives 0.025, 5 gives 0.0475 and 20 gives 0.01375;
    // for ever larger levels the value nears 0.0025 but stays positive.
    m_hitFactor = ((1.0f / (0.1f * divisor) - 1.0f) * 0.9f) * 0.025f + 0.025f;
    const float base = ParameterFloat(GetParameterDocument(), kKeyDurability, kDefaultDurability);
    maxDurability = level / 10.0f * base * factors.durability * p;
    // Durability goes back to full here, so applying a level to a damaged web also repairs it.
    durability = maxDurability;
    m_captureDamage = level * 0.1f * factors.capture * p;
}

bool SpiderNet::OnAiActivate() {
    ApplyLevel(aiStrength);
    return false;
}

bool SpiderNet::OnTeamChange(TeamID newTeam, bool) {
    m_teamNumber = newTeam;
    return newTeam == kTeam;
}

void SpiderNet::AddSpider(xgs::game::SceneObject* spider) {
    if (!spider) return;
    // The entry holds a weak pointer, so the web does not keep a spider alive; TearDown has to
    // lock it before use. The position is the one at the moment of joining.
    SpiderEntry entry;
    entry.position = spider->GetWorld().GetRow(3);
    entry.spider = tpk::ut::WeakPtr<xgs::game::SceneObject>(spider->LockSelf());
    m_spiders.push_back(entry);
}

bool SpiderNet::OnMessage(uint32_t code, void* payload) {
    if (code == kMessageAddSpider) {
        if (payload) AddSpider(*static_cast<xgs::game::SceneObject**>(payload));
        return true;
    }
    if (code == kMessageScriptCapture && payload) {
        // A scripted capture skips the team, flag and remote-copy tests of CaptureOverlaps and
        // sends no event. The message still goes on to the base class afterwards.
        if (GameObjectBase* object = *static_cast<GameObjectBase**>(payload))
            Capture(object, object->GetPosition(), object->GetReferencePoint(), 0);
    }
    return GameObjectBase::OnMessage(code, payload);
}

int32_t SpiderNet::AnchoredCount() const {
    int32_t n = 0;
    for (const Spoke& spoke : m_spokes) n += spoke.anchored;
    return n;
}

// ---- The surface ----

int32_t SpiderNet::NearestSector(const Vector& position, Vector* point) const {
    const int32_t n = static_cast<int32_t>(m_spokes.size());
    int32_t best = -1;
    float bestSq = FLT_MAX;
    for (int32_t i = 0; i < n; ++i) {
        Vector p = position;
        tpk::mt::ClosestPointOnTriangle(position, m_centre, Inner(i), Inner(i + 1), p);
        const float sq = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(position, p));
        // The strict comparison gives a tie, such as a point nearest to a shared spoke edge, to
        // the sector with the lower index. Without spokes the result is -1 and the output point is
        // left untouched.
        if (sq < bestSq) {
            bestSq = sq;
            best = i;
            *point = NetPoint(p);
        }
    }
    return best;
}

void SpiderNet::PushSector(int32_t sector, const Vector& along, float length, bool fromCurrent) {
    const int32_t n = static_cast<int32_t>(m_spokes.size());
    const int32_t nodes[3] = {m_centreNode, m_spokes[static_cast<size_t>(sector)].innerNode,
                              m_spokes[static_cast<size_t>((sector + 1) % n)].innerNode};
    uint64_t& seed = xgs::GlobalRandomSeed();
    for (int32_t index : nodes) {
        if (index < 0) continue;
        FollowPointList::Point& node = m_nodes.points[static_cast<size_t>(index)];
        const float u = tpk::mt::RandomFloat(seed);
        const Vector d = tpk::mt::RandomDirectionInCone(along, 0.0f, kNetPi / 2.0f, seed);
        // Starting from the current position replaces the node's speed, while starting from the
        // previous one adds to it, so repeated hits build up. With a length of 4 and u = 0.25 the
        // previous position ends 1 unit behind, and the node gains or takes a speed of 1 unit per
        // step.
        const Vector& from = fromCurrent ? *node.live : node.previous;
        node.previous = NetPoint(tpk::mt::Vec3Sub(from, tpk::mt::Vec3Scale(d, u * length)));
    }
}

void SpiderNet::ConstrainToSurface(Vector* point, Vector* normal, const Vector& position, const Vector* pull) {
    Vector nearest = position;
    // A web without spokes has no surface: the position itself is returned, with the upward normal
    // that a point lying exactly on the web also gets.
    const int32_t sector = m_spokes.empty() ? -1 : NearestSector(position, &nearest);
    if (point) *point = nearest;
    if (normal) {
        Vector n = tpk::mt::Vec3Sub(position, nearest);
        const float length = tpk::mt::Vec3Length(n);
        *normal = length > 0.0f ? Vector{n.x / length, n.y / length, n.z / length, 0.0f} : Vector{0.0f, 1.0f, 0.0f, 0.0f};
    }
    if (sector < 0 || !pull) return;
    const float length = tpk::mt::Vec3Length(*pull);
    // Written as a negated comparison so that a pull that is not a number is turned away too.
    if (!(length > kLeastPull)) return;
    // Each node's previous position becomes its position less d x u x L,
    // so it moves that much per step until the links pull it back.
    PushSector(sector, *pull, length, true);
}

// ---- Captures ----

bool SpiderNet::Capture(GameObjectBase* object, const Vector& hold, const Vector& capturePoint, int32_t flag) {
    if (durability <= 0.0f || !object) return false;
    auto record = std::make_unique<CaptureRecord>();
    record->hold = NetPoint(hold);
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    PhantomProbe& probe = record->probe;
    probe.Create(kCaptureProbeKind, this, holder ? holder->GetWorld() : nullptr, 0, kCaptureRadius);
    // Both positions start at the capture point, so the probe begins with no movement behind it.
    probe.position = probe.previousPosition = NetPoint(capturePoint);
    probe.captureDamage = 0.0f;
    probe.holdDamage = m_captureDamage;
    // If the object refuses, the record and its probe are destroyed on return and the list stays
    // unchanged.
    if (!probe.RequestCapture(object, nullptr, flag)) return false;
    m_captures.push_back(std::move(record));
    return true;
}

bool SpiderNet::AcceptsOverlap(const pal::physics::WorldObject& body) const {
    if (body.IsPhantom()) return false;
    const GameObjectBase* object = NetOwnerOf(body);
    if (!object) return false;
    if (team == kNoTeam || object->team == kNoTeam) return true;
    const TeamManager* teams = TeamManager::GetInstance();
    // Without a team manager the relation is unknown, and the body is not accepted.
    return teams && teams->GetRelation(team, object->team) == kTeamHostile;
}

void SpiderNet::CaptureOverlaps() {
    if (!m_phantom || !m_phantom->GetWorld()) return;
    // The nodes have moved since the last pass, so the shape is rebuilt from them before the
    // query; otherwise the web would catch where it used to be.
    RefreshPhantomShape();
    NetPenetrations inside;
    m_phantom->GetPenetrations(inside);
    for (pal::physics::WorldObject* body : inside.objects) {
        if (!AcceptsOverlap(*body)) continue;
        // Not null here, because AcceptsOverlap has already turned away bodies without a game
        // object as owner.
        GameObjectBase* object = NetOwnerOf(*body);
        if (object->captureState != 0 || !(object->flags & GameObjectFlags::Capturable) || object->IsRemoteCopy())
            continue;
        // The peers hear of a capture only after it has succeeded on this machine.
        if (Capture(object, object->GetPosition(), object->GetReferencePoint(), 0)) SendCaptureEvent(*object);
    }
}

void SpiderNet::UpdateCaptures(const xgs::game::UpdateContext& context) {
    float dt = context.elapsed;
    for (auto it = m_captures.begin(); it != m_captures.end();) {
        CaptureRecord& record = **it;
        Vector onWeb;
        // The hold point is put back onto the web as it moves, so a prisoner sways with it. No
        // pull is passed, so holding something does not push the nodes.
        ConstrainToSurface(&onWeb, nullptr, record.hold, nullptr);
        record.hold = onWeb;
        Matrix hold = tpk::mt::kIdentityMatrix;
        hold.SetRow(3, onWeb);
        record.probe.Update(onWeb, hold, nullptr, &dt);
        const LockedGameObject held = LockGameObject(record.probe.target);
        // A dead prisoner is let go with its record; a record whose object
        // has gone or was let go holds nothing any more.
        if (!held.handle || (held.object && held.object->durability <= 0.0f)) {
            // Erasing the record releases the object through its probe. The iterator comes from
            // erase, so the step forward below is for records that stay.
            it = m_captures.erase(it);
            continue;
        }
        ++it;
    }
}

// ---- Passes and states ----

void SpiderNet::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    StateMachine::Step(m_record, context);
    // The state step may have removed the web. It also moves the nodes, so it runs before the
    // captures that follow them. New overlaps come last, and a fresh prisoner gets its first probe
    // update in the next pass.
    if (IsRemoving()) return;
    UpdateCaptures(context);
    CaptureOverlaps();
}

void SpiderNet::StateWeb(int32_t phase, void*, void*) {
    if (phase == 1) m_nodes.Update(1);
}

void SpiderNet::StateDestroyed(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Taking the phantom out of its world ends the catching, because CaptureOverlaps returns
        // at once for a phantom without a world.
        if (m_phantom && m_phantom->GetWorld()) m_phantom->GetWorld()->RemovePhantom(m_phantom.Get());
        for (const Spoke& spoke : m_spokes) {
            if (!spoke.anchored || spoke.anchorNode < 0) continue;
            FollowPointList::Point& anchor = m_nodes.points[static_cast<size_t>(spoke.anchorNode)];
            // Kind 0 makes the anchors free nodes like the others, so nothing holds the torn web
            // up any more.
            anchor.kind = 0;
            anchor.retained = kTornRetention;
        }
        return;
    }
    if (phase != 1) return;
    // The shrinking compounds: links are at about 30 percent of their length after 60 steps and
    // near 0.2 percent after 300.
    for (FollowPointList::Link& link : m_nodes.links) link.restLength *= kTornShrink;
    // Raising the previous position adds 0.004 units per step of downward speed on every step,
    // which acts as gravity on all nodes.
    for (FollowPointList::Point& node : m_nodes.points) node.previous.y += kTornDrop;
    m_strandWidth *= kTornNarrow;
    m_nodes.Update(1);
    if (m_record.steps > kRemoveAfterSteps) Remove();
}

void SpiderNet::OnDamageReaction(DamageInfo& damage) {
    if (durability > 0.0f) {
        // At level 10 the factor is 0.025: damage of 100 gives a strength of 2.5, and 200 would
        // give 5 but is capped at 4.
        const float a = std::min(m_hitFactor * damage.amount, kHitStrengthCap);
        Vector impulse = damage.direction;
        impulse.w = 0.0f;
        // A zero direction cannot be scaled to a length and stays zero, which pushes nothing. The
        // lower bound of 0 keeps a negative amount from turning the push round.
        if (tpk::mt::Vec3LengthSq(impulse) > 0.0f) tpk::mt::Vec3SetLength(impulse, std::max(a, 0.0f));
        const Vector at = damage.parts.Empty() ? damage.position : damage.parts[0].position;
        PushNodes(at, impulse);
        SpawnHitEffect(damage);
        return;
    }
    // Further hits on a web that is already torn must not run TearDown again, which would restart
    // the destroyed state and its step count.
    if (m_destroyed) return;
    m_destroyed = 1;
    TearDown();
}

void SpiderNet::PushNodes(const Vector& position, const Vector& impulse) {
    if (m_spokes.empty()) return;
    Vector point;
    const int32_t sector = NearestSector(position, &point);
    if (sector >= 0) PushSector(sector, impulse, tpk::mt::Vec3Length(impulse), false);
}

void SpiderNet::SpawnHitEffect(const DamageInfo& damage) {
    const float size = std::min(m_hitFactor * damage.amount, 1.0f);
    // Hits too weak for a splash make no sound either. At level 10, damage of 0.2 gives 0.005 and
    // is skipped, while 30 gives a size of 0.75.
    if (!(size >= kLeastSplash)) return;
    const Vector at = damage.parts.Empty() ? damage.position : damage.parts[0].position;
    const Vector normal = damage.parts.Empty() ? Vector{0.0f, 1.0f, 0.0f, 0.0f} : damage.parts[0].normal;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnBloodSplash(at, normal, {1.0f, 1.0f, 1.0f, 1.0f}, size, 1.0f);
    ++splashes;
    lastSplash = size;
    NetPlay(m_seList, 0, damage.position);
}

void SpiderNet::TearDown() {
    for (const SpiderEntry& entry : m_spiders) {
        // A spider may have died or be on its way out since it joined, so each one is locked and
        // checked before it is told.
        const LockedGameObject spider = LockGameObject(entry.spider);
        if (spider.object && !spider.object->IsRemoving()) spider.object->DeliverMessage(kMessageWebGone, nullptr);
    }
    m_spiders.clear();
    // Each record's probe lets its object go as the record goes.
    m_captures.clear();
    m_agent.ChangeState(&SpiderNet::StateDestroyed);
    NetPlay(m_seList, 1, GetPosition());
}

// ---- Drawing ----

void SpiderNet::SafeUpdate() {
    if (m_spokes.empty()) return;
    tpk::mt::Box box;
    m_nodes.GetBounds(box);
    Matrix occlusion = tpk::mt::kIdentityMatrix;
    // The matrix stretches a box to the web's bounds. The floor of 0.01 keeps a web that is flat
    // along one axis from producing a zero row.
    occlusion.SetRow(0, {std::max(box.extent.x, 0.01f), 0.0f, 0.0f, 0.0f});
    occlusion.SetRow(1, {0.0f, std::max(box.extent.y, 0.01f), 0.0f, 0.0f});
    occlusion.SetRow(2, {0.0f, 0.0f, std::max(box.extent.z, 0.01f), 0.0f});
    occlusion.SetRow(3, NetPoint(box.centre));
    if (Library()) SetMatrix(occlusion);

    const int32_t n = static_cast<int32_t>(m_spokes.size());
    m_membrane.clear();
    m_membraneBack.clear();
    m_strands.clear();
    for (int32_t i = 0; i < n; ++i) {
        const Spoke& spoke = m_spokes[static_cast<size_t>(i)];
        const Vector corners[3] = {m_centre, Inner(i), Inner(i + 1)};
        Vector normal = tpk::mt::Vec3Cross(tpk::mt::Vec3Sub(corners[1], corners[0]), tpk::mt::Vec3Sub(corners[2], corners[0]));
        // A sector folded flat has no normal; it stays zero instead of being divided by a zero
        // length.
        if (tpk::mt::Vec3LengthSq(normal) > 0.0f) tpk::mt::Vec3Normalize(normal);
        for (int32_t c = 0; c < 3; ++c) {
            MembraneVertex v{};
            v.position[0] = corners[c].x;
            v.position[1] = corners[c].y;
            v.position[2] = corners[c].z;
            v.uv[0] = spoke.uv[c * 2];
            v.uv[1] = spoke.uv[c * 2 + 1];
            v.colour[0] = v.colour[1] = v.colour[2] = v.colour[3] = 1.0f;
            v.normal[0] = normal.x;
            v.normal[1] = normal.y;
            v.normal[2] = normal.z;
            m_membrane.push_back(v);
            // The front vertex has already been stored by value, so flipping the normal in place
            // changes just the copy for the back list. Both lists keep the same vertex order, and
            // Render tells the faces apart by the culling state.
            for (float& component : v.normal) component = -component;
            m_membraneBack.push_back(v);
        }
        auto strandEnd = [&](const Vector& p, float v) {
            xgl::ren::LinePoint point{};
            point.position[0] = p.x;
            point.position[1] = p.y;
            point.position[2] = p.z;
            point.color[0] = point.color[1] = point.color[2] = point.color[3] = 1.0f;
            point.v = v;
            point.halfWidth = m_strandWidth;
            m_strands.push_back(point);
        };
        // Strand points are added in pairs, with v running from 0 to 1 along each strand. An
        // anchored spoke gives four points and a free one two, as it has no strand to an anchor.
        if (spoke.anchored) {
            strandEnd(spoke.inner, 0.0f);
            strandEnd(spoke.anchor, 1.0f);
        }
        strandEnd(spoke.inner, 0.0f);
        strandEnd(Inner(i + 1), 1.0f);
    }
}

void SpiderNet::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    ++renders;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    xgl::ren::DrawUtility::SetStates(0, 1, 2);
    if (!m_membrane.empty()) {
        xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_membraneTexture);
        const uint32_t count = static_cast<uint32_t>(m_membrane.size());
        // The vertices were built in world coordinates, hence the identity matrix for the membrane
        // and the strands.
        xgl::ren::DrawUtility::DrawMeshVertices(context, tpk::mt::kIdentityMatrix, white,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleList),
                                                m_membrane.data(), count);
        // The back faces: culled the other way, lit from the other side.
        xgl::ren::DrawUtility::SetStates(0, 1, 1);
        xgl::ren::DrawUtility::DrawMeshVertices(context, tpk::mt::kIdentityMatrix, white,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleList),
                                                m_membraneBack.data(), count);
    }
    xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_strandTexture);
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    if (!m_strands.empty())
        xgl::ren::DrawUtility::DrawRibbon(context, tpk::mt::kIdentityMatrix, m_strands.data(),
                                          static_cast<uint32_t>(m_strands.size()), false);
}
