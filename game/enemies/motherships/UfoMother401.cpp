// UfoMother401: construction, the scripted actions (layouts, activation
// waves, release, rotation, arming, the core sent away), the messages, the
// per-step drift and turn, the core's durability mirror and the death wave.
#include "game/enemies/motherships/UfoMother401.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/enemies/motherships/UfoMother401_Core.h"
#include "game/enemies/motherships/UfoMother401_PanelBase.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/MoveAreaManager.h"
#include "script/mission/SpawnSetting.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// A number of an action's arguments: ints and floats alike; a missing or
// non-finite value gives the fallback.
float ArgumentFloat(const tpk::TpoValue* value, float fallback) {
    if (!value) return fallback;
    if (value->Is(tpk::TpoValueType::Int)) return static_cast<float>(value->GetInt());
    // Callers cast the result to whole step counts, and casting a NaN or an infinity to an integer
    // is undefined, so such values become the fallback here.
    const float read = value->GetFloat(fallback);
    return std::isfinite(read) ? read : fallback;
}

// Height is left out on purpose: a panel hanging at another height than its cell still counts as
// being as far away as the cell itself. The death wave measures in three dimensions instead.
float HorizontalDistance(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

UfoMother401::UfoMother401(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::Update);
    m_body.Bind(this, &m_bodyRecord);
    // Bind has to come first, since the state change works on the record that Bind ties to this
    // object.
    m_body.ChangeState(&UfoMother401::StateAlive);
    const tpk::TpoDocument document = GetParameterDocument();
    // The object keeps its parameter file: the values stay readable.
    m_panelDefinition = document.FindValue(kKeyPanelDefinition);
    m_actionList = document.FindValue(kKeyActionList);
    if (!m_panelDefinition) tpk::DebugPrint(u"UfoMother401::UfoMother401( key not found : %ls)\n", kKeyPanelDefinition);
    if (!m_actionList) tpk::DebugPrint(u"UfoMother401::UfoMother401( key not found : %ls)\n", kKeyActionList);
    const Vector forward = GetWorld().GetRow(2);
    // The yaw is the angle whose sine and cosine give the forward row, matching RebuildAxes: a
    // forward of (1, 0, 0) gives pi/2. A forward that points straight up or down has no heading
    // and starts at 0.
    const float yaw = forward.x == 0.0f && forward.z == 0.0f ? 0.0f : std::atan2(forward.x, forward.z);
    rotation = targetRotation = {0.0f, yaw, 0.0f, 1.0f};
    const Vector at = GetPosition();
    // With the target at the spawn point the drift has no distance to cover, so the mothership
    // hovers until a route sets a move target.
    targetPosition = at;
    // The seed comes from the position alone, so the same spawn point gives the same panel seeds.
    // The sum is cut to a whole number: x = 100.7 and z = -20.2 give 80.
    creationSeed = static_cast<int32_t>(at.x + at.z);
    // The presets must be loaded before PlayHum, which takes the first of them as the hum and
    // stays silent when the list is empty.
    audio::SePresetList::LoadFromParameter(&m_sounds, document.FindValue(kKeySeTable));
    PlayHum();
    if (IsOnlineMode()) {
        // Starting from the own yaw leaves a copy nothing to correct until the owner's first yaw
        // arrives.
        receivedYaw = targetRotation.y;
        yawBrake = 0.0f;
        // Motherships made in one frame send their yaw on different frames.
        serializeCounter = net::NetworkObject::CreationCounter();
    }
    // This replaces the spawn matrix's three axes with a pure yaw, so a pitch, roll or scale given
    // at creation is dropped and only the position stays.
    RebuildAxes();
}

UfoMother401::~UfoMother401() {
    FadeHum(0.5f);
    // A panel removed after the mothership in the same pass must not reach back.
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (UfoMother401_PanelBase* panel = Panel(i)) panel->owner = nullptr;
}

void UfoMother401::PlayHum() {
    if (m_sounds.presets.empty() || !m_sounds.presets[0].HasCue()) return;
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer())
        m_hum = player->Play3D(m_sounds.presets[0], GetPosition());
}

void UfoMother401::FadeHum(float seconds) {
    // The handle is let go as soon as the fade starts. A null m_hum then tells Update to neither
    // move the sound nor fade it again.
    if (m_hum) m_hum->FadeOut(seconds);
    m_hum.Reset();
}

