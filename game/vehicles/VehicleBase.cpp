// VehicleBase: construction from the parameter file, the seats (entering,
// seating, leaving), the passes, the weapon slots, destruction and the
// mission set-up.
#include "game/vehicles/VehicleBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/AnimationBundle.h"
#include "base/data/Tpo.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/ModelNodeEffect.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleWeaponAim.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;

// AddRidingPosition refuses an entry with any other element count as a whole, so it can read
// elements 0 to 5 without checking the length again.
constexpr int32_t kSeatEntryElements = 6;
constexpr float kTwoPi = 6.2831855f;
constexpr float kVehicleBaseDegree = 0.017453292f;

// The list is a local static, built on first use, so a vehicle constructed early cannot meet an
// uninitialised vector. The constructor adds each vehicle and the destructor takes it out; the
// pointers own nothing.
std::vector<VehicleBase*>& LiveVehicleList() {
    static std::vector<VehicleBase*> vehicles;
    return vehicles;
}

float SquaredDistance(const Vector& a, const Vector& b) { return tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(a, b)); }

const char16_t* TextOf(const tpk::TpoValue* value) {
    const char16_t* text = value ? value->GetString() : nullptr;
    return text ? text : u"";
}

// A number of either type; the fallback for anything else and for a number
// that is not finite.
float NumberOf(const tpk::TpoValue* value, float fallback) {
    // An Int is converted and a Float taken as it is. A missing value, a string, an array, or a
    // NaN or infinite float gives the fallback, so a bad parameter does not spread into later
    // sums.
    if (!value) return fallback;
    float number = fallback;
    if (value->Is(tpk::TpoValueType::Int)) number = static_cast<float>(value->GetInt());
    else if (value->Is(tpk::TpoValueType::Float)) number = value->GetFloat();
    return std::isfinite(number) ? number : fallback;
}

// The bundle item of group 0 with that name and its parameter block,
// attached (Attach names a bad block: "invalid TPO data : %X"); false when
// the model has no such item or the item no valid block.
bool LocatorBlock(AnimationModel& model, const char16_t* name, tpk::TpoDocument& block) {
    // Callers reuse one document for several lookups, so it is emptied first; a name that is not
    // found then cannot leave the previous locator's parameters behind.
    block.Detach();
    if (!name || !*name) return false;
    const int32_t count = model.GetMabItemCount(0);
    for (int32_t i = 0; i < count; ++i) {
        tpm::ModelLocatorItem item;
        if (!model.GetMabItem(&item, 0, i) || !item.name || std::u16string_view(item.name) != name) continue;
        // The first item with a matching name decides the result. If its block is absent or
        // invalid, the search ends with false and a later item of the same name is not tried.
        return item.parameters && block.Attach(item.parameters, item.parametersSize);
    }
    return false;
}

float LocatorRadius(const tpm::ModelLocator& locator) {
    float radius = 0.0f;
    // The radius is stored as raw float bits in word16, so the bytes are copied instead of
    // converting the number. Negative, NaN and infinite radii become 0, which leaves kEnterMargin
    // as the whole reach of a seat.
    if (locator.locator) std::memcpy(&radius, &locator.locator->word16, sizeof(radius));
    return std::isfinite(radius) && radius > 0.0f ? radius : 0.0f;
}

tpk::mt::Vector LocatorPosition(const tpm::ModelLocator& locator) {
    Matrix world;
    locator.GetWorldMatrix(world);
    return world.GetRow(3);
}

// The model's locators without those named in `skip`.
class TargetLocators final : public LocatorSet {
public:
    // Builds the index map that GetLocator uses. With five locators of which 1 and 3 are skipped,
    // m_kept becomes {0, 2, 4}, the count is 3 and index 1 leads to the original locator 2. A
    // locator that cannot be read is kept.
    TargetLocators(const LocatorSet& all, const std::vector<std::u16string>& skip) : m_all(all) {
        const uint32_t count = all.GetCount(0);
        for (uint32_t i = 0; i < count; ++i) {
            Locator locator;
            if (all.GetLocator(0, i, locator) && std::find(skip.begin(), skip.end(), locator.name) != skip.end())
                continue;
            m_kept.push_back(i);
        }
    }
    uint32_t GetCount(int32_t group) const override {
        // The filter covers group 0; other groups pass straight through to the wrapped set with
        // their own indices.
        return group == 0 ? static_cast<uint32_t>(m_kept.size()) : m_all.GetCount(group);
    }
    bool GetLocator(int32_t group, uint32_t index, Locator& out) const override {
        if (group != 0) return m_all.GetLocator(group, index, out);
        return index < m_kept.size() && m_all.GetLocator(0, m_kept[index], out);
    }

private:
    // Held by reference, so the wrapped set must outlive this object. The constructor keeps both
    // as locals and uses them within the same scope.
    const LocatorSet& m_all;
    std::vector<uint32_t> m_kept;
};

}  // namespace

WeaponBase* VehicleWeaponSlot::Live() const {
    if (!weapon) return nullptr;
    // The raw pointer alone cannot show whether the weapon still exists, so the weak handle is
    // locked and compared with it. The lock ends on return: use the result at once and ask again
    // in the next step instead of storing it.
    const xgs::game::SceneObjectHandle held = handle.Lock();
    return held.Get() == weapon ? weapon : nullptr;
}

// ---- Construction ----

