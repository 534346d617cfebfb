#pragma once
// A spider web spun between the things around a point: at creation it casts
// one ray per spoke in a fan about the web's local z axis from its centre;
// every ray that strikes something anchors a spoke there. The web is a small
// point-mass simulation (FollowPointList): a free centre node, one pinned
// anchor and one free inner node per spoke, tied by distance links, so it
// sags and wobbles under the large spiders that live on it and under fire.
// It draws as a textured membrane (both faces) with strands, catches every
// capturable game object that touches it and that is hostile to it (any
// when either side has no team) and holds it with periodic damage, and,
// once its durability is gone, lets everything go, tells its spiders to
// fall, and sags and shrinks for kRemoveAfterSteps steps before it goes.
//
// Online every peer spins its own web; a capture is decided where the
// captive is no copy and replayed on the other peers' webs.
//
// The same place gives the same web on every machine: the web's own
// generator is seeded with the bits of the float (y + x) + z of its
// position. Always in team kTeam.
//
// Main thread only, inside the scene passes; Render runs on the render
// thread and reads only what SafeUpdate built. The web owns its nodes,
// capture records (each with a PhantomProbe that holds one object) and its
// capture phantom. World units; the simulation moves nodes per step of
// 1/60 s; seconds in the state clock.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/PhantomProbe.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/visibility/Object.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Matrix.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ResourceArchive.h"
#include "platform/physics/Body.h"

class SpiderNet : public GameObjectBase, public xgs::umbra::Object {
public:
    struct InitParam : GameObjectBase::InitParam {};

    // Parameter keys; all required but the adjust.
    static constexpr const char16_t* kKeySearchLength = u"spider_net_search_length";
    static constexpr const char16_t* kKeyRadius = u"spider_net_radius";
    static constexpr const char16_t* kKeyNodeMin = u"spider_net_node_min";
    static constexpr const char16_t* kKeyNodeMax = u"spider_net_node_max";
    static constexpr const char16_t* kKeyInnerRadiusAdjust = u"spider_net_ex_inner_radius_adjust";
    static constexpr const char16_t* kKeySePreset = u"spider_net_se_preset";
    static constexpr float kDefaultInnerRadiusAdjust = 0.7f;

    static constexpr const char16_t* kTextureArchive = u"app:/Effect/spider.rab";
    static constexpr const char16_t* kMembraneTexture = u"spider_string.dds";
    static constexpr const char16_t* kStrandTexture = u"spider_string_line.dds";

    // Messages: a spider joins (data: a record whose first member is the
    // spider), the web is gone (to each spider), a spoke is anchored on the
    // receiver (no data), a script's capture (data: a record whose first
    // member is the game object).
    static constexpr uint32_t kMessageAddSpider = 0x20000;
    static constexpr uint32_t kMessageWebGone = 0x20001;
    static constexpr uint32_t kMessageAnchored = 0x20002;
    static constexpr uint32_t kMessageScriptCapture = 0x8000000a;

    static constexpr TeamID kTeam = 6;
    static constexpr uint32_t kRayFilter = 19;
    static constexpr uint32_t kPhantomFilter = 12;
    static constexpr int32_t kLeastAnchored = 3;
    // Spokes are made only for counts in [kLeastSpokes, kMostSpokes].
    static constexpr int32_t kLeastSpokes = 3;
    static constexpr int32_t kMostSpokes = 64;
    // A spoke that strikes within kNearFactor x R takes R = D x adjust.
    static constexpr float kNearFactor = 1.3f;
    static constexpr float kStrandWidth = 0.2f;
    static constexpr float kRetention = 0.995f;
    static constexpr float kTornRetention = 0.95f;
    static constexpr int32_t kRemoveAfterSteps = 300;
    static constexpr float kTornShrink = 0.98f;
    static constexpr float kTornDrop = 0.004f;
    static constexpr float kTornNarrow = 0.9f;
    static constexpr float kLeastPull = 0.01f;
    static constexpr float kHitStrengthCap = 4.0f;
    static constexpr float kLeastSplash = 0.01f;
    static constexpr float kCaptureRadius = 1.0f;
    static constexpr int32_t kCaptureProbeKind = 3;

    struct Spoke {
        uint8_t anchored = 0;
        tpk::mt::Vector anchor{0.0f, 0.0f, 0.0f, 1.0f};
        int32_t anchorNode = -1;
        tpk::mt::Vector inner{0.0f, 0.0f, 0.0f, 1.0f};
        int32_t innerNode = -1;
        // u, v of the centre, of this spoke's inner point and of the next
        // spoke's inner point, as this spoke's sector maps them.
        float uv[6] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    };

    // One held object: its hold point on the web and the probe that holds it.
    struct CaptureRecord {
        tpk::mt::Vector hold{0.0f, 0.0f, 0.0f, 1.0f};
        PhantomProbe probe;
    };

    // The draw utility's lit vertex: position, texture coordinate, colour, normal.
    struct MembraneVertex {
        float position[3];
        float uv[2];
        float colour[4];
        float normal[3];
    };
    static_assert(sizeof(MembraneVertex) == 48);

    struct SpiderEntry {
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::ut::WeakPtr<xgs::game::SceneObject> spider;
    };