// ---- Slots ----

UfoMother401_PanelBase* UfoMother401::Panel(size_t slot) const {
    // Gives null for an index out of range, a slot that never got a panel, a panel already
    // removed, and an object of another class. The lock ends on return, so use the pointer at once
    // and look the panel up again in a later step instead of storing it.
    if (slot >= m_slots.size()) return nullptr;
    const xgs::game::SceneObjectHandle locked = m_slots[slot].panel.Lock();
    return dynamic_cast<UfoMother401_PanelBase*>(locked.Get());
}

UfoMother401_PanelBase* UfoMother401::Core() const {
    const xgs::game::SceneObjectHandle locked = m_core.Lock();
    return dynamic_cast<UfoMother401_PanelBase*>(locked.Get());
}

int32_t UfoMother401::ActionCount() const { return m_actionList ? m_actionList->GetArrayCount() : 0; }

// ---- Actions ----

bool UfoMother401::RunAction(int32_t action) {
    // Without an action list the count is 0, so each index is refused here. False means only a bad
    // index: an entry with a missing or unknown command does nothing and still returns true.
    if (action < 0 || action >= ActionCount()) {
        tpk::DebugPrint(u"UfoMother401::RunAction( no action %d of %d )\n", action, ActionCount());
        return false;
    }
    const tpk::TpoValue* entry = m_actionList->GetElement(action);
    const tpk::TpoValue* head = entry ? entry->GetElement(0) : nullptr;
    const int32_t command = head ? head->GetInt(-1) : -1;
    switch (command) {
        case kCommandLayout: BuildPanels(entry->GetElement(1), action); break;
        case kCommandWave: {
            const tpk::TpoVector4 read = tpk::ReadTpoVector4(entry->GetElement(1));
            const Vector local{read.v[0], read.v[1], read.v[2], read.v[3]};
            // The wave's start point is written in the mothership's own space, so it turns and
            // moves with the mothership until the moment the action runs.
            const Vector point = Vector::Transform(local, GetWorld());
            const float perUnit = ArgumentFloat(entry->GetElement(2), 0.0f);
            const float seconds = ArgumentFloat(entry->GetElement(3), 0.0f);
            const float speed = ArgumentFloat(entry->GetElement(4), UfoMother401_PanelBase::kDefaultApproachLimit);
            // The random part of the delay is given in seconds and handed on in steps of 1/60 s:
            // 2.5 becomes 150.
            ActivatePanels(point, perUnit, static_cast<int32_t>(seconds * 60.0f), speed);
            break;
        }
        // A negative rate switches the delays off, so each waiting panel docks within this call.
        // The speed of 0 is never needed for an approach, as there is none.
        case kCommandAllAtOnce: ActivatePanels(GetPosition(), -1.0f, 0, 0.0f); break;
        case kCommandRelease: ReleasePanels(); break;
        // This only raises a flag. Update then speeds the turn up by kRotationAccel a step until
        // kRotationCap, and no command here lowers the flag again.
        case kCommandRotate: rotate = 1; break;
        case kCommandArm: SetPanelsArmed(1); break;
        case kCommandDisarm: SetPanelsArmed(0); break;
        case kCommandCoreAway:
            if (UfoMother401_PanelBase* core = Core()) core->FlyAway();
            break;
        default: break;
    }
    return true;
}