VehicleBase::VehicleBase(xgs::game::SceneObject::InitParamBase& param, int32_t ragdollMode)
    : GameObjectBase(param),
      m_model(std::make_unique<AnimationModel>()),
      m_ragdoll(std::make_unique<RagdollController>()),
      m_nodeTargets(std::make_unique<NodeTargetList>()),
      m_smoke(std::make_unique<ModelNodeEffect>()),
      m_contactDamage(std::make_unique<RigidBodyContactDamageControl>()) {
    LiveVehicleList().push_back(this);
    // First in the pass lists: the riders' inputs of the previous step are read.
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update | UpdateFlags::Front);
    const tpk::TpoDocument document = GetParameterDocument();
    if (document.FindValue(kKeyAnimationModel))
        m_model->CreateFromParameter(GetWorld(), document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    if (!m_model->Nodes().nodes.empty()) {
        // The root node takes the vehicle's world matrix before the children are computed from it.
        // The locators read further down for targets and seat reach depend on these node matrices.
        m_model->Nodes().nodes[0].world = GetWorld();
        m_model->Nodes().UpdateWorldMatrices(0);
    }
    m_model->UpdateTransform();
    xgl::anm::CASController& controller = m_model->Controller();
    // The layer stays -1 when there is no initialised controller, and UpdateModel tests for that
    // before it runs clip commands.
    m_mainLayer = controller.IsInitialized() ? controller.FindLayer(u"main") : -1;
    if (const tpk::TpoValue* ragdoll = document.FindValue(kKeyRagdoll))
        m_ragdoll->Initialize(m_model.get(), ragdoll, ragdollMode, nullptr, this);
    if (const tpk::TpoValue* positions = document.FindValue(kKeyRidingPosition)) {
        const int32_t count = positions->GetArrayCount();
        seats.reserve(static_cast<size_t>(std::min(count, kMaxSeats)));
        for (int32_t i = 0; i < count; ++i) AddRidingPosition(positions->GetElement(i));
    }
    // The seats' camera and look points are where a rider's view comes from
    // and goes to, off the vehicle (a chase camera's metres behind it): no
    // point for others to aim at.
    ModelLocatorSet locators(*m_model);
    // This must come after the seats are read, because AddRidingPosition fills m_viewLocators.
    // Built earlier, the target list would include the camera and look points.
    const TargetLocators targets(locators, m_viewLocators);
    m_nodeTargets->Build(this, targets, 0);
    seatReach = ComputeSeatReach();
    // The seats must exist by now: each weapon setting names a seat by index and is linked into
    // that seat's slot list.
    ReadWeaponSettings(document.FindValue(kKeyWeaponSetting));
    SetupDamageSmoke(document.FindValue(kKeyDamageEffect));
    aiAttack = document.GetInt(kKeyAiAttack, 1);
    // The parameter is in degrees and is kept in radians, so 10 becomes about 0.1745. A result
    // that is not finite is replaced by 0.
    aiPitchOffset = document.GetFloat(kKeyAiPitchOffset, 0.0f) * kVehicleBaseDegree;
    if (!std::isfinite(aiPitchOffset)) aiPitchOffset = 0.0f;
    leaveSequence = 0;
    // Fills the seats' cached matrices once here, so that they are usable before the first Update.
    RefreshSeatLocators();
}

VehicleBase::~VehicleBase() {
    std::vector<VehicleBase*>& live = LiveVehicleList();
    // Takes the vehicle out of the shared list first, so LiveVehicles no longer hands out a
    // pointer to an object being torn down.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // A rider still seated holds a seat pointer; its liveness handle of the
    // vehicle is already empty by now, so its own step lets go of it.
    for (VehicleSeat& seat : seats) seat.occupant = nullptr;
    // The ragdoll was given raw pointers to the model and to this vehicle, so it is released in
    // the destructor body, while both still exist.
    m_ragdoll->Release();
}

const std::vector<VehicleBase*>& VehicleBase::LiveVehicles() { return LiveVehicleList(); }