    explicit SpiderNet(InitParam& param);
    ~SpiderNet() override;

    // ---- Scene and game-object slots ----
    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    bool OnTeamChange(TeamID newTeam, bool registerTeam) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // ---- For the spiders ----
    // The nearest point of the web's surface to `position` and the unit
    // vector from it to the position. With a pull longer than kLeastPull
    // the three nodes of that triangle start to move along it.
    void ConstrainToSurface(tpk::mt::Vector* point, tpk::mt::Vector* normal, const tpk::mt::Vector& position,
                            const tpk::mt::Vector* pull);
    // Holds `object` at `hold` (a point on the web) from `capturePoint`;
    // false when the web is torn or the object refuses.
    bool Capture(GameObjectBase* object, const tpk::mt::Vector& hold, const tpk::mt::Vector& capturePoint,
                 int32_t flag);
    void AddSpider(xgs::game::SceneObject* spider);

    // ---- Online ----
    // A capture made here goes to the peers as the object's key and its
    // position; their webs hold their copies of it from there.
    void SendCaptureEvent(GameObjectBase& object);
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void ApplyLevel(float level);

    // The accept rule of the capture phantom's overlaps: a body owned by a
    // game object that is hostile to the web, or any game object's body
    // when either side has no team.
    bool AcceptsOverlap(const pal::physics::WorldObject& body) const;

    // ---- States ----
    void StateWeb(int32_t phase, void* a, void* b);
    void StateDestroyed(int32_t phase, void* a, void* b);
    bool IsRunning(StateMachine::Agent<SpiderNet>::State state) const { return m_agent.IsRunning(state); }

    // ---- Read access (the program's and the tests' view) ----
    const std::vector<Spoke>& Spokes() const { return m_spokes; }
    int32_t AnchoredCount() const;
    const FollowPointList& Nodes() const { return m_nodes; }
    const tpk::mt::Vector& Centre() const { return m_centre; }
    const std::list<std::unique_ptr<CaptureRecord>>& Captures() const { return m_captures; }
    const std::list<SpiderEntry>& Spiders() const { return m_spiders; }
    const std::vector<MembraneVertex>& Membrane() const { return m_membrane; }
    const std::vector<xgl::ren::LinePoint>& Strands() const { return m_strands; }
    pal::physics::ShapePhantom* Phantom() const { return m_phantom.Get(); }
    bool IsDestroyed() const { return m_destroyed != 0; }
    float StrandWidth() const { return m_strandWidth; }
    float HitFactor() const { return m_hitFactor; }
    float CaptureDamage() const { return m_captureDamage; }
    const audio::SePresetList& Sounds() const { return m_seList; }
    // Splashes spawned by hits (their last size), draws of the membrane.
    int32_t splashes = 0;
    float lastSplash = 0.0f;
    int32_t renders = 0;

private:
    bool ReadParameters(const tpk::TpoDocument& document);
    void Build(const tpk::TpoDocument& document);
    bool CastSpoke(int32_t i, int32_t count, float startAngle, float searchLength, float radius, float adjust);
    void PullFreeSpokes();
    void BuildCapturePhantom();
    void RefreshPhantomShape();
    void CaptureOverlaps();
    void UpdateCaptures(const xgs::game::UpdateContext& context);
    // The spoke whose sector (centre, inner i, inner i + 1) lies nearest the
    // position, and the nearest point there.
    int32_t NearestSector(const tpk::mt::Vector& position, tpk::mt::Vector* point) const;
    // Sets the previous positions of the sector's three nodes (centre, inner
    // i, inner i + 1) to their previous (or, with fromCurrent, current)
    // positions less d x u x length, u uniform in [0, 1) and d around
    // `along` within pi/2, both from the global seed.
    void PushSector(int32_t sector, const tpk::mt::Vector& along, float length, bool fromCurrent);
    void PushNodes(const tpk::mt::Vector& position, const tpk::mt::Vector& impulse);
    void SpawnHitEffect(const DamageInfo& damage);
    void TearDown();
    void LoadTextures();
    tpk::mt::Vector Inner(int32_t spoke) const;

    audio::SePresetList m_seList;
    std::vector<Spoke> m_spokes;
    FollowPointList m_nodes;
    tpk::mt::Vector m_centre{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_centreNode = -1;
    float m_captureDamage = 0.0f;
    std::list<SpiderEntry> m_spiders;
    std::list<std::unique_ptr<CaptureRecord>> m_captures;
    tpm::res::ResourceArchive m_archive;
    xgl::gs::TextureFile m_membraneTexture;
    xgl::gs::TextureFile m_strandTexture;
    xgl::gs::SamplerState m_sampler;
    std::vector<MembraneVertex> m_membrane;
    std::vector<MembraneVertex> m_membraneBack;  // the same with the normals reversed
    std::vector<xgl::ren::LinePoint> m_strands;
    float m_strandWidth = kStrandWidth;
    float m_hitFactor = 0.0f;
    uint8_t m_destroyed = 0;
    TeamID m_teamNumber = kNoTeam;
    pal::physics::Ref<pal::physics::Shape> m_shape;
    pal::physics::Ref<pal::physics::ShapePhantom> m_phantom;
    StateMachine::RunRecord m_record;
    StateMachine::Agent<SpiderNet> m_agent;
};