std::vector<UfoMother401PanelSlot> UfoMother401::LayoutCells(const tpk::TpoValue* layout, float* width, float* depth) {
    std::vector<UfoMother401PanelSlot> cells;
    cells.reserve(kLayoutReserve);
    const int32_t rows = layout ? layout->GetArrayCount() : 0;
    float w = 0.0f;
    for (int32_t r = 0; r < rows; ++r) {
        const tpk::TpoValue* row = layout->GetElement(r);
        const int32_t columns = row ? row->GetArrayCount() : 0;
        w = std::max(w, static_cast<float>(columns) * kCellWidth);
        for (int32_t c = 0; c < columns; ++c) {
            if (static_cast<int32_t>(cells.size()) >= kMaxCells) {
                tpk::DebugPrint(u"UfoMother401::BuildPanels( more than %d cells: the rest left out )\n", kMaxCells);
                break;
            }
            UfoMother401PanelSlot cell;
            // Odd rows move half a cell sideways, which staggers the rows like bricks. The width w
            // ignores this shift.
            const float shift = (r % 2 == 1) ? kCellWidth * 0.5f : 0.0f;
            cell.local = {kCellWidth * static_cast<float>(c) + shift, 0.0f, kCellDepth * static_cast<float>(r), 1.0f};
            const tpk::TpoValue* kind = row->GetElement(c);
            // A cell without a readable kind becomes -1. It still takes a place in the list, so
            // slot indices keep matching the layout's cells; CreatePanel just makes nothing for
            // it.
            cell.kind = kind ? kind->GetInt(-1) : -1;
            cells.push_back(cell);
        }
    }
    const float d = static_cast<float>(rows) * kCellDepth;
    // The shift can only be done now, as w is the widest row and is known after the last one. For
    // rows of four cells, w is 4 widths: an even row runs from -2 to +1 widths, an odd one from
    // -1.5 to +1.5.
    for (UfoMother401PanelSlot& cell : cells) {
        cell.local.x -= w * 0.5f;
        cell.local.z -= d * 0.5f;
    }
    if (width) *width = w;
    if (depth) *depth = d;
    return cells;
}

UfoMother401_PanelBase* UfoMother401::CreatePanel(const UfoMother401PanelSlot& cell, int32_t action, int32_t index) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    // A negative kind, an unknown kind or a definition without a path string all end in a null
    // return below, with no trace: the cell simply stays empty.
    const tpk::TpoValue* definition =
        m_panelDefinition && cell.kind >= 0 ? m_panelDefinition->GetElement(cell.kind) : nullptr;
    const tpk::TpoValue* file = definition ? definition->GetElement(0) : nullptr;
    const char16_t* path = file && file->Is(tpk::TpoValueType::String) ? file->GetString() : nullptr;
    if (!scene || !path) return nullptr;
    Matrix world = GetWorld();
    world.SetRow(3, Vector::Transform(cell.local, GetWorld()));
    UfoMother401_PanelBase::InitParam init;
    init.seed = creationSeed;
    xgs::game::SceneObject* made = scene->CreateSceneObjectFromParameters(&world, path, init);
    auto* panel = dynamic_cast<UfoMother401_PanelBase*>(made);
    if (!panel) {
        tpk::DebugPrint(u"UfoMother401::BuildPanels( not a panel : %ls)\n", path);
        // The scene has already created the object by now, so one of the wrong class must be
        // removed or it would stay in the level without an owner.
        if (made) made->Remove();
        return nullptr;
    }
    AddRider(panel);
    panel->owner = this;
    // The panel starts at its cell's x and z but at the hang height, and the cell itself is the
    // target. ActivatePanels closes this gap at once for a panel without a delay.
    panel->localPosition = {cell.local.x, UfoMother401_PanelBase::kHangHeight, cell.local.z, 1.0f};
    panel->targetLocalPosition = cell.local;
    const tpk::TpoValue* keep = definition->GetElement(1);
    panel->keep = keep && keep->GetInt(0) != 0 ? 1 : 0;
    // Strength, armed flag and team are stored on the mothership, so a panel built by a later
    // layout gets the same settings as those that were present when the settings changed.
    panel->SetStrength(panelStrength);
    panel->SetArmed(armedFlag);
    if (panelTeam != kNoTeam && (panel->team != panelTeam || !panel->HasFlag(GameObjectFlags::Registered)))
        panel->SetTeam(panelTeam, true);
    if (dynamic_cast<UfoMother401_Core*>(panel)) {
        // The weak handle follows the newest core. hasCore stays set after that core is gone,
        // which lets StateAlive tell a dead core from a mothership that never had one.
        m_core = tpk::ut::WeakPtr<xgs::game::SceneObject>(panel->LockSelf());
        hasCore = 1;
    }
    if (IsOnlineMode()) {
        // The first key tells repeated builds of one action apart: action 2 gives 2 at a count of
        // 0 and 2 + kKeyStride at a count of 1. The second is the cell index, not a running
        // number, so empty or kept cells do not shift the keys of the others.
        panel->BindController(-1);
        // Every peer runs the same actions in the same order: the keys agree.
        lastKey[0] = action + kKeyStride * m_layoutCounts[static_cast<size_t>(action)];
        lastKey[1] = index;
        ++keysGiven;
        GetGameNetwork().RegisterSpawnedObject(*panel, *this, lastKey[0], lastKey[1], IsRemoteCopy());
        Vector direction = cell.local;
        direction.w = 0.0f;
        // A cell exactly at the mothership's origin has no direction. It keeps the zero vector,
        // because normalising it would divide by zero.
        if (tpk::mt::Vec3LengthSq(direction) > 0.0f) tpk::mt::Vec3Normalize(direction);
        panel->SeedFromPlacement(cell.local, direction);
        panel->RerollUpdatePhase();
    }
    // The seed moves on only for a panel that was really made, so empty cells and kept panels use
    // up none.
    creationSeed += kSeedStride;
    return panel;
}