void VehicleBase::AddRidingPosition(const tpk::TpoValue* entry) {
    // The entry holds, in order: entry locator name, riding locator name, camera array, text key,
    // vehicle mask and key configuration. A malformed entry adds no seat, so the seats after it
    // move down one index, which matters to the weapon settings that name seats by number.
    if (!entry || entry->GetArrayCount() != kSeatEntryElements) return;
    if (static_cast<int32_t>(seats.size()) >= kMaxSeats) {
        // The occupancy mask has a bit for eight seats: a ninth could be
        // taken without any peer or pass ever seeing it.
        if (!m_tracedSeatCount)
            tpk::DebugPrint("VehicleBase::AddRidingPosition( more than %d riding positions : the rest left out )\n",
                            kMaxSeats);
        m_tracedSeatCount = true;
        return;
    }
    VehicleSeat seat;
    seat.owner = this;
    seat.riderVisible = 0;
    m_model->GetMabEntry(&seat.enterEntry, TextOf(entry->GetElement(0)));
    m_model->GetMabEntry(&seat.rideEntry, TextOf(entry->GetElement(1)));
    // The radius comes from the entry locator, not from the riding one; FindEnterableSeat adds
    // kEnterMargin to it.
    seat.rideRadius = LocatorRadius(seat.enterEntry);

    tpk::TpoDocument block;
    if (LocatorBlock(*m_model, TextOf(entry->GetElement(1)), block)) {
        // Animation may be a single string or an array. The seat keeps the whole value, while the
        // name is taken from the string itself or from the array's first element. An empty name
        // leaves ownAnimation false.
        seat.riderAnimation = block.FindValue(u"Animation");
        const tpk::TpoValue* name = seat.riderAnimation;
        if (name && name->Is(tpk::TpoValueType::Array)) name = name->GetElement(0);
        if (name && name->GetString()) {
            seat.animation = name->GetString();
            seat.ownAnimation = !seat.animation.empty();
        }
        seat.riderVisible = block.GetInt(u"DispCharacter", 0) != 0 ? 1 : 0;
    }

    seat.textKey = TextOf(entry->GetElement(3));
    if (tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance())
        if (!seat.textKey.empty()) seat.text = resources->GetText(seat.textKey.c_str());
    seat.mask = static_cast<uint32_t>(CustomParameter::IntOf(entry->GetElement(4)));

    const tpk::TpoValue* camera = entry->GetElement(2);
    const char16_t* cameraName = TextOf(camera ? camera->GetElement(0) : nullptr);
    m_model->GetMabEntry(&seat.cameraEntry, cameraName);
    // Remembered by name so that the constructor can leave this point out of the aim targets; the
    // look point below is treated the same way.
    if (*cameraName) m_viewLocators.emplace_back(cameraName);
    if (LocatorBlock(*m_model, cameraName, block)) {
        // Camera kind, look target and Param are read only when Type is present. The pitch factor
        // is outside this condition and falls back to 1 when XAngleAdjust is missing.
        if (const tpk::TpoValue* type = block.FindValue(u"Type")) {
            seat.rider.cameraKind = CustomParameter::IntOf(type);
            const char16_t* look = block.GetString(u"LookTarget", u"");
            m_model->GetMabEntry(&seat.lookEntry, look);
            if (look && *look) m_viewLocators.emplace_back(look);
            seat.cameraParameter = block.FindValue(u"Param");
        }
        seat.rider.pitchFactor = NumberOf(block.FindValue(u"XAngleAdjust"), 1.0f);
    }
    // Elements 1 and 2 of the camera array replace the two camera parameters. A missing or
    // non-numeric one keeps the value the seat started with.
    for (int32_t i = 0; i < 2; ++i)
        seat.rider.cameraParameters[i] =
            NumberOf(camera ? camera->GetElement(i + 1) : nullptr, seat.rider.cameraParameters[i]);
    seat.keyConfiguration = CustomParameter::IntOf(entry->GetElement(5));
    seat.noteBackOff = 0;
    ResetNoteTimer(seat);
    seats.push_back(std::move(seat));
}

void VehicleBase::ReadWeaponSettings(const tpk::TpoValue* settings) {
    if (!settings) return;
    const int32_t count = settings->GetArrayCount();
    // The vector gets its full size before any address is taken, because the seats store pointers
    // to its slots. Resizing m_weapons later would leave those pointers dangling.
    m_weapons.assign(static_cast<size_t>(count), VehicleWeaponSlot{});
    for (int32_t j = 0; j < count; ++j) {
        const tpk::TpoValue* element = settings->GetElement(j);
        const char16_t* nodeName = TextOf(element ? element->GetElement(0) : nullptr);
        tpm::InstanceNode* node = *nodeName ? m_model->Nodes().FindNode(nodeName) : nullptr;
        if (!node) {
            tpk::DebugPrint(u"VehicleBase::VehicleBase( weapon node not found. %ls)\n", nodeName);
            // The slot stays in place, empty, so later slots keep the index of their setting. It
            // has no node or owner and is in no seat's list.
            continue;
        }
        VehicleWeaponSlot& slot = m_weapons[static_cast<size_t>(j)];
        slot.node = node;
        slot.owner = this;
        const int32_t seat = CustomParameter::IntOf(element->GetElement(1));
        // A negative seat number shares the slot between the seats: with three seats, -1 puts the
        // same slot pointer in three lists, while 1 puts it in the second seat's list alone.
        if (seat < 0) {
            for (VehicleSeat& s : seats) s.weaponSlots.push_back(&slot);
        } else if (seat < SeatCount()) {
            seats[static_cast<size_t>(seat)].weaponSlots.push_back(&slot);
        } else {
            tpk::DebugPrint("VehicleBase::VehicleBase( weapon slot %d names seat %d of %d )\n", j, seat, SeatCount());
        }
    }
}

void VehicleBase::SetupDamageSmoke(const tpk::TpoValue* settings) {
    // Without a created model m_smokeReady stays unset, and SafeUpdate and Update skip the smoke.
    // Missing settings do not prevent it; the defaults below are used then.
    if (!m_model->IsCreated()) return;
    ModelNodeEffect::Settings smoke;
    smoke.m_scale = 1.0f;
    smoke.m_speed_scale = 1.0f;
    smoke.m_keep_when_dead = false;
    smoke.m_life_override = -1;
    if (settings) {
        smoke.m_scale = NumberOf(settings->GetElement(0), 1.0f);
        if (const tpk::TpoValue* life = settings->GetElement(1)) smoke.m_life_override = CustomParameter::IntOf(life);
        // A colour needs at least four elements to be applied. Within it, a component that is not
        // a number falls back to 0.5, or to 0.6 for the fourth.
        if (const tpk::TpoValue* colour = settings->GetElement(2); colour && colour->GetArrayCount() >= 4) {
            smoke.m_has_color = true;
            smoke.m_smoke_color = {NumberOf(colour->GetElement(0), 0.5f), NumberOf(colour->GetElement(1), 0.5f),
                                   NumberOf(colour->GetElement(2), 0.5f), NumberOf(colour->GetElement(3), 0.6f)};
        }
    }
    m_smoke->Setup(this, m_model.get(), smoke);
    m_smokeReady = true;
}

float VehicleBase::ComputeSeatReach() const {
    float largest = 0.0f;
    const Vector origin = GetPosition();
    // Squared distances are compared and a single root is taken at the end: seats at 2 and 3 units
    // give 4 and 9, so the reach is 3. With no seats it is 0. The entry radii are not included.
    for (const VehicleSeat& seat : seats) largest = std::max(largest, SquaredDistance(EnterPoint(seat), origin));
    return std::sqrt(largest);
}

// ---- Seats ----

Vector VehicleBase::EnterPoint(const VehicleSeat& seat) const {
    // Reads the model node directly instead of the cached matrix. RefreshSeatLocators does not
    // write rideLocator for a seat without a valid entry locator, so the fallback below returns
    // whatever that matrix already held.
    if (seat.enterEntry.IsValid()) return LocatorPosition(seat.enterEntry);
    return seat.rideLocator.GetRow(3);
}

float VehicleBase::EnterRadius(const VehicleSeat& seat) const { return seat.rideRadius; }

int32_t VehicleBase::AllSeatsMask() const {
    const int32_t count = std::min(SeatCount(), kMaxSeats);
    // One bit for each seat from the lowest up: 3 seats give (1 << 3) - 1 = 7, no seats give 0.
    return (1 << count) - 1;
}

void VehicleBase::MarkSeat(size_t n, bool occupied) {
    // This also catches a seat that SeatIndex did not find: its -1, cast to size_t, is a huge
    // number and is turned away here.
    if (n >= static_cast<size_t>(kMaxSeats)) return;
    // The seat bit as an 8-bit value, widened, then shifted past the seats.
    const auto bit = static_cast<uint16_t>(static_cast<uint8_t>(1u << n));
    if (occupied) m_occupancy = static_cast<uint16_t>(m_occupancy | bit);
    else m_occupancy = static_cast<uint16_t>(m_occupancy & ~bit);
    const size_t count = std::min(seats.size(), static_cast<size_t>(kMaxSeats));
    // The upper bit is set on entering and on leaving alike, as a mark that the seat changed. With
    // 4 seats, entering seat 1 sets 0x02 and 0x20; leaving clears 0x02 but sets 0x20 again. With 8
    // seats the highest mark is 0x8000, which still fits 16 bits.
    m_occupancy = static_cast<uint16_t>(m_occupancy | (bit << count));
}

// Returns the first suitable seat in list order, not the nearest, or -1. The rider's vehicleMask
// must share a bit with the seat's mask, and the seat must be empty and on offer. Nothing is
// changed, so it also serves as a plain query.
int32_t VehicleBase::FindEnterableSeat(const GameObjectBase& rider, const int32_t* permissions, int32_t count) const {
    const Vector position = rider.GetPosition();
    for (size_t i = 0; i < seats.size(); ++i) {
        const VehicleSeat& seat = seats[i];
        if ((seat.mask & rider.vehicleMask) == 0 || seat.occupant || !seat.IsOffered()) continue;
        // A null list permits each seat. Otherwise a seat needs an entry that is zero or more;
        // seats beyond the end of the list count as refused.
        if (permissions && (static_cast<int32_t>(i) >= count || permissions[i] < 0)) continue;
        const float reach = EnterRadius(seat) + kEnterMargin;
        if (SquaredDistance(EnterPoint(seat), position) < reach * reach) return static_cast<int32_t>(i);
    }
    return -1;
}

bool VehicleBase::HasFreeSeatInReach(const GameObjectBase& rider) const {
    return FindEnterableSeat(rider, nullptr, 0) >= 0;
}

// Does no checking: callers must have made sure that the seat is free and the rider is not null.
// The pointer and the weak handle are set together, since PreUpdate uses the handle to notice a
// rider whose object is gone. Clearing the input keeps the last rider's controls from acting for
// the new one.
void VehicleBase::Seat(VehicleSeat& seat, GameObjectBase* rider) {
    seat.occupant = rider;
    seat.riderHandle = tpk::ut::WeakPtr<xgs::game::SceneObject>(rider->LockSelf());
    seat.input.Clear();
    MarkSeat(static_cast<size_t>(SeatIndex(&seat)), true);
}

VehicleSeat* VehicleBase::TryEnter(GameObjectBase* rider) {
    if (!rider) return nullptr;
    const int32_t n = FindEnterableSeat(*rider, nullptr, 0);
    if (n < 0) return nullptr;
    VehicleSeat& seat = seats[static_cast<size_t>(n)];
    Seat(seat, rider);
    ResetNoteTimer(seat);
    // The result points into the seats vector, so it stays valid only while that vector is not
    // resized.
    return &seat;
}

VehicleSeat* VehicleBase::TryEnterPermitted(GameObjectBase* rider, const int32_t* permissions, int32_t count) {
    if (!rider) return nullptr;
    const int32_t n = FindEnterableSeat(*rider, permissions, count);
    if (n < 0) return nullptr;
    VehicleSeat& seat = seats[static_cast<size_t>(n)];
    seat.previousRider.Reset();
    Seat(seat, rider);
    ResetNoteTimer(seat);
    return &seat;
}