void UfoMother401::BuildPanels(const tpk::TpoValue* layout, int32_t action) {
    // The action index also selects an entry of m_layoutCounts, here and in CreatePanel, so this
    // check guards both uses.
    if (action < 0 || action >= kLayoutActions) {
        tpk::DebugPrint(u"UfoMother401::BuildPanels( layout action %d: only 0 to %d build )\n", action,
                        kLayoutActions - 1);
        return;
    }
    // Keys of panels removed earlier retire before new ones are made.
    GetGameNetwork().PrepareSpawnKeys();
    // The entries are indices into m_slots and lose their meaning once the slots are replaced; the
    // loop at the end collects them anew.
    m_generators.clear();
    std::vector<UfoMother401PanelSlot> cells = LayoutCells(layout, nullptr, nullptr);
    for (size_t i = 0; i < cells.size(); ++i) {
        UfoMother401_PanelBase* old = Panel(i);
        // A living panel marked to be kept stays in the slot with the same index, along with its
        // old cell data. Clearing the old slot's handle hides it from ReleasePanels below, which
        // would otherwise let it go with the rest.
        if (old && old->durability > 0.0f && old->keep) {
            cells[i] = m_slots[i];
            m_slots[i].panel.Reset();
            continue;
        }
        if (UfoMother401_PanelBase* panel = CreatePanel(cells[i], action, static_cast<int32_t>(i))) {
            cells[i].panel = tpk::ut::WeakPtr<xgs::game::SceneObject>(panel->LockSelf());
            cells[i].group = panel->group;
        }
    }
    // Counted only after the loop, since all panels of one build must share the same first key.
    ++m_layoutCounts[static_cast<size_t>(action)];
    // Must run before the new cells move in: it releases whatever m_slots holds and then empties
    // it. Old panels in slots beyond the new layout's size go too, even those marked to be kept.
    ReleasePanels();
    m_slots = std::move(cells);
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (UfoMother401_PanelBase* panel = Panel(i); panel && panel->IsGenerator()) m_generators.push_back(i);
}

void UfoMother401::ActivatePanels(const Vector& point, float perUnit, int32_t randomSteps, float speed) {
    std::vector<UfoMother401_PanelBase*> waiting;
    // Only panels not yet activated are gathered, so a second wave neither restarts nor delays
    // those already on their way.
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (UfoMother401_PanelBase* panel = Panel(i); panel && !panel->activated) waiting.push_back(panel);
    float nearest = std::numeric_limits<float>::max();
    for (UfoMother401_PanelBase* panel : waiting) nearest = std::min(nearest, HorizontalDistance(point, panel->GetPosition()));
    for (UfoMother401_PanelBase* panel : waiting) {
        panel->approachLimit = speed;
        panel->activated = 1;
        int32_t delay = 0;
        if (perUnit >= 0.0f) {
            const float d = HorizontalDistance(point, panel->GetPosition());
            // Distances count from the nearest waiting panel, so a wave starts at once however far
            // its point lies. With 2 steps per unit and the nearest at 10, a panel at 35 waits (35
            // - 10) * 2 = 50 steps plus its random share.
            delay = tpk::mt::RandomInt(seed1, 0, randomSteps) + static_cast<int32_t>((d - nearest) * perUnit);
        }
        if (delay > 0) {
            panel->activationCountdown = delay;
            continue;
        }
        // With no delay the approach is skipped: the panel is put on its cell before Attach is
        // called, and the countdown is cleared.
        panel->docked = 1;
        panel->activationCountdown = 0;
        panel->localPosition = panel->targetLocalPosition;
        panel->Attach();
    }
}