// Places a rider by seat number without testing distance, mask or whether the seat is offered. A
// rider already in that seat gets it back unchanged. If someone else sits there, the call returns
// null unless force is set, in which case that rider is made to leave first.
VehicleSeat* VehicleBase::SetRider(GameObjectBase* rider, int32_t n, bool force) {
    if (!rider || n < 0 || n >= SeatCount()) return nullptr;
    VehicleSeat& seat = seats[static_cast<size_t>(n)];
    if (force && seat.occupant && seat.occupant != rider) Leave(&seat, -1);
    if (seat.occupant == rider) return &seat;
    if (seat.occupant) return nullptr;
    seat.previousRider.Reset();
    Seat(seat, rider);
    return &seat;
}

void VehicleBase::Leave(VehicleSeat* seat, int32_t sequence) {
    tpk::DebugPrint("VehicleBase::Leave %x\n", static_cast<uint32_t>(GetGameNetwork().GetObjectKey(this)));
    if (!seat) return;
    bool fresh = false;
    // Tells new leave events from repeated ones. With leaveSequence at 5, a received 7 is taken
    // over and counts as fresh, a 5 or 3 does not, and a negative number means a local decision
    // and advances it to 6. A stale number still empties the seat, but leaves previousRider alone.
    if (sequence > leaveSequence) {
        leaveSequence = sequence;
        fresh = true;
    } else if (sequence < 0) {
        ++leaveSequence;
        fresh = true;
    }
    const int32_t index = SeatIndex(seat);
    if (index < 0) return;
    // Emptied before the rider gets the exit message, so a handler that calls SeatOf no longer
    // finds him here.
    seat->occupant = nullptr;
    seat->input.Clear();
    const LockedGameObject rider = LockGameObject(seat->riderHandle);
    if (rider.object) {
        Matrix exitMatrix = seat->exit;
        // The exit position is the entry locator as it stands now; the matrix cached by the last
        // refresh is used only when that locator is not valid.
        if (seat->enterEntry.IsValid()) seat->enterEntry.GetWorldMatrix(exitMatrix);
        VehicleExitMessage exit;
        exit.vehiclePosition = GetReferencePoint();
        exit.right = exitMatrix.GetRow(0);
        exit.up = exitMatrix.GetRow(1);
        exit.forward = exitMatrix.GetRow(2);
        exit.position = exitMatrix.GetRow(3);
        rider.object->DeliverMessage(kMsgRiderExit, &exit);
    }
    // PreUpdate reads this to decide who controls an empty vehicle. It must be copied before the
    // handle is reset on the next line.
    if (fresh && rider.object) seat->previousRider = seat->riderHandle;
    seat->riderHandle.Reset();
    MarkSeat(static_cast<size_t>(index), false);
}

// Compares addresses, so a pointer to another vehicle's seat, or to a copy of a seat, gives -1.
int32_t VehicleBase::SeatIndex(const VehicleSeat* seat) const {
    for (size_t i = 0; i < seats.size(); ++i)
        if (&seats[i] == seat) return static_cast<int32_t>(i);
    return -1;
}

VehicleSeat* VehicleBase::SeatOf(const GameObjectBase* rider) {
    if (!rider) return nullptr;
    for (VehicleSeat& seat : seats)
        if (seat.occupant == rider) return &seat;
    return nullptr;
}

// AI control is not stored separately; it is read from the requested update passes, so switching
// the AiUpdate pass changes the answer at once.
bool VehicleBase::IsAiDriven() const { return (GetRequestedFlags() & UpdateFlags::AiUpdate) != 0; }

// ---- Passes ----

void VehicleBase::SafeUpdate() {
    m_model->UpdateTransform();
    if (m_smokeReady) m_smoke->SetMatrices();
}

void VehicleBase::PreUpdate(const xgs::game::UpdateContext& context) {
    (void)context;
    const bool ai = IsAiDriven();
    const bool online = IsOnlineMode();
    GameNetworkLink& network = GetGameNetwork();
    if (durability <= 0.0f) {
        // When AI drives, empty seats are put through Leave as well, which clears their input and
        // advances leaveSequence.
        for (VehicleSeat& seat : seats)
            if (seat.occupant || ai) Leave(&seat, -1);
    }
    bool occupied = false;
    bool localRider = false;
    const VehicleSeat* firstRidden = nullptr;
    const bool synced = online && network.HasGameSession();
    for (VehicleSeat& seat : seats) {
        // A rider whose object went (its own destructor cleared the pointer)
        // still holds the seat's bit: it is taken off like a dead one.
        if (!seat.occupant && !seat.riderHandle.IsEmpty()) Leave(&seat, -1);
        if (seat.occupant) {
            const LockedGameObject rider = LockGameObject(seat.riderHandle);
            if (!rider.object || rider.object->durability <= 0.0f) {
                Leave(&seat, -1);
            } else {
                if (!firstRidden) firstRidden = &seat;
                if (!rider.object->IsRemoteCopy()) {
                    localRider = true;
                    if (synced) {
                        // While the vehicle has no network key the timer is held at 1. Once it has
                        // one, the first step counts down to 0 and the second to -1, which sends
                        // the note. The key is thus known before a note goes out.
                        if (network.GetObjectKey(this) == -1) {
                            seat.noteBackOff = 4;
                            seat.noteTimer = 1;
                        } else if (--seat.noteTimer < 0) {
                            SendSeatNote(seat);
                            ResetNoteTimer(seat);
                        }
                    }
                }
            }
        }
        if (seat.occupant || ai) occupied = true;
        // An AI vehicle keeps the input of seats without an occupant, since it counts each seat as
        // manned; otherwise an empty seat is cleared every step.
        if (!seat.occupant && !ai) seat.input.Clear();
    }
    bool remote = false;
    if (online) {
        if (occupied) {
            const LockedGameObject first = firstRidden ? LockGameObject(firstRidden->riderHandle) : LockedGameObject{};
            // The first ridden seat decides: the vehicle is a remote copy if that rider is one. An
            // AI vehicle with no rider has no such seat and gets true here, but its own flags are
            // not changed from this value below.
            remote = first.object ? first.object->IsRemoteCopy() : true;
        } else {
            // An empty vehicle follows the last rider of seat 0. If he is local, this machine goes
            // on as the sender after he has left; if he is unknown or gone, the vehicle counts as
            // a remote copy.
            const LockedGameObject previous =
                seats.empty() ? LockedGameObject{} : LockGameObject(seats[0].previousRider);
            if (previous.object) {
                remote = previous.object->IsRemoteCopy();
                localRider = localRider || !remote;
            } else {
                remote = true;
            }
        }
    }
    // Ownership runs in opposite directions. Without AI the vehicle takes its flags from its
    // riders; with AI the riders take theirs from the vehicle, and each is made either remote copy
    // or sender, not both.
    if (!ai) {
        networkFlags = remote ? (networkFlags | kNetworkRemoteCopy) : (networkFlags & ~kNetworkRemoteCopy);
        networkFlags = localRider ? (networkFlags | kNetworkSender) : (networkFlags & ~kNetworkSender);
    } else {
        for (VehicleSeat& seat : seats) {
            const LockedGameObject rider = LockGameObject(seat.riderHandle);
            if (!rider.object || !seat.occupant) continue;
            uint32_t& flags = rider.object->networkFlags;
            flags = IsRemoteCopy() ? (flags | kNetworkRemoteCopy) : (flags & ~kNetworkRemoteCopy);
            flags = IsRemoteCopy() ? (flags & ~kNetworkSender) : (flags | kNetworkSender);
        }
    }
    HitSet none;
    m_contactDamage->hits.SendDamage(nullptr, &none);
}

void VehicleBase::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    // The model is posed before the targets and weapons are updated, because the weapons below are
    // placed with the node matrices computed here.
    UpdateModel();
    m_nodeTargets->Update();
    const bool ai = IsAiDriven();
    for (VehicleSeat& seat : seats) {
        const bool manned = seat.occupant != nullptr || ai;
        for (VehicleWeaponSlot* slot : seat.weaponSlots) {
            WeaponBase* weapon = slot->Live();
            if (!weapon) continue;
            if (manned) weapon->Activate();
            else weapon->Deactivate();
        }
    }
    const float attack = damageDealtMultiplier;
    for (size_t i = 0; i < m_weapons.size(); ++i) {
        VehicleWeaponSlot& slot = m_weapons[i];
        WeaponBase* weapon = slot.Live();
        if (!weapon) continue;
        if (slot.node) {
            weapon->SetWorld(slot.node->world);
            weapon->aimMatrix = slot.node->world;
        }
        weapon->bulletTeam = team;
        weapon->ownerVelocity = velocity;
        // The weapon's own model follows the node it hangs from.
        weapon->FollowOwnerNodes();
        // Recomputed each step, so a change of damageDealtMultiplier reaches mounted weapons at
        // once: a multiplier of 1.5 and a slot scale of 2 give 3.
        weapon->bulletPowerFactor = attack * slot.powerScale;
        if (weapon->fireState == WeaponBase::kFired) OnWeaponFired(static_cast<int32_t>(i));
    }
    if (durability > 0.0f && !ai) UpdateTeamFromRiders();
    // Drops the change marks that MarkSeat put above the seat bits: with 4 seats, 0x22 & 0x0F
    // leaves 0x02.
    m_occupancy = static_cast<uint16_t>(m_occupancy & AllSeatsMask());
    for (VehicleSeat& seat : seats) {
        // The seats take the feedback before it is zeroed, so a kick lasts one step. Shots found
        // in the loop above are included; feedback added after this point waits for the next
        // Update.
        seat.motor[0] = feedback[0];
        seat.motor[1] = feedback[1];
    }
    feedback[0] = feedback[1] = 0.0f;
    if (m_smokeReady) m_smoke->Update();
    if (IsOnlineMode()) OnlineUpdate();
    if (IsOnlineMode() && GetGameNetwork().HasGameSession()) GetGameNetwork().SetSyncPeriod(*this, kSendPeriod);
    RefreshSeatLocators();
}

void VehicleBase::UpdateTeamFromRiders() {
    TeamID candidate = kEmptyTeam;
    for (const VehicleSeat& seat : seats) {
        const LockedGameObject rider = LockGameObject(seat.riderHandle);
        // The last seat with a live rider who has a team wins. Without such a rider the candidate
        // remains kEmptyTeam, so an abandoned vehicle changes back to that.
        if (rider.object && rider.object->GetTeam() != kNoTeam) candidate = rider.object->GetTeam();
    }
    // SetTeam is called on a change, or while the vehicle is not yet registered even if the team
    // is the same.
    if (candidate != team || (flags & GameObjectFlags::Registered) == 0) SetTeam(candidate, true);
}