void UfoMother401::ReleasePanels() {
    const UfoMother401_PanelBase* core = Core();
    // The value given to each panel grows with its distance from the core, or from the mothership
    // when there is no core; a panel right at the centre gets 0.
    const Vector centre = core ? core->GetPosition() : GetPosition();
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (UfoMother401_PanelBase* panel = Panel(i))
            panel->Release(kReleasePerUnit * HorizontalDistance(centre, panel->GetPosition()));
    // Once the slots are empty, later commands, queries and the death wave no longer reach the
    // released panels.
    m_slots.clear();
    m_generators.clear();
}

void UfoMother401::SetPanelsArmed(uint8_t value) {
    armedFlag = value;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (UfoMother401_PanelBase* panel = Panel(i)) panel->SetArmed(value);
}

void UfoMother401::DestroyPanelsNear(const Vector& point, float radius) {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        UfoMother401_PanelBase* panel = Panel(i);
        if (!panel || HorizontalDistance(point, panel->GetPosition()) >= radius) continue;
        panel->Destroy(tpk::mt::RandomInt(seed1, 0, 180));
    }
}

// ---- Messages ----

bool UfoMother401::OnMessage(uint32_t code, void* payload) {
    // Once the durability is gone no message gets through, so a late mission command cannot build
    // new panels during the death wave.
    if (durability <= 0.0f) return false;
    switch (code) {
        case GameObjectMessage::MissionCommand: {
            if (!payload) return false;
            // A copy runs the actions its owner forwards, never the local script's.
            if (IsRemoteCopy()) return true;
            const int32_t action = *static_cast<const int32_t*>(payload);
            // The owner queues a valid action for the copies and also runs it right away. The
            // queue is sent from Update, so several commands of one step travel in one event.
            if (IsOnlineMode() && action >= 0 && action < ActionCount()) m_pending.push_back(action);
            return RunAction(action);
        }
        case kPartQuery: {
            if (!payload) return false;
            auto* query = static_cast<PartQuery*>(payload);
            int32_t seen = 0;
            for (const UfoMother401PanelSlot& slot : m_slots) {
                // The query counts slots, not living panels, so number n keeps naming the same
                // slot while others are destroyed. The returned handle may therefore be empty.
                if (slot.group != query->group) continue;
                if (seen++ == query->n) {
                    query->part = slot.panel;
                    return true;
                }
            }
            return false;
        }
        case kCountQuery: {
            if (!payload) return false;
            auto* query = static_cast<CountQuery*>(payload);
            query->count = 0;
            for (size_t i = 0; i < m_slots.size(); ++i) {
                const UfoMother401_PanelBase* panel = Panel(i);
                // Unlike the part query, this one skips removed panels and those without
                // durability.
                if (m_slots[i].group == query->group && panel && panel->durability > 0.0f) ++query->count;
            }
            return true;
        }
        case kGeneratorSetting: {
            if (payload) {
                const auto* setting = static_cast<const SpawnSetting*>(payload);
                // The index counts generators, not slots: m_generators turns it into a slot. An
                // index out of range or a generator already gone is ignored, and the message still
                // counts as handled.
                const int32_t index = setting->generator;
                if (index >= 0 && index < static_cast<int32_t>(m_generators.size()))
                    if (UfoMother401_PanelBase* generator = Panel(m_generators[static_cast<size_t>(index)]))
                        generator->DeliverMessage(kGeneratorSetting, payload);
            }
            return true;
        }
        default: return GameObjectBase::OnMessage(code, payload);
    }
}

bool UfoMother401::OnTeamChange(TeamID newTeam, bool) {
    // Kept for panels built later; CreatePanel hands it to them.
    panelTeam = newTeam;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (UfoMother401_PanelBase* panel = Panel(i)) panel->SetTeam(newTeam, true);
    // The mothership itself is never a target: it stays outside every team.
    return false;
}