void VehicleBase::UpdateModel() {
    m_ragdoll->Update();
    m_model->shown = 1;
    if (!m_model->Nodes().nodes.empty()) {
        m_model->Nodes().nodes[0].world = GetWorld();
        m_model->Nodes().UpdateWorldMatrices(0);
    }
    xgl::anm::CASController& controller = m_model->Controller();
    if (controller.IsInitialized() && m_mainLayer >= 0) controller.RunClipCommands(m_mainLayer);
    // Keyframed bodies are driven to their nodes over one step, hit volumes
    // placed on them; the ragdoll's bounds follow.
    m_ragdoll->ApplyAnimationPose();
}

void VehicleBase::RefreshSeatLocators() {
    for (VehicleSeat& seat : seats) {
        if (seat.enterEntry.IsValid()) {
            seat.enterEntry.GetWorldMatrix(seat.rideLocator);
            // Riders leave at the spot where they enter; Leave falls back to this copy.
            seat.exit = seat.rideLocator;
        }
        if (seat.rideEntry.IsValid()) seat.rideEntry.GetWorldMatrix(seat.world);
        if (seat.cameraEntry.IsValid()) {
            seat.cameraEntry.GetWorldMatrix(seat.rider.eyeLocator);
            seat.rider.eyeNodeLocal = seat.cameraEntry.node->local;
            seat.rider.eyeNodeWorld = seat.cameraEntry.node->world;
            Matrix local;
            seat.cameraEntry.GetLocalMatrix(local);
            seat.rider.eyeLocatorOffset = local.GetRow(3);
        }
        if (seat.lookEntry.IsValid()) seat.rider.lookLocator = LocatorPosition(seat.lookEntry);
        if (!seat.weaponSlots.empty()) {
            seat.rider.weapons.clear();
            // A slot without a live weapon adds a null entry, so positions in this list match
            // those in weaponSlots. Readers must test each pointer.
            for (const VehicleWeaponSlot* slot : seat.weaponSlots) seat.rider.weapons.push_back(slot->Live());
        }
    }
}

bool VehicleBase::OnMessage(uint32_t code, void* payload) {
    switch (code) {
        case GameObjectMessage::KillNotice:
            for (VehicleSeat& seat : seats) {
                const LockedGameObject rider = LockGameObject(seat.riderHandle);
                // The notice is passed on to the riders and does not reach the base class handler.
                if (seat.occupant && rider.object) rider.object->DeliverMessage(code, payload);
            }
            return true;
        case GameObjectMessage::Remove:
            DestroyNow();
            return true;
        default:
            return GameObjectBase::OnMessage(code, payload);
    }
}

void VehicleBase::OnDamageReaction(DamageInfo& damage) {
    (void)damage;
    // Riders are put out only once the durability is used up. PlayDestruction also calls this,
    // after DestroyNow has already brought the durability to zero or below.
    if (durability > 0.0f) return;
    const bool ai = IsAiDriven();
    for (VehicleSeat& seat : seats)
        if (seat.occupant || ai) Leave(&seat, -1);
}

void VehicleBase::DestroyNow() {
    for (VehicleSeat& seat : seats) Leave(&seat, -1);
    if (!IsPlayer() && team != kNoTeam) LeaveTeam();
    // The durability ends at or below zero in both cases: a maximum of 500 gives 0, while a
    // maximum of -1 is kept as -1.
    durability = maxDurability > 0.0f ? 0.0f : maxDurability;
    flags |= GameObjectFlags::Dead;
    PlayDestruction();
}

void VehicleBase::PlayDestruction() {
    DamageInfo destruction;
    destruction.attackerTeam = -1;
    destruction.amount = maxDurability * kDestructionFactor;
    destruction.flags = DamageFlags::Forced;
    destruction.position = GetPosition();
    destruction.direction = {0.0f, 0.0f, 0.0f, 1.0f};
    RefPair part;
    part.position = GetPosition();
    part.normal = GetWorld().GetRow(1);
    SetSingle(destruction.parts, part);
    // The made-up damage goes straight to the reaction, so its amount is not subtracted from the
    // durability here. It tells the reaction where and how strong the final blow is.
    OnDamageReaction(destruction);
}

// ---- Weapons ----

void VehicleBase::MountWeapon(VehicleWeaponAim* aim, const tpk::TpoValue* node, int32_t slot) {
    // The array holds the weapon file, then optionally the recoil and the aim rates. Without a
    // file name nothing is changed.
    if (!node || !node->Is(tpk::TpoValueType::Array)) return;
    const char16_t* file = TextOf(node->GetElement(0));
    if (!*file) return;
    VehicleShotRecoil::Holder recoil;
    if (node->GetArrayCount() > 1) VehicleShotRecoil::CreateRecoil(recoil, node->GetElement(1));
    if (slot >= 0 && slot < static_cast<int32_t>(m_weapons.size()))
        SetWeaponObject(slot, file, recoil, weaponPowerScale);
    if (node->GetArrayCount() > 2 && aim) {
        const tpk::TpoValue* rates = node->GetElement(2);
        // Degrees become radians and are then divided by 60: 90 gives 1.5708 and finally about
        // 0.0262. With a rates element that is missing or not numeric the value is 0, but a node
        // of two elements or fewer leaves the aim as it was.
        aim->maxSpeed = NumberOf(rates ? rates->GetElement(0) : nullptr, 0.0f) * kTwoPi / 360.0f / 60.0f;
        aim->riseFactor = NumberOf(rates ? rates->GetElement(1) : nullptr, 0.0f);
        aim->fallFactor = NumberOf(rates ? rates->GetElement(2) : nullptr, 0.0f);
    }
}

bool VehicleBase::SetWeaponObject(int32_t index, const char16_t* file, const VehicleShotRecoil::Holder& recoil,
                                  float powerScale) {
    if (index < 0 || index >= static_cast<int32_t>(m_weapons.size())) return false;
    VehicleWeaponSlot& slot = m_weapons[static_cast<size_t>(index)];
    slot.recoil = recoil;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    // A slot without a node places the weapon at the vehicle's own position.
    const Matrix at = slot.node ? slot.node->world : GetWorld();
    WeaponBase::InitParam param;
    param.owner = this;
    param.ownerModel = &m_model->Nodes();
    param.rootNode = slot.node;
    param.ownerController = m_model->Controller().IsInitialized() ? &m_model->Controller() : nullptr;
    param.slotIndex = index;
    xgs::game::SceneObject* made = scene ? scene->CreateSceneObjectFromParameters(&at, file, param) : nullptr;
    auto* weapon = dynamic_cast<WeaponBase*>(made);
    if (!weapon) {
        tpk::DebugPrint(u"VehicleBase::Weapon::SetWeaponObject( error. %ls )\n", file ? file : u"");
        // An object that was created but is not a weapon is removed again, so it does not stay in
        // the scene. On failure the slot keeps its earlier weapon and handle, though the recoil
        // has already been replaced.
        if (made) made->Remove();
        return false;
    }
    // Handle and pointer must be set as a pair; Live compares them and would report no weapon if
    // only one were changed.
    slot.handle = tpk::ut::WeakPtr<xgs::game::SceneObject>(weapon->LockSelf());
    slot.weapon = weapon;
    slot.powerScale = powerScale;
    slot.mountMark = true;
    weapon->Activate();
    weapon->bulletTeam = slot.owner ? team : kNoTeam;
    return true;
}

void VehicleBase::ClearWeaponMountMarks() {
    for (VehicleWeaponSlot& slot : m_weapons) slot.mountMark = false;
}

void VehicleBase::PullTrigger(int32_t slot) {
    if (slot < 0 || slot >= static_cast<int32_t>(m_weapons.size())) return;
    // Only sets the latch on a live weapon; the shot itself is noticed later, when Update sees
    // fireState at kFired.
    if (WeaponBase* weapon = m_weapons[static_cast<size_t>(slot)].Live()) weapon->triggerLatch = 1;
}

void VehicleBase::OnWeaponFired(int32_t slot) {
    WeaponBase* weapon = slot >= 0 && slot < static_cast<int32_t>(m_weapons.size())
                             ? m_weapons[static_cast<size_t>(slot)].Live()
                             : nullptr;
    // The pad's kick of a shot: twice the weapon's recoil value.
    const float strength = weapon ? 2.0f * weapon->GetParams().fireRecoil : 0.0f;
    // The stronger kick wins instead of adding up, with a limit of 1. A recoil of 0.3 gives 0.6,
    // one of 0.8 gives 1.6 and is cut to 1. The second channel is only kept in range.
    feedback[0] = std::min(1.0f, std::max(feedback[0], strength));
    feedback[1] = std::clamp(feedback[1], 0.0f, 1.0f);
}

void VehicleBase::AddFeedback(float a, float b) {
    feedback[0] = std::min(1.0f, std::max(feedback[0], a));
    feedback[1] = std::min(1.0f, std::max(feedback[1], b));
}

// ---- Set-up ----

const tpk::TpoValue* VehicleBase::GetMissionSetup() const { return GetParameterDocument().FindValue(kKeyMissionSetup); }

const tpk::TpoValue* VehicleBase::GetVehicleSetup() const { return GetParameterDocument().FindValue(kKeyVehicleSetup); }

void VehicleBase::ApplyMissionSetup(const tpk::TpoValue* setup) {
    const tpk::TpoValue* factors = setup ? setup->GetElement(0) : nullptr;
    // Without factors, durability and weapon power both stay untouched, including any damage
    // already taken.
    if (!factors) {
        tpk::DebugPrint("VehicleBase::ApplyMissionSetup( no factors : the set-up stays as it was )\n");
        return;
    }
    const float d = NumberOf(factors->GetElement(0), 1.0f);
    const float p = NumberOf(factors->GetElement(1), 1.0f);
    float s = durabilityScale;
    float f = 1.0f;
    float g = 1.0f;
    if (IsAiDriven()) {
        // For AI the strength replaces durabilityScale, with 10 as the neutral value: 15 gives
        // 1.5.
        s = aiStrength / 10.0f;
        const GameDataLink::VehicleFactors vehicle = GetGameData().GetVehicleFactors();
        f = vehicle.durability;
        g = vehicle.power;
    }
    // MountWeapon copies this scale into the slot, so weapons mounted before this call keep their
    // old one.
    weaponPowerScale = g * s * p;
    // With a factor of 2, a base of 100, a vehicle factor of 1.2 and a scale of 1.5 the maximum is
    // 360. The next line then refills the durability to it.
    maxDurability = d * baseDurability * f * s;
    durability = maxDurability;
}

void VehicleBase::SetupFromNode(VehicleBase* vehicle, const tpk::TpoValue* node) {
    if (!vehicle) return;
    const CustomParameter setting(node, "VehicleBase::SetupFromNode");
    // The maximum is the product of the first two values, so 200 and 1.5 give 300. It overwrites
    // what ApplyMissionSetup computed, without the AI or mission factors, and the vehicle starts
    // at full durability.
    const float value = setting.Float(0) * setting.Float(1);
    vehicle->maxDurability = value;
    vehicle->durability = value;
}