bool UfoMother401::OnAiActivate() {
    // CreatePanel reads this value, so panels that already exist keep the strength they were built
    // with.
    panelStrength = aiStrength;
    return true;
}

void UfoMother401::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    // Without a route or while not moving, the last target stays and the drift goes on toward it.
    if (GetRouteExplorer() && moving) targetPosition = moveTarget;
}

// ---- Passes ----

void UfoMother401::RebuildAxes() {
    Matrix world = GetWorld();
    // Only the yaw enters the axes; rotation.x and rotation.z have no effect on the matrix. At a
    // yaw of pi/2 the forward row becomes (1, 0, 0). Row 3, the position, is left as it was.
    const float c = std::cos(rotation.y), s = std::sin(rotation.y);
    world.SetRow(0, {c, 0.0f, -s, 0.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    world.SetRow(2, {s, 0.0f, c, 0.0f});
    SetWorld(world);
}

void UfoMother401::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    if (MoveAreaManager* area = MoveAreaManager::GetInstance()) area->ceiling = GetPosition().y - kCeilingBelow;
    if (activationSoundLimiter > 0) --activationSoundLimiter;
    if (rotate) rotationSpeed = std::min(rotationSpeed + kRotationAccel, kRotationCap);

    const Vector at = GetPosition();
    const Vector delta = tpk::mt::Vec3Sub(targetPosition, at);
    const float dist = tpk::mt::Vec3Length(delta);
    // The pull has a fixed strength whatever the distance, so delta is divided by its length; at
    // the target itself that would be a division by zero.
    if (dist != 0.0f) velocity = tpk::mt::Vec3Add(velocity, tpk::mt::Vec3Scale(delta, kDriftAccel / dist));
    // The speed limit shrinks with the distance left, which slows the mothership as it arrives and
    // brings it to rest at distance 0.
    const float cap = std::min(dist * kDriftAccel, kDriftCap);
    if (tpk::mt::Vec3Length(velocity) > cap) tpk::mt::Vec3SetLength(velocity, cap);

    // A brake of 0.25 lets a copy turn at 75% of the speed. UpdateOnlineRotation sets the brake
    // after this line, so it takes effect one step later.
    targetRotation.y += IsRemoteCopy() ? (1.0f - yawBrake) * rotationSpeed : rotationSpeed;
    if (IsOnlineMode()) UpdateOnlineRotation();
    rotation.x += (targetRotation.x - rotation.x) * kYawBlend;
    // The shown yaw closes a fixed share of the gap each step and so trails the target smoothly.
    // The yaw is not wrapped here and may pass a full turn; wrapping only one of the two values
    // would make the blend spin back.
    rotation.y += (targetRotation.y - rotation.y) * kYawBlend;
    rotation.z += (targetRotation.z - rotation.z) * kYawBlend;
    {
        Matrix world = GetWorld();
        world.SetRow(3, {at.x + velocity.x, at.y + velocity.y, at.z + velocity.z, 1.0f});
        SetWorld(world);
    }
    RebuildAxes();
    StateMachine::Step(m_bodyRecord, context);

    if (const UfoMother401_PanelBase* core = Core()) {
        // The mothership's durability is a copy of its core's, limited to the maximum. It is taken
        // after the state step, so StateAlive reacts to the core's death one step later. With the
        // core object gone, the last value stays.
        maxDurability = core->maxDurability;
        durability = std::min(core->maxDurability, core->durability);
    }
    if (durability <= 0.0f && m_hum) FadeHum(kHumFadeSeconds);
    if (!m_slots.empty() && m_hum) {
        // The hum follows the average position of the panels still present, not the mothership's
        // origin.
        Vector sum{0.0f, 0.0f, 0.0f, 0.0f};
        int32_t live = 0;
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (const UfoMother401_PanelBase* panel = Panel(i)) {
                sum = tpk::mt::Vec3Add(sum, panel->GetPosition());
                ++live;
            }
        if (live > 0) {
            const Vector centre = tpk::mt::Vec3Scale(sum, 1.0f / static_cast<float>(live));
            m_hum->SetPosition({centre.x, centre.y, centre.z, 1.0f});
        }
    }
}

// ---- Body states ----

void UfoMother401::StateAlive(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // Without a core there is no durability to mirror, so a mothership that never had one does not
    // die this way.
    if (hasCore && durability <= 0.0f) m_body.ChangeState(&UfoMother401::StateDying);
}

void UfoMother401::StateDying(int32_t phase, void*, void*) {
    if (phase == 0) {
        // From the centre out, 1.5 steps per unit, each spread up to 10 s either way.
        const Vector at = GetPosition();
        // Phase 0 hands each panel its delay; phase 1 then waits until the last slot is empty
        // before the mothership removes itself.
        for (size_t i = 0; i < m_slots.size(); ++i) {
            UfoMother401_PanelBase* panel = Panel(i);
            if (!panel) continue;
            const float r = tpk::mt::RandomFloat(seed1);
            const float d = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(panel->GetPosition(), at));
            panel->Destroy(static_cast<int32_t>(r * static_cast<float>(kDeathSpread) - static_cast<float>(kDeathEarly) +
                                                kDeathPerUnit * d));
        }
        return;
    }
    if (phase != 1) return;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (Panel(i)) return;
    Remove();
}

// ---- Online ----

void UfoMother401::SendPendingActions() {
    if (!IsOnlineMode() || IsRemoteCopy() || m_pending.empty()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventPendingActions);
    stream.WriteInt(static_cast<int32_t>(m_pending.size()));
    for (const int32_t action : m_pending) stream.WriteInt(action);
    SendEvent(stream, false);
    m_pending.clear();
}

void UfoMother401::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint(u"UfoMother401::ReceiveEvent( event cut short )\n");
        return;
    }
    if (kind < kEventPendingActions) {
        // The base class reads the kind itself, so the stream goes back to where the event began.
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    if (kind != kEventPendingActions) return;
    const int64_t count = stream.ReadInt();
    // The limit is checked before the loop, so a damaged count cannot make it read and store a
    // huge list.
    if (stream.IsFailed() || count < 0 || count > kMaxPendingCount) {
        tpk::DebugPrint(u"UfoMother401::ReceiveEvent( bad action count )\n");
        return;
    }
    std::vector<int32_t> actions;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t action = stream.ReadInt();
        if (stream.IsFailed()) {
            // A count beyond the stream: nothing of it runs.
            tpk::DebugPrint(u"UfoMother401::ReceiveEvent( %lld actions announced, the stream ends after %lld )\n",
                            static_cast<long long>(count), static_cast<long long>(i));
            return;
        }
        actions.push_back(static_cast<int32_t>(action));
    }
    // RunAction checks each index again, so a number outside the action list does nothing.
    for (const int32_t action : actions) RunAction(action);
}

bool UfoMother401::SerializeState(tpk::SerialStream& stream) {
    ++serializeCounter;
    // Only the owner writes, and only on every kSerializeEvery-th call. Returning false means
    // nothing was written.
    if (IsRemoteCopy() || durability <= 0.0f || serializeCounter % kSerializeEvery != 0) return false;
    stream.WriteFloat(targetRotation.y);
    return true;
}

void UfoMother401::DeserializeState(tpk::SerialStream& stream) {
    if (!IsRemoteCopy() || durability <= 0.0f) return;
    const float yaw = stream.ReadFloat();
    if (stream.IsFailed() || !std::isfinite(yaw)) {
        tpk::DebugPrint(u"UfoMother401::DeserializeState( bad yaw )\n");
        return;
    }
    // The yaw is only stored here; UpdateOnlineRotation pulls the copy toward it over several
    // steps, which avoids a visible jump.
    receivedYaw = yaw;
}

void UfoMother401::UpdateOnlineRotation() {
    SendPendingActions();
    if (!IsRemoteCopy()) {
        receivedYaw = targetRotation.y;
        yawBrake = 0.0f;
        return;
    }
    const float r = receivedYaw, t = targetRotation.y, w = rotationSpeed;
    // Ahead of the owner in the turning direction: the turn slows a little.
    const bool ahead = w * (r - t) < 0.0f;
    targetRotation.y = t + (r - t) * kRemoteYawPull;
    // Between two received values the owner is assumed to keep turning at the same speed, so the
    // stored yaw moves on by one step's turn.
    receivedYaw = r + w;
    yawBrake = ahead ? std::min(yawBrake + kBrakeStep, kBrakeCap) : 0.0f;
}
