// HavokCarBase: the kit's vehicle built from the parameter file, the model
// kept at the chassis, the wheels' nodes, the move area, and the kit's three
// customisations.
#include "game/vehicles/HavokCarBase.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/physics/VehicleInstance.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/MoveAreaManager.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "graphics/model/ModelInstance.h"
#include "platform/physics/World.h"

namespace {

bool FiniteXyz(const tpk::mt::Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

using tpk::mt::Matrix;
using tpk::mt::Vector;
namespace kit = xgs::havok;
namespace ph = pal::physics;
using vehicle_params::Integer;
using vehicle_params::Number;

// Up to four numbers of an array over `base`.
Vector VectorOver(const tpk::TpoValue* value, Vector base) {
    // A short array changes only the leading parts: {1, 2} over (0, 0, 0, 1) gives (1, 2, 0, 1). A
    // null value or an empty array returns base as it came.
    const int32_t count = value ? value->GetArrayCount() : 0;
    float* parts[4] = {&base.x, &base.y, &base.z, &base.w};
    for (int32_t i = 0; i < count && i < 4; ++i) *parts[i] = Number(value->GetElement(i), *parts[i]);
    return base;
}

// Up to n numbers of an array into out (the rest keep their values).
void ReadFloats(const tpk::TpoValue* value, float* out, int32_t n) {
    const int32_t count = value ? value->GetArrayCount() : 0;
    for (int32_t i = 0; i < count && i < n; ++i) out[i] = Number(value->GetElement(i), out[i]);
}

// Row-vector product: rows 0 to 2 of the matrix are the axes and row 3 is the translation. The
// point's own w is ignored, so the translation counts in full whatever w holds.
Vector PointTimes(const Vector& p, const Matrix& m) {
    float out[3];
    for (int c = 0; c < 3; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return {out[0], out[1], out[2], 1.0f};
}

// Leaves out row 3, so the direction is turned but not moved. Passing a position here would lose
// the translation.
Vector DirectionTimes(const Vector& d, const Matrix& m) {
    float out[3];
    for (int c = 0; c < 3; ++c) out[c] = d.x * m.m[0][c] + d.y * m.m[1][c] + d.z * m.m[2][c];
    return {out[0], out[1], out[2], 0.0f};
}

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The array a string of [12] or [13] names, or the element itself.
const tpk::TpoValue* Indirect(const tpk::TpoDocument& document, const tpk::TpoValue* element) {
    // A string is taken as the key of another array in the document, so several wheels can share
    // one set of values. If the key is absent the result is null, and ReadFloats then leaves the
    // defaults in place.
    const char16_t* key = element ? element->GetString(nullptr) : nullptr;
    if (!key) return element;
    const tpk::TpoValue* named = document.FindIndex(key) >= 0 ? document.FindValue(key) : nullptr;
    if (!named) tpk::DebugPrint(u"HavokCarBase::ReadTireParameters( no key %ls : defaults )\n", key);
    return named;
}

// Keeps the closest point that is not one of the car's own bodies.
class CastCollector final : public ph::ClosestCdPointCollector {
public:
    explicit CastCollector(const void* owner) : m_owner(owner) {}
    void AddCdPoint(const ph::CdPoint& point) override {
        // Points dropped here never compete for the closest place, so a car body touching the
        // probe at distance 0 cannot hide a wall farther along the cast. Ownership is told by the
        // pointer stored in the body's property.
        if (point.objectB && point.objectB->GetProperty(kit::kPropertyOwner) == kit::PointerProperty(m_owner)) return;
        if (point.objectB && point.objectB->IsPhantom()) return;
        ClosestCdPointCollector::AddCdPoint(point);
    }

private:
    const void* m_owner;
};

}  // namespace

// ---- The kit's customisations ----

std::unique_ptr<kit::VehicleDriverInputStatus> TavrelDriverInputStatus::Clone() const {
    return std::make_unique<TavrelDriverInputStatus>(*this);
}

void TavrelDriverInput::CalcDriverInput(float, const kit::VehicleInstance&, const kit::VehicleDriverInputStatus* status,
                                        kit::VehicleDriverInputOutput& out) {
    // Resetting first means that a null status, or one of another type, leaves the default outputs
    // instead of the pedals and steering of the step before.
    out = kit::VehicleDriverInputOutput{};
    const auto* own = dynamic_cast<const TavrelDriverInputStatus*>(status);
    if (!own) return;
    out.acceleratorPedalInput = own->acceleratorPedal;
    out.brakePedalInput = own->brakePedal;
    out.steeringWheelInput = own->steeringInput;
    out.handbrakeOn = own->handbrake != 0;
    out.tryingToReverse = own->tryingToReverse != 0;
}

void CarTransmission::CalcTransmission(float dt, const kit::VehicleInstance& vehicle,
                                       kit::VehicleTransmissionOutput& out) {
    // The base class has to fill the output first; its rpm is then copied, so that it can still be
    // read after the step's output is gone.
    VehicleTransmission::CalcTransmission(dt, vehicle, out);
    keptRpm = out.transmissionRPM;
}

// A negative count becomes 0 before the cast to size_t, which would otherwise turn it into an
// enormous size.
FrictionMapTankRaycastWheelCollide::FrictionMapTankRaycastWheelCollide(int32_t wheelCount)
    : frictionMap(static_cast<size_t>(std::max(wheelCount, 0)), Vector{0.0f, 0.0f, 0.0f, 1.0f}) {}

void FrictionMapTankRaycastWheelCollide::GetCollisionOutputFromCastResult(const kit::VehicleInstance& vehicle,
                                                                         int32_t wheel, const ph::RayHit* hit,
                                                                         kit::VehicleWheelCollisionOutput& out) {
    const int32_t n = vehicle.GetNumWheels();
    if (wheel >= 0 && wheel < n && hit) {
        const Vector normal = kit::FromPhysics(hit->normal);
        const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        // Only a hit with a normal of unit length, within the tolerance, goes on to the base
        // class. A NaN length fails the comparison too and ends as no contact.
        if (std::fabs(length - 1.0f) <= kUnitTolerance) {
            VehicleWheelCollide::GetCollisionOutputFromCastResult(vehicle, wheel, hit, out);
            return;
        }
    }
    // The running counter is reduced modulo n, which gives a valid index even when the wheel
    // argument was out of range. With no wheels the modulo would divide by zero, hence the plain
    // 0.
    NoContact(vehicle, n > 0 ? currentWheel % n : 0, out);
}

void FrictionMapTankRaycastWheelCollide::WheelCollideCallback(const kit::VehicleInstance& vehicle, int32_t wheel,
                                                            kit::VehicleWheelCollisionOutput& out) {
    const int32_t n = vehicle.GetNumWheels();
    // Stores the contact normal as the cast gave it. This has to happen before the code below
    // replaces that normal with straight up.
    if (wheel >= 0 && static_cast<size_t>(wheel) < frictionMap.size())
        frictionMap[static_cast<size_t>(wheel)] = {out.contactNormal.x, out.contactNormal.y, out.contactNormal.z, 0.0f};
    // Goes round the wheels once per callback: with 4 wheels the counter runs 0, 1, 2, 3 and back
    // to 0. It advances before the early returns, so a wheel without contact still counts.
    if (n > 0) currentWheel = static_cast<uint8_t>((currentWheel + 1) % n);
    if (!out.hasContact || !out.contactBody) return;
    const float e = vehicle.SuspensionDirectionWs(wheel).y;
    // e is the vertical part of the suspension direction. Straight down gives -1 and a scaling
    // factor of 1, while -0.8 would give 1.25. The test is written as a negation so that a NaN
    // also leaves the base result untouched.
    if (!(-e > kSteepSuspension)) return;
    out.contactNormal = {0.0f, 1.0f, 0.0f, out.contactNormal.w};
    out.suspensionScalingFactor = -1.0f / e;
    const Vector chassis = vehicle.GetChassisVelocityAt(out.contactPoint);
    float ground = 0.0f;
    if (out.contactBody->GetMotionType() != ph::MotionType::Fixed) {
        const Vector v = kit::FromPhysics(out.contactBody->GetLinearVelocity());
        const Vector w = kit::FromPhysics(out.contactBody->GetAngularVelocity());
        const Vector c = kit::FromPhysics(out.contactBody->GetCenterOfMassInWorld());
        const Vector r{out.contactPoint.x - c.x, out.contactPoint.y - c.y, out.contactPoint.z - c.z, 0.0f};
        // The vertical part of v + w x r, which is the speed of the touched point and not of the
        // body's centre. A platform rising at 1 and turning with w.z = 0.5 moves at 1 + 0.5 * 2 =
        // 2 where r.x is 2.
        ground = v.y + (w.z * r.x - w.x * r.z);
    }
    // The chassis speed relative to the ground, stretched by the same -1 / e as the scaling
    // factor. Falling at 2 onto still ground with e = -1 gives -2.
    out.suspensionClosingSpeed = std::min((chassis.y - ground) * (-1.0f / e), kMaxClosingSpeed);
}

// ---- Construction ----

HavokCarBase::HavokCarBase(xgs::game::SceneObject::InitParamBase& param, int32_t ragdollMode)
    : VehicleBase(param, ragdollMode) {}

HavokCarBase::~HavokCarBase() {
    m_wheelNodes.clear();
    m_wheelNodeOffsets.clear();
    // The kit's vehicle was built on the chassis body, so it must leave the world before the
    // reference to that body is released.
    ReleaseVehicleKit();
    m_chassisBody.Release();
}

HavokCarBase::BasicParameters HavokCarBase::ReadBasicParameters(const tpk::TpoValue* basic) {
    BasicParameters out;
    if (!basic) return out;
    // The node name sits one array deeper than the other values: element 0 is itself an array
    // whose first element is the string.
    const tpk::TpoValue* name = basic->GetElement(0);
    if (const char16_t* text = name ? name->GetElement(0) ? name->GetElement(0)->GetString(nullptr) : nullptr : nullptr)
        out.chassisNode = text;
    if (const tpk::TpoValue* mass = basic->GetElement(1)) {
        // The defaults are loaded first and overwritten by what the file has, so an array of two
        // numbers changes mass and linear damping and leaves the angular damping as it was.
        float values[4] = {out.mass, out.linearDamping, out.angularDamping, out.runningMass};
        ReadFloats(mass, values, 4);
        out.mass = values[0];
        out.linearDamping = values[1];
        out.angularDamping = values[2];
        // The running mass counts as given only when there is a fourth entry. Otherwise -1 tells
        // BuildVehicle to keep the mass the chassis was built with.
        out.runningMass = mass->GetArrayCount() > 3 ? values[3] : -1.0f;
    }
    out.centreOfMassOffset = VectorOver(basic->GetElement(2), out.centreOfMassOffset);
    ReadFloats(basic->GetElement(3), out.torqueFactors, 3);
    ReadFloats(basic->GetElement(4), out.unitInertia, 3);
    out.viscosityFriction = Number(basic->GetElement(5), out.viscosityFriction);
    if (const tpk::TpoValue* top = basic->GetElement(6)) out.topSpeed = Number(top->GetElement(0), out.topSpeed);
    ReadFloats(basic->GetElement(7), out.damper, 3);
    return out;
}

void HavokCarBase::NormaliseTorqueShares(std::vector<TireParam>& tires) {
    float sum = 0.0f;
    for (const TireParam& tire : tires) sum += tire.torqueShare;
    // All shares 0 (or a sum that is no number) leaves them: nothing is driven.
    if (!(sum != 0.0f) || !std::isfinite(sum)) return;
    // Scales the shares to a sum of 1: shares of 1, 1, 2 and 0 become 0.25, 0.25, 0.5 and 0.
    for (TireParam& tire : tires) tire.torqueShare /= sum;
}

// Turns each array entry into one TireParam, starting from that type's defaults. The position is
// kept in the chassis frame, where the suspension needs it, and the height in the vehicle frame,
// where it becomes part of the wheel's radius.
std::vector<HavokCarBase::TireParam> HavokCarBase::ReadTireParameters(const tpk::TpoDocument& document,
                                                                      const tpk::TpoValue* tires,
                                                                      tpm::ModelGpuData* nodes,
                                                                      const Matrix& chassisWorld,
                                                                      const Matrix& vehicleWorld) {
    int32_t count = tires ? tires->GetArrayCount() : 0;
    if (count > kMaxWheels) {
        tpk::DebugPrint("HavokCarBase::ReadTireParameters( %d wheels : %d kept )\n", count, kMaxWheels);
        count = kMaxWheels;
    }
    Matrix toChassis;
    Matrix::Inverse(toChassis, chassisWorld);
    Matrix toVehicle;
    Matrix::Inverse(toVehicle, vehicleWorld);
    std::vector<TireParam> out(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        TireParam& tire = out[static_cast<size_t>(k)];
        // The first two wheels steer by default. Element 8, read further down, overrides this in
        // either direction.
        tire.steers = k < 2;
        const tpk::TpoValue* entry = tires->GetElement(k);
        const int32_t elements = entry ? entry->GetArrayCount() : 0;
        // An index past the end gives null instead of reaching into the array, so a short entry
        // leaves the remaining fields at their defaults.
        auto element = [&](int32_t i) { return i < elements ? entry->GetElement(i) : nullptr; };
        if (const tpk::TpoValue* where = element(0)) {
            if (const char16_t* name = where->GetString(nullptr)) {
                tire.nodeName = name;
                tire.node = nodes ? nodes->FindNodeIndex(name) : -1;
                // A wheel whose node is not found is reported but stays in the list, with the
                // default position and height. The wheel count therefore does not depend on the
                // model.
                if (tire.node < 0) {
                    tpk::DebugPrint(u"車輪のノード番号が取得できなかった %ls\n", name);
                } else {
                    const Vector world = nodes->nodes[static_cast<size_t>(tire.node)].world.GetRow(3);
                    tire.position = PointTimes(world, toChassis);
                    tire.height = PointTimes(world, toVehicle).y;
                }
            } else {
                // Numbers in place of a name are coordinates in the vehicle frame, so they pass
                // through the world into the chassis frame. Their y is already the height above
                // the vehicle's origin.
                const Vector local = VectorOver(where, {0.0f, 0.0f, 0.0f, 1.0f});
                tire.position = PointTimes(PointTimes(local, vehicleWorld), toChassis);
                tire.height = local.y;
            }
        }
        // Only the low byte is kept and read as signed, so 255 becomes -1.
        if (const tpk::TpoValue* v = element(1)) tire.axle = static_cast<int8_t>(Integer(v, 0) & 0xFF);
        tire.friction = Number(element(2), tire.friction);
        tire.slipAngle = Number(element(3), tire.slipAngle);
        tire.mass = Number(element(4), tire.mass);
        tire.width = Number(element(5), tire.width);
        if (const tpk::TpoValue* v = element(6)) tire.offset = VectorOver(v, tire.offset);
        tire.radiusAdjust = Number(element(7), tire.radiusAdjust);
        if (const tpk::TpoValue* v = element(8)) tire.steers = Integer(v, 0) != 0;
        if (const tpk::TpoValue* v = element(9)) tire.handbrake = Integer(v, 0) != 0;
        tire.torqueShare = Number(element(10), tire.torqueShare);
        if (const tpk::TpoValue* v = element(11)) {
            const Vector d = VectorOver(v, tire.suspensionDirection);
            // Whatever fourth number the file gives is dropped: with w at 0 the vector stays a
            // direction.
            tire.suspensionDirection = {d.x, d.y, d.z, 0.0f};
        }
        if (elements > 12) ReadFloats(Indirect(document, element(12)), tire.suspension, 6);
        if (elements > 13) ReadFloats(Indirect(document, element(13)), tire.brake, 2);
    }
    NormaliseTorqueShares(out);
    return out;
}

HavokCarBase::DriveParameters HavokCarBase::ReadDriveParameters(const tpk::TpoDocument& document,
                                                                const BasicParameters& basic) {
    DriveParameters out;
    if (const tpk::TpoValue* steering = document.FindValue(kKeySteering)) {
        // The factor is pi / 180, since the file gives degrees: the fallback of 35 becomes about
        // 0.611 radians. The top speed from the basic parameters doubles as the speed up to which
        // the full angle is allowed.
        out.maxSteeringAngle = Number(steering->GetElement(0), 35.0f) * 0.017453292f;
        out.maxSpeedFullSteeringAngle = basic.topSpeed;
    }
    if (const tpk::TpoValue* engine = document.FindValue(kKeyEngine)) {
        const int32_t count = engine->GetArrayCount();
        // The first four numbers are the torque and the three rpm points. The five factors after
        // them keep their defaults unless the array is longer than four.
        ReadFloats(engine, out.engine, count > 4 ? 9 : 4);
    }
    if (const tpk::TpoValue* brake = document.FindValue(kKeyBrake))
        out.wheelsMinTimeToBlock = Number(brake->GetElement(0), out.wheelsMinTimeToBlock);
    if (const tpk::TpoValue* mission = document.FindValue(kKeyMission)) {
        out.downshiftRPM = Number(mission->GetElement(0), out.downshiftRPM);
        out.upshiftRPM = Number(mission->GetElement(1), out.upshiftRPM);
        out.reverseGearRatio = Number(mission->GetElement(2), out.reverseGearRatio);
        const tpk::TpoValue* gears = mission->GetElement(3);
        const int32_t count = std::min(gears ? gears->GetArrayCount() : 0, 16);
        if (count > 0) {
            // The default gears are cleared only once at least one gear is known to replace them,
            // so the list does not end up empty and back() below is valid.
            out.gears.clear();
            for (int32_t i = 0; i < count; ++i) out.gears.push_back(Number(gears->GetElement(i), 1.0f));
            // Gears are listed from low to high, and the last one goes into the primary ratio in
            // BuildVehicle. The default topGear stays paired with the default list.
            out.topGear = out.gears.back();
        } else {
            tpk::DebugPrint("HavokCarBase::ReadTransmissionParameters( no gears : the default gears )\n");
        }
    }
    return out;
}

// Gives the vehicle one component of each kind and sizes the per-wheel arrays. Several of the
// values set here are only starting points: BuildVehicle later replaces the damper settings and
// the wheel filter with its own.
void HavokCarBase::CreateVehicleComponents(int32_t wheelCount, bool tracked) {
    const size_t n = static_cast<size_t>(wheelCount);
    kit::VehicleInstance& v = *m_vehicle;
    v.data = std::make_unique<kit::VehicleData>();
    v.driverInput = std::make_unique<TavrelDriverInput>();
    v.steering = std::make_unique<kit::VehicleSteering>();
    // A tracked vehicle gets the wheel collider with the friction map and the kit's plain
    // transmission. The transmission that keeps its rpm is used only by the wheeled kind.
    if (tracked) {
        v.transmission = std::make_unique<kit::VehicleTransmission>();
        v.wheelCollide = std::make_unique<FrictionMapTankRaycastWheelCollide>(wheelCount);
    } else {
        v.transmission = std::make_unique<CarTransmission>();
        v.wheelCollide = std::make_unique<kit::VehicleWheelCollide>();
    }
    v.engine = std::make_unique<kit::VehicleEngine>();
    v.brake = std::make_unique<kit::VehicleBrake>();
    v.suspension = std::make_unique<kit::VehicleSuspension>();
    v.aerodynamics = std::make_unique<kit::VehicleAerodynamics>();
    v.aerodynamics->airDensity = 1.3f;
    v.aerodynamics->frontalArea = 1.0f;
    v.aerodynamics->dragCoefficient = 0.7f;
    v.aerodynamics->liftCoefficient = -0.3f;
    v.aerodynamics->extraGravityws = {0.0f, -5.0f, 0.0f, 0.0f};
    v.velocityDamper = std::make_unique<kit::VehicleVelocityDamper>();
    v.velocityDamper->normalSpinDamping = 0.0f;
    v.velocityDamper->collisionSpinDamping = 4.0f;
    v.velocityDamper->collisionThreshold = 1.0f;
    // numWheels and the arrays below must agree, because BuildVehicle writes to them by wheel
    // index without checking. A new per-wheel array has to be resized here as well.
    v.data->numWheels = wheelCount;
    v.data->wheelParams.resize(n);
    v.steering->doesWheelSteer.resize(n);
    v.transmission->wheelsTorqueRatio.resize(n);
    v.brake->wheelBrakingProperties.resize(n);
    v.suspension->wheelParams.resize(n);
    v.suspension->wheelSpringParams.resize(n);
    v.tyreMarks = std::make_unique<kit::TyremarksInfo>(wheelCount, kTyremarkPoints, kMinTyremarkEnergy,
                                                       kMaxTyremarkEnergy);
    v.wheelCollide->filterInfo = m_chassisBody ? m_chassisBody->GetCollisionFilterInfo() : 0;
    v.deviceStatus = std::make_unique<TavrelDriverInputStatus>();
}

// Reads the parameters, prepares the chassis body, builds and fills the kit, and only then adds it
// to the world. It returns false when the chassis body is not found or when the kit refuses to
// initialise, so a caller must not assume that m_vehicle exists afterwards.
bool HavokCarBase::BuildVehicle(bool tracked) {
    const tpk::TpoDocument document = GetParameterDocument();
    m_basic = ReadBasicParameters(document.FindValue(kKeyBasic));
    AnimationModel& model = Model();
    tpm::ModelGpuData* nodes = model.IsCreated() ? &model.Nodes() : nullptr;
    m_chassisNode = nodes && !m_basic.chassisNode.empty() ? nodes->FindNodeIndex(m_basic.chassisNode.c_str()) : -1;
    // Without a chassis node the vehicle's own matrix serves as the chassis frame, and the wheel
    // positions are then relative to the vehicle's root.
    const Matrix chassisWorld =
        m_chassisNode >= 0 ? nodes->nodes[static_cast<size_t>(m_chassisNode)].world : GetWorld();
    m_tires = ReadTireParameters(document, document.FindValue(kKeyTire), nodes, chassisWorld, GetWorld());
    const DriveParameters drive = ReadDriveParameters(document, m_basic);

    RagdollController& ragdoll = Ragdoll();
    m_chassisBody = ragdoll.GetRigidBodyOfNode(m_basic.chassisNode.c_str());
    if (!m_chassisBody) {
        tpk::DebugPrint(u"車体として指定されている剛体のノード名が見つからない:%ls\n", m_basic.chassisNode.c_str());
        return false;
    }
    ph::RigidBody& chassis = *m_chassisBody;
    chassis.SetLinearDamping(m_basic.linearDamping);
    chassis.SetAngularDamping(m_basic.angularDamping);
    chassis.SetMotionType(ph::MotionType::BoxInertia);
    chassis.Activate();
    // The kit is initialised against this building mass. The running mass, if there is one, is set
    // only at the very end.
    SetChassisMass(m_basic.mass);

    // Where the body will stand once it is dynamic: the chassis frame and
    // the vehicle's root are kept in its own frame.
    Matrix bodyWorld;
    const int32_t chassisIndex = ragdoll.FindBodyByName(m_basic.chassisNode.c_str());
    // When the body has no animation target, its present transform is used for the two offsets
    // below.
    if (chassisIndex < 0 || !ragdoll.GetBody(static_cast<size_t>(chassisIndex)).AnimationTarget(bodyWorld))
        kit::TransformToMatrix(bodyWorld, chassis.GetTransform());
    Matrix toBody;
    Matrix::Inverse(toBody, bodyWorld);
    Matrix chassisInBody;
    // With row vectors, a matrix times toBody expresses it in the body's frame. SyncFromChassis
    // undoes this later: m_rootInBody times the body's matrix gives the vehicle's world matrix
    // again.
    Matrix::Multiply(chassisInBody, chassisWorld, toBody);
    Matrix::Multiply(m_rootInBody, GetWorld(), toBody);

    const int32_t n = static_cast<int32_t>(m_tires.size());
    m_wheelNodes.assign(static_cast<size_t>(n), -1);
    m_wheelNodeOffsets.assign(static_cast<size_t>(n), Vector{0.0f, 0.0f, 0.0f, 1.0f});
    for (int32_t k = 0; k < n; ++k) m_wheelNodes[static_cast<size_t>(k)] = m_tires[static_cast<size_t>(k)].node;

    // On a rebuild the earlier vehicle has to leave the world before its pointer is replaced, or
    // the world would be left with one that no longer exists.
    ReleaseVehicleKit();
    m_vehicle = std::make_unique<kit::VehicleInstance>(m_chassisBody.Get());
    CreateVehicleComponents(n, tracked);
    kit::VehicleInstance& v = *m_vehicle;
    // Replaces the chassis filter that CreateVehicleComponents set, so the wheel casts collide by
    // their own rule.
    v.wheelCollide->filterInfo = kWheelFilterInfo;
    v.chassisFrame = kit::MatrixToTransform(chassisInBody);
    v.centerOfMassLocal = {m_basic.centreOfMassOffset.x, m_basic.centreOfMassOffset.y, m_basic.centreOfMassOffset.z,
                           1.0f};

    kit::VehicleData& data = *v.data;
    data.torqueRollFactor = m_basic.torqueFactors[0];
    data.torquePitchFactor = m_basic.torqueFactors[1];
    data.torqueYawFactor = m_basic.torqueFactors[2];
    data.normalClippingAngleCos = 0.2f;
    data.chassisUnitInertiaRoll = m_basic.unitInertia[0];
    data.chassisUnitInertiaPitch = m_basic.unitInertia[1];
    data.chassisUnitInertiaYaw = m_basic.unitInertia[2];
    data.gravity = xgs::game::PhysicsWorld::SceneGravity();
    // The three axes depend on each other: right is forward x up, (0, 0, 1) x (0, 1, 0) = (-1, 0,
    // 0). Changing one alone would make the frame inconsistent, and GetForwardSpeed also relies on
    // z pointing ahead.
    data.chassisUp = {0.0f, 1.0f, 0.0f, 0.0f};
    data.chassisForward = {0.0f, 0.0f, 1.0f, 0.0f};
    data.chassisRight = {-1.0f, 0.0f, 0.0f, 0.0f};
    data.frictionEqualizer = 0.0f;
    data.extraTorqueFactor = -0.5f;
    data.maxVelocityForPositionalFriction = 0.0f;
    v.steering->maxSteeringAngle = drive.maxSteeringAngle;
    v.steering->maxSpeedFullSteeringAngle = drive.maxSpeedFullSteeringAngle;
    v.transmission->gearsRatio.assign(drive.gears.size(), 0.0f);

    const float gravityLength = std::sqrt(data.gravity.x * data.gravity.x + data.gravity.y * data.gravity.y +
                                          data.gravity.z * data.gravity.z);
    for (int32_t k = 0; k < n; ++k) {
        const size_t w = static_cast<size_t>(k);
        const TireParam& tire = m_tires[w];
        // The kit's wheel centre is the node's place moved by this vector. The opposite vector is
        // stored as the node offset, so that UpdateWheelNodes can put the visible wheel back where
        // the model expects it.
        const Vector lift{tire.offset.x, tire.offset.y + tire.radiusAdjust, tire.offset.z, 0.0f};
        const Vector base{tire.position.x + lift.x, tire.position.y + lift.y, tire.position.z + lift.z, 1.0f};
        m_wheelNodeOffsets[w] = {-lift.x, -lift.y, -lift.z, tire.position.w};
        Vector d = tire.suspensionDirection;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Only a direction with some length is normalised; a zero vector stays zero instead of
        // becoming NaN.
        if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length, 0.0f};

        kit::VehicleData::WheelComponentParams& wheel = data.wheelParams[w];
        wheel.axle = tire.axle;
        // The adjustment raises the centre and enlarges the radius by the same amount. A node at
        // height 0.4 with an adjustment of 0.05 has its centre at 0.45 and a radius of 0.45, so,
        // with no offset, the wheel still reaches down to the vehicle's origin plane.
        wheel.radius = tire.radiusAdjust + tire.height;
        wheel.friction = tire.friction;
        wheel.maxFriction = 2.0f * tire.friction;
        wheel.slipAngle = tire.slipAngle;
        wheel.mass = tire.mass;
        wheel.width = tire.width;
        wheel.viscosityFriction = m_basic.viscosityFriction;
        wheel.forceFeedbackMultiplier = tire.suspension[5];
        // The limit follows the scene's gravity: with a length of 9.8 it is 19.6.
        wheel.maxContactBodyAcceleration = 2.0f * gravityLength;

        kit::VehicleSuspension::SuspensionWheelParameters& spring = v.suspension->wheelParams[w];
        // Moves the hardpoint along the suspension so that, at its full length, the wheel ends
        // suspension[1] beyond its base position. With a length of 0.5, suspension[1] at 0.2 and
        // the direction straight down, rise is -0.3: the hardpoint lies 0.3 above the base and the
        // extended wheel 0.2 below it.
        const float rise = tire.suspension[1] - tire.suspension[0];
        spring.hardpointChassisSpace = {base.x + d.x * rise, base.y + d.y * rise, base.z + d.z * rise, 1.0f};
        spring.directionChassisSpace = d;
        spring.length = tire.suspension[0];
        v.suspension->wheelSpringParams[w] = {tire.suspension[2], tire.suspension[3], tire.suspension[4]};

        v.brake->wheelBrakingProperties[w] = {tire.brake[0], tire.brake[1], tire.handbrake};
        v.steering->doesWheelSteer[w] = tire.steers ? 1 : 0;
        v.transmission->wheelsTorqueRatio[w] = tire.torqueShare;
    }

    v.brake->wheelsMinTimeToBlock = drive.wheelsMinTimeToBlock;
    kit::VehicleEngine& engine = *v.engine;
    engine.maxTorque = drive.engine[0];
    engine.minRPM = drive.engine[1];
    engine.optRPM = drive.engine[2];
    engine.maxRPM = drive.engine[3];
    engine.torqueFactorAtMinRPM = drive.engine[4];
    engine.torqueFactorAtMaxRPM = drive.engine[5];
    engine.resistanceFactorAtMinRPM = drive.engine[6];
    engine.resistanceFactorAtOptRPM = drive.engine[7];
    engine.resistanceFactorAtMaxRPM = drive.engine[8];
    kit::VehicleTransmission& gearbox = *v.transmission;
    gearbox.downshiftRPM = drive.downshiftRPM;
    gearbox.upshiftRPM = drive.upshiftRPM;
    gearbox.clutchDelayTime = 0.0f;
    gearbox.reverseGearRatio = drive.reverseGearRatio;
    gearbox.gearsRatio = drive.gears;
    // A ratio from a zero speed, radius or gear would be no number: the
    // previous one stays.
    const float radius = n > 0 ? data.wheelParams[0].radius : 0.0f;
    const float primary = kit::VehicleTransmission::CalculatePrimaryTransmissionRatio(
        m_basic.topSpeed, radius, engine.maxRPM, drive.topGear);
    if (primary > 0.0f && std::isfinite(primary)) gearbox.primaryTransmissionRatio = primary;
    else tpk::DebugPrint("HavokCarBase::BuildVehicle( no primary ratio : %g kept )\n",
                         static_cast<double>(gearbox.primaryTransmissionRatio));
    v.velocityDamper->normalSpinDamping = m_basic.damper[0];
    v.velocityDamper->collisionSpinDamping = m_basic.damper[1];
    v.velocityDamper->collisionThreshold = m_basic.damper[2];
    // Init runs once all the component values are in place. If it fails the instance is dropped,
    // so the per-step methods, which test m_vehicle, see a car without a kit instead of a
    // half-built one.
    if (!v.Init()) {
        m_vehicle.reset();
        return false;
    }

    // The kit moves the wheels: their bodies leave the simulation again.
    ragdoll.ActivateAllBodies();
    // This has to follow the activation of all bodies, which would otherwise bring the wheel
    // bodies back. Wheels given by coordinates have no name and so no body to look up.
    for (const TireParam& tire : m_tires) {
        if (tire.nodeName.empty()) continue;
        const int32_t body = ragdoll.FindBodyByName(tire.nodeName.c_str());
        if (body >= 0) ragdoll.ResetBody(ragdoll.GetWorld(), &ragdoll.GetBody(static_cast<size_t>(body)), false);
    }
    v.AddToWorld(xgs::game::PhysicsWorld::GetScene());
    if (const tpk::TpoValue* quiet = document.FindValue(kKeyDeactiveNode)) {
        // Names that match no body are reported and skipped, and the rest of the list is still
        // worked through. Entries beyond four per possible wheel are ignored.
        const int32_t count = std::min(quiet->GetArrayCount(), kMaxWheels * 4);
        for (int32_t i = 0; i < count; ++i) {
            const tpk::TpoValue* item = quiet->GetElement(i);
            const char16_t* name = item ? item->GetString(nullptr) : nullptr;
            const int32_t body = name ? ragdoll.FindBodyByName(name) : -1;
            if (body < 0) {
                tpk::DebugPrint(u"デアクティブノードとして設定された剛体のノードがみつかりませんでした:%ls",
                                name ? name : u"");
                continue;
            }
            ragdoll.ResetBody(ragdoll.GetWorld(), &ragdoll.GetBody(static_cast<size_t>(body)), true);
            tpk::DebugPrint(u"DeactivateNode():%ls\n", name);
        }
    }
    // Without a running mass this passes the current mass, a ratio of 1. No body's weight changes
    // then, but each savedMass is still brought up to date.
    SetChassisMass(m_basic.runningMass > 0.0f ? m_basic.runningMass : chassis.GetMass());
    return true;
}

void HavokCarBase::SetChassisMass(float mass) {
    if (!m_chassisBody) return;
    // Taken once before the loop, because the loop changes the chassis body's own mass as well.
    // Reading it again inside would scale the remaining bodies by the wrong ratio.
    const float current = m_chassisBody->GetMass();
    // The comparisons are negated so that a NaN mass is refused along with zero and negative ones.
    // current is the divisor below and must be positive.
    if (!(current > 0.0f) || !(mass > 0.0f) || !std::isfinite(mass)) {
        tpk::DebugPrint("HavokCarBase::SetChassisMass( %g from %g : unchanged )\n", static_cast<double>(mass),
                        static_cast<double>(current));
        return;
    }
    RagdollController& ragdoll = Ragdoll();
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
        RagdollController::Body& body = ragdoll.GetBody(i);
        if (!body.rigidBody) continue;
        // All bodies keep their share of the chassis mass: going from 1000 to 1500 takes a wheel
        // body of 20 to 30.
        const float scaled = mass * (body.rigidBody->GetMass() / current);
        body.rigidBody->SetMass(scaled);
        // A body that turns dynamic again takes its saved mass.
        body.savedMass = scaled;
    }
}

// ---- Per step ----

void HavokCarBase::SyncFromChassis() {
    RagdollController& ragdoll = Ragdoll();
    ragdoll.Update();
    if (m_chassisBody) {
        Matrix body;
        kit::TransformToMatrix(body, m_chassisBody->GetTransform());
        Matrix world;
        Matrix::Multiply(world, m_rootInBody, body);
        SetWorld(world);
    }
    AnimationModel& model = Model();
    model.shown = 1;
    // Each node holds a world matrix of its own, so moving the root is not enough and its children
    // must be computed again from it. A model without nodes has no element 0 to write.
    if (!model.Nodes().nodes.empty()) {
        model.Nodes().nodes[0].world = GetWorld();
        model.Nodes().UpdateWorldMatrices(0);
    }
    ragdoll.ApplyAnimationPose();
}

// Places the visible wheels from the kit's result. The node offsets are turned by GetWorld, so
// this belongs after SyncFromChassis in a step; before it, they would be turned by the previous
// step's orientation.
void HavokCarBase::UpdateWheelNodes() {
    if (!m_vehicle || !Model().IsCreated()) return;
    std::vector<tpm::InstanceNode>& nodes = Model().Nodes().nodes;
    const Matrix& world = GetWorld();
    // Turns the kit's wheel frame (x its heading, z its axle) into the
    // model's (x the axle, z ahead).
    static constexpr Matrix kQuarterTurn = {{{0.0f, 0.0f, -1.0f, 0.0f},
                                             {0.0f, 1.0f, 0.0f, 0.0f},
                                             {1.0f, 0.0f, 0.0f, 0.0f},
                                             {0.0f, 0.0f, 0.0f, 1.0f}}};
    for (size_t k = 0; k < m_wheelNodes.size(); ++k) {
        const int32_t node = m_wheelNodes[k];
        // The node is -1 for a wheel whose name was not found in the model. Such a wheel still
        // rolls in the kit but moves no node.
        if (node < 0 || static_cast<size_t>(node) >= nodes.size()) continue;
        Vector position;
        tpk::mt::Quaternion rotation;
        m_vehicle->CalcCurrentPositionAndRotation(static_cast<int32_t>(k), position, rotation);
        // Turned as a direction, because the offset is a displacement from the wheel's centre and
        // must not pick up the vehicle's position.
        const Vector offset = DirectionTimes(m_wheelNodeOffsets[k], world);
        position = {position.x + offset.x, position.y + offset.y, position.z + offset.z, 1.0f};
        const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                       rotation.w * rotation.w);
        // A position that is not finite, or a rotation that is not of unit length, leaves the node
        // with the matrix it already has instead of distorting the wheel.
        if (!Finite(position) || !(std::fabs(length - 1.0f) <= 0.001f)) continue;
        Matrix wheel = tpk::mt::kIdentityMatrix;
        Matrix::FromQuaternion(wheel, rotation);
        wheel.SetRow(3, position);
        // The quarter turn stands on the left, so with row vectors it is applied in the wheel's
        // own frame before the kit's rotation. The model's z axis (0, 0, 1) becomes the wheel's x
        // axis (1, 0, 0).
        Matrix::Multiply(nodes[static_cast<size_t>(node)].world, kQuarterTurn, wheel);
    }
}

// Turns the world velocity into the body's frame and keeps its z part, so sliding sideways or
// falling does not count, and reversing gives a negative value. A car that faces and moves along
// world x at 10 returns 10. A missing body or a velocity that is not finite gives 0.
float HavokCarBase::GetForwardSpeed() const {
    if (!m_chassisBody) return 0.0f;
    const ph::Vector4 v = m_chassisBody->GetLinearVelocity();
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return 0.0f;
    const ph::Vector4 local = ph::RotateInverse(m_chassisBody->GetRotation(), v);
    return local.z;
}

Vector HavokCarBase::MoveAreaTarget(const Vector& position, float reach, const Vector& lo, const Vector& hi,
                                    float ceiling) {
    Vector target = position;
    // The reach keeps the whole car inside, not just its centre: in a box from 0 to 100 with reach
    // 5, an x of 98 becomes 95. In a box narrower than twice the reach the upper bound would fall
    // below the lower one, which std::clamp does not allow; the max makes both equal to lo.x +
    // reach.
    target.x = std::clamp(position.x, lo.x + reach, std::max(lo.x + reach, hi.x - reach));
    target.z = std::clamp(position.z, lo.z + reach, std::max(lo.z + reach, hi.z - reach));
    // Height is not clamped at the bottom. A car below the floor limit is sent to the top of the
    // box to come down again, while one above it is held under both the ceiling and the top.
    if (position.y >= lo.y + reach) target.y = std::min({position.y, ceiling, hi.y - reach});
    else target.y = hi.y - reach;
    return target;
}

void HavokCarBase::ClampToMoveArea(const Vector* previous) {
    const MoveAreaManager* area = MoveAreaManager::GetInstance();
    if (!area || !m_chassisBody) return;
    ph::RigidBody& chassis = *m_chassisBody;
    const Vector position = kit::FromPhysics(chassis.GetPosition());
    Vector target = MoveAreaTarget(position, seatReach, area->boxMin, area->boxMax, area->ceiling);
    // The exact comparison works because MoveAreaTarget returns the coordinates it does not change
    // bit for bit. The common case, a car inside the area, ends here.
    if (target.x == position.x && target.y == position.y && target.z == position.z) return;
    ph::World* world = chassis.GetWorld();
    if (previous && world && chassis.GetShape() && Finite(*previous)) {
        const Vector from{previous->x, previous->y, previous->z, 1.0f};
        // The chassis goes back to its previous place so that its transform can serve as the start
        // of the cast. This is only for the moment: the last line of the method sets the final
        // position on either path.
        chassis.SetPosition(kit::ToPhysics(from));
        ph::Collidable probe;
        probe.shape = chassis.GetShape();
        probe.transform = chassis.GetTransform();
        probe.filterInfo = chassis.GetCollisionFilterInfo();
        CastCollector collector(this);
        world->LinearCast(probe, kit::ToPhysics(Vector{target.x, target.y, target.z, 1.0f}), collector);
        if (collector.HasHit()) {
            // The hit distance is used as a fraction of the path from the start to the target, so
            // 0.4 on a path of 10 means a hit at 4.
            const float f = collector.GetHit().distance;
            const Vector hit{from.x + f * (target.x - from.x), from.y + f * (target.y - from.y),
                             from.z + f * (target.z - from.z), 1.0f};
            // The car ends a quarter of the way from the hit to the target: with the hit at 4 and
            // the target at 10 it is placed at 5.5.
            target = {hit.x + 0.25f * (target.x - hit.x), hit.y + 0.25f * (target.y - hit.y),
                      hit.z + 0.25f * (target.z - hit.z), 1.0f};
        }
    }
    // Measured from the position read at the start, not from where the chassis stands now, since
    // the cast may have moved it. The other bodies have not moved and need the full difference to
    // stay in place around the chassis.
    const ph::Vector4 shift{target.x - position.x, target.y - position.y, target.z - position.z, 0.0f};
    RagdollController& ragdoll = Ragdoll();
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
        ph::RigidBody* body = ragdoll.GetBody(i).rigidBody.Get();
        if (!body || body == &chassis) continue;
        const ph::Vector4 p = body->GetPosition();
        body->SetPosition({p.x + shift.x, p.y + shift.y, p.z + shift.z, 1.0f});
    }
    chassis.SetPosition({target.x, target.y, target.z, 1.0f});
}

void HavokCarBase::ReleaseVehicleKit() {
    if (!m_vehicle) return;
    // Leaves the world before being destroyed, because the world steps what has been added to it.
    // Calling this without a vehicle does nothing, so it can serve both a rebuild and the
    // destructor.
    m_vehicle->RemoveFromWorld();
    m_vehicle.reset();
}

TavrelDriverInputStatus* HavokCarBase::GetDriverStatus() const {
    return m_vehicle ? dynamic_cast<TavrelDriverInputStatus*>(m_vehicle->deviceStatus.get()) : nullptr;
}

// ---- Online: a car driven on another peer ----

namespace mt = tpk::mt;

// Tells whether the error d is small enough to stop pulling. A standing car is judged by its plain
// distance; a moving one separately along and across its travel, because a late record shows up
// mostly as an error along the path.
bool HavokCarBase::IsPositionSettled(const Vector& d, const Vector& travel) {
    Vector h{travel.x, 0.0f, travel.z, 0.0f};
    // Vec3Normalize returns the length and leaves h as the unit direction, so speed and heading
    // come from one call. A velocity that is not finite counts as standing.
    const float speed = FiniteXyz(h) ? mt::Vec3Normalize(h) : 0.0f;
    if (speed < RemoteDrive::kTravelSpeed)
        return std::hypot(d.x, d.z) < RemoteDrive::kSettledStanding && std::fabs(d.y) < RemoteDrive::kSettledHeight;
    // Splits the horizontal error into two parts. For d = (3, 0, 4) and a car travelling along z,
    // along is 4 and across is 3.
    const float along = d.x * h.x + d.z * h.z;
    const float acrossX = d.x - along * h.x, acrossZ = d.z - along * h.z;
    const float across = std::sqrt(acrossX * acrossX + acrossZ * acrossZ);
    // The allowed error along the path grows with the speed until kSettledAlong caps it.
    const float alongBand = std::min(RemoteDrive::kSettledAlong, speed * RemoteDrive::kSettledAlongTime);
    return across < RemoteDrive::kSettledAcross && std::fabs(d.y) < RemoteDrive::kSettledHeight &&
           std::fabs(along) < alongBand;
}

void HavokCarBase::StartRemoteDrive(RemoteDrive& drive) {
    if (!IsOnlineMode()) return;
    mt::Quaternion::FromMatrix(drive.orientation, GetWorld());
    // The map objects' creation count would set the phase of the velocity
    // sends; it is not kept, so every car starts at 0.
    drive.sendCounter = 0;
    drive.inputAge = 0;
    drive.position = GetPosition();
    drive.position.w = 1.0f;
    // Starting as settled, with no records, means that nothing pulls at the car until the first
    // pose arrives.
    drive.positionSettled = drive.orientationSettled = true;
    drive.played = false;
    drive.records = 0;
}

int32_t HavokCarBase::DriveSendFlags(int32_t n, int32_t base) const {
    const pal::physics::RigidBody* chassis = GetChassisBody();
    // The velocity goes along with even values of n only, and only while the chassis is in a
    // physics world: for 0, 1, 2, 3 it is added at 0 and 2.
    if ((n & 1) != 0 || !chassis) return base;
    return chassis->GetWorld() ? base | RemoteDrive::kVelocity : base;
}

// Writes the parts in the fixed order inputs, pose, velocity. Nothing in the stream separates
// them, so the reader needs the same flags and the same order, and a new part must be added in
// both methods.
void HavokCarBase::WriteDriveState(tpk::SerialStream& stream, int32_t flags, uint32_t inputMask) const {
    if ((flags & RemoteDrive::kInputs) && !seats.empty())
        WriteRiderInput(seats[0].input, stream, inputMask);
    if (flags & RemoteDrive::kPose) {
        mt::Quaternion q;
        mt::Quaternion::FromMatrix(q, GetWorld());
        stream.WriteVector4Half({q.x, q.y, q.z, q.w});
        stream.WriteVector3Half(GetPosition());
    }
    if (flags & RemoteDrive::kVelocity) {
        const pal::physics::RigidBody* chassis = GetChassisBody();
        stream.WriteVector3Half(chassis ? xgs::havok::FromPhysics(chassis->GetLinearVelocity()) : Vector{});
    }
}

bool HavokCarBase::ReadDriveState(RemoteDrive& drive, tpk::SerialStream& stream, int32_t flags) {
    // The whole record is read before anything is taken: one cut short or
    // out of bounds changes nothing.
    VehicleRiderInput input = seats.empty() ? VehicleRiderInput{} : seats[0].input;
    if (flags & RemoteDrive::kInputs) ReadRiderInput(input, stream, drive.inputMask);
    Vector q, p, v;
    if (flags & RemoteDrive::kPose) {
        stream.ReadVector4Half(q);
        stream.ReadVector3(p);
    }
    if (flags & RemoteDrive::kVelocity) stream.ReadVector3(v);
    if (stream.IsFailed()) {
        tpk::DebugPrint("HavokCarBase::ReadDriveState( cut short )\n");
        return false;
    }
    // A pose or a velocity a peer cannot have meant is dropped, the rest
    // taken: the copy keeps following the last good pose.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The length is the divisor when the orientation is normalised below, so a quaternion close to
    // zero is refused along with one that is not finite. Checking the length also covers x, y and
    // z, since a NaN or infinity in them carries through the square root.
    const bool pose = (flags & RemoteDrive::kPose) && FiniteXyz(p) && std::isfinite(length) && std::isfinite(q.w) &&
                      length > 1e-3f;
    if ((flags & RemoteDrive::kPose) && !pose)
        tpk::DebugPrint("HavokCarBase::ReadDriveState( pose not finite : dropped )\n");
    const bool velocity = (flags & RemoteDrive::kVelocity) && FiniteXyz(v);
    if ((flags & RemoteDrive::kVelocity) && !velocity)
        tpk::DebugPrint("HavokCarBase::ReadDriveState( velocity not finite : dropped )\n");
    // Only the parts that passed the checks above are handed over. Here a failure refuses the
    // whole record, inputs included, whereas a pose that is not finite is dropped on its own.
    if (!RemoteMotionInBounds("HavokCarBase::ReadDriveState", pose ? &p : nullptr, velocity ? &v : nullptr))
        return false;

    if (flags & RemoteDrive::kInputs) {
        drive.inputAge = 0;
        if (!seats.empty()) seats[0].input = input;
    }
    if (pose) {
        // Numbers sent at half precision do not come back as an exact unit quaternion, so it is
        // normalised before use.
        drive.orientation = {q.x / length, q.y / length, q.z / length, q.w / length};
        drive.position = {p.x, p.y, p.z, 1.0f};
        drive.positionSettled = drive.orientationSettled = false;
        // A pose that comes with inputs is played back through the buffered records. One without
        // inputs is followed directly by FollowRemotePose, and the buffer is emptied so that a
        // later playback does not start from old places.
        drive.played = (flags & RemoteDrive::kInputs) != 0;
        if (drive.played) TakePlayedRecord(drive, velocity ? &v : nullptr);
        else drive.records = 0;
    }
    pal::physics::RigidBody* chassis = GetChassisBody();
    // During playback the velocity is left out here, because PlayRemotePose sets one of its own
    // every step. The body is also left alone when this peer drives the car, when it is outside
    // the physics world, or when the car has no durability left.
    if (velocity && !drive.played && !IsSeatLocal(0) && chassis && chassis->GetWorld() && durability > 0.0f) {
        chassis->Activate();
        chassis->SetLinearVelocity({v.x, v.y, v.z, 0.0f});
    }
    return true;
}

void HavokCarBase::TakePlayedRecord(RemoteDrive& drive, const Vector* velocity) {
    // The record plays from the copy's next step on.
    RemoteDrive::Record record{drive.position, drive.orientation, static_cast<float>(drive.step + 1)};
    if (drive.records > 0) {
        // Pulls the arrival time towards an even beat, so that network jitter does not make the
        // played car speed up and slow down. If the period were 6, the slack 2 and the share 0.25,
        // a record due at 106 that came at 107 would count as 106.25, while one at 109 would be
        // outside the slack and keep its own time.
        const float last = drive.recent[drive.records - 1].arrived;
        const float period = static_cast<float>(RemoteDrive::kSendSteps);
        // A record comes late more often than a whole period early: a gap
        // counts as the periods it spans less the slack.
        const float periods =
            std::max(1.0f, std::round((record.arrived - last - RemoteDrive::kArrivalSlack) / period));
        const float counted = last + periods * period;
        if (std::fabs(record.arrived - counted) <= RemoteDrive::kArrivalSlack)
            record.arrived = counted + RemoteDrive::kArrivalShare * (record.arrived - counted);
    }
    if (drive.records == 0) {
        // The first record has nothing to be compared with, so any leftover easing or travel from
        // an earlier playback is cleared.
        drive.ease = {};
        drive.travel = {};
        drive.recent[0] = record;
        drive.records = 1;
    } else {
        RemoteDrive::Record& newest = drive.recent[drive.records - 1];
        // Where the playback would have put the car at its next step: a
        // record that comes late moves what is played, and that jump is
        // eased out rather than shown.
        const float next = static_cast<float>(drive.step + 1 - RemoteDrive::kPlayDelay);
        Vector before, after;
        mt::Quaternion turn;
        // The pose is sampled here, before the buffer changes, and again at the same time after
        // it. The difference between the two is then purely what the new record caused.
        PlayedPose(drive, next, &before, &turn);
        const float gap = record.arrived - newest.arrived;
        if (gap <= 0.0f) {
            // Two records for one step: the later is the owner's.
            newest = record;
        } else {
            // The owner sends a send period apart at the least: two records
            // that came in one flush are not a car that flew.
            const float span = std::max(gap, static_cast<float>(RemoteDrive::kSendSteps));
            const Vector moved = mt::Vec3Sub(record.position, newest.position);
            // Travel is a displacement per step: 3 units over a span of 6 steps give 0.5. Height
            // is left at 0 so that playing ahead of the last record does not make the car climb or
            // sink.
            drive.travel = {moved.x / span, 0.0f, moved.z / span, 0.0f};
            // A full buffer gives up its oldest record by moving the others down one place. The
            // order by arrival has to be kept, because PlayedPose searches from oldest to newest.
            if (drive.records == RemoteDrive::kRecords) {
                for (int32_t i = 1; i < RemoteDrive::kRecords; ++i) drive.recent[i - 1] = drive.recent[i];
                --drive.records;
            }
            drive.recent[drive.records++] = record;
        }
        PlayedPose(drive, next, &after, &turn);
        // The easing cancels the jump at the moment it happens. If the car would have been at 10
        // and is now played at 10.4, ease becomes -0.4 and the shown place is still 10. Easing
        // left over from earlier records is included in the sum.
        const Vector jump = mt::Vec3Add(drive.ease, mt::Vec3Sub(before, after));
        // A jump farther than a car's length is a new place, not an error.
        drive.ease = mt::Vec3Length(jump) < RemoteDrive::kLongestEase ? jump : Vector{};
        drive.ease.w = 0.0f;
    }
    // The owner's own velocity, when the record has it, says its travel
    // better than two places a record apart.
    if (velocity)
        drive.travel = {velocity->x * RemoteDrive::kStepSeconds, 0.0f, velocity->z * RemoteDrive::kStepSeconds, 0.0f};
}

void HavokCarBase::RebasePlayedSteps(RemoteDrive& drive) {
    // The records' steps are floats: counted on from the car's first
    // record, their fractions would coarsen after hours of one car.
    drive.step -= RemoteDrive::kRebaseSteps;
    // The steps and the arrival times move by the same amount. Playback uses only the differences
    // between them, so the shift cannot be seen in the pose.
    for (int32_t i = 0; i < drive.records; ++i) drive.recent[i].arrived -= static_cast<float>(RemoteDrive::kRebaseSteps);
}

// Gives the buffered pose at time at. Past the newest record it continues the motion, before the
// oldest it stays at that record, and in between it blends the two neighbours.
void HavokCarBase::PlayedPose(const RemoteDrive& drive, float at, Vector* position, mt::Quaternion* orientation) {
    const int32_t n = drive.records;
    // The outputs are not written in this case, so a caller has to make sure there is at least one
    // record. Both callers in this code do.
    if (n <= 0) return;
    const RemoteDrive::Record& newest = drive.recent[n - 1];
    const RemoteDrive::Record& oldest = drive.recent[0];
    if (at >= newest.arrived) {
        // The car is carried on for kPlayAhead steps at most and then waits there, so a lost
        // connection does not send it off along its last heading.
        const float ahead = std::min(at - newest.arrived, static_cast<float>(RemoteDrive::kPlayAhead));
        *position = mt::Vec3Add(newest.position, mt::Vec3Scale(drive.travel, ahead));
        position->w = 1.0f;
        *orientation = newest.orientation;
        // A single record shows no turning, so its orientation is used unchanged.
        if (n < 2) return;
        const RemoteDrive::Record& before = drive.recent[n - 2];
        const float gap = std::max(newest.arrived - before.arrived, static_cast<float>(RemoteDrive::kSendSteps));
        // A factor above 1 continues the last turn beyond the newest record: 3 steps ahead with a
        // gap of 6 gives 1.5, half as much turn again. The minimum on gap keeps two records that
        // came close together from being continued as a violent spin.
        mt::Quaternion::Slerp(*orientation, 1.0f + ahead / gap, before.orientation, newest.orientation);
        mt::Quaternion::Normalize(*orientation);
        return;
    }
    if (at <= oldest.arrived) {
        *position = oldest.position;
        *orientation = oldest.orientation;
        return;
    }
    // Stops at the first record later than at, or at the last one. At least two records exist
    // here, because with a single one either of the tests above has already returned.
    int32_t i = 1;
    while (i < n - 1 && drive.recent[i].arrived <= at) ++i;
    const RemoteDrive::Record& a = drive.recent[i - 1];
    const RemoteDrive::Record& b = drive.recent[i];
    // With a at 100 and b at 106, time 103 gives 0.5, halfway between the two places.
    const float t = (at - a.arrived) / (b.arrived - a.arrived);
    *position = mt::Vec3Add(a.position, mt::Vec3Scale(mt::Vec3Sub(b.position, a.position), t));
    position->w = 1.0f;
    mt::Quaternion::Slerp(*orientation, t, a.orientation, b.orientation);
    mt::Quaternion::Normalize(*orientation);
}

void HavokCarBase::MoveCarBodies(pal::physics::RigidBody& chassis, const Vector& at, const Vector& shift) {
    // Every body of the car moves with the chassis, as the move area moves them.
    RagdollController& ragdoll = Ragdoll();
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
        pal::physics::RigidBody* other = ragdoll.GetBody(i).rigidBody.Get();
        // The chassis is skipped because it is set to its absolute place after the loop; the other
        // bodies only move by shift, which keeps their arrangement around it.
        if (!other || other == &chassis) continue;
        const pal::physics::Vector4 p = other->GetPosition();
        other->SetPosition({p.x + shift.x, p.y + shift.y, p.z + shift.z, 1.0f});
    }
    chassis.SetPosition({at.x, at.y, at.z, 1.0f});
}

void HavokCarBase::PlayRemotePose(RemoteDrive& drive, pal::physics::RigidBody& chassis) {
    // Needs at least one record, since records - 1 is used as an index; FollowRemoteDrive checks
    // that before calling.
    if (static_cast<float>(drive.step) - drive.recent[drive.records - 1].arrived > RemoteDrive::kPlayHold) {
        // The owner has stopped sending (its driver got off): the car is its
        // physics' again, where the playback left it.
        drive.positionSettled = drive.orientationSettled = true;
        return;
    }
    // The played pose is the vehicle's; the chassis body stands at the
    // root's offset from it.
    mt::Matrix toBody;
    mt::Matrix::Inverse(toBody, GetRootInBody());
    // Works out where the chassis body has to be at a given time: the vehicle's played pose, with
    // the easing added to its position, is multiplied by the inverse of the root's offset. The
    // result goes to target.
    auto chassisAt = [&](float at, const Vector& ease, mt::Matrix* target) {
        Vector place;
        mt::Quaternion turn;
        PlayedPose(drive, at, &place, &turn);
        place = mt::Vec3Add(place, ease);
        place.w = 1.0f;
        mt::Matrix played = mt::kIdentityMatrix;
        mt::Matrix::FromQuaternion(played, turn);
        played.SetRow(3, place);
        mt::Matrix::Multiply(*target, toBody, played);
    };
    const float now = static_cast<float>(drive.step - RemoteDrive::kPlayDelay);
    mt::Matrix here, next;
    chassisAt(now, drive.ease, &here);
    // The easing shrinks between the two samples, so its decay becomes part of the velocity worked
    // out below. A share of 0.9 would take 0.4 to 0.36.
    drive.ease = mt::Vec3Scale(drive.ease, RemoteDrive::kEaseShare);
    chassisAt(now + 1.0f, drive.ease, &next);
    mt::Quaternion want;
    mt::Quaternion::FromMatrix(want, here);
    Vector at = xgs::havok::FromPhysics(chassis.GetPosition());
    const Vector to = here.GetRow(3);
    const Vector shift = mt::Vec3Sub(to, at);
    // Both poses are checked before the body is touched, so a bad value leaves rotation, position
    // and velocity as they were.
    if (!FiniteXyz(shift) || !FiniteXyz(next.GetRow(3))) return;
    chassis.SetRotation(xgs::havok::ToPhysics(want));
    // Its own spin would only turn it off the played orientation.
    chassis.SetAngularVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    if (mt::Vec3Length(shift) > RemoteDrive::kPlaceAtOnce) {
        // Too far to drive there in a step: put there.
        MoveCarBodies(chassis, to, shift);
        // The velocity below is measured from the new place. Without this line the car would be
        // driven across the distance it has just been moved.
        at = to;
    }
    // Driven through the physics step to the next step's played place, so
    // that what the car meets on the way stops it as it stopped its owner.
    const Vector v = mt::Vec3Scale(mt::Vec3Sub(next.GetRow(3), at), 1.0f / RemoteDrive::kStepSeconds);
    // A body at rest may have been put to sleep by the physics, so it is woken before it is given
    // a velocity. With steps of 1/60 s, 0.2 units still to go mean 12 units per second.
    chassis.Activate();
    chassis.SetLinearVelocity({v.x, v.y, v.z, 0.0f});
}

void HavokCarBase::FollowRemoteDrive(RemoteDrive& drive, float share) {
    VehicleBase::OnlineUpdate();
    if (IsOnlineMode() && durability > 0.0f) {
        // With the driver on this peer the car is simulated here. The playback state is cleared at
        // every step, so that when another peer takes over nothing from before is replayed.
        if (IsSeatLocal(0)) {
            drive.positionSettled = drive.orientationSettled = true;
            drive.inputAge = 0;
            drive.played = false;
            drive.records = 0;
        } else {
            // The step count goes up once per call and is the clock that arrival times are
            // measured against. It advances even while no record arrives, which is how
            // PlayRemotePose notices a silence.
            if (++drive.step >= RemoteDrive::kRebaseSteps) RebasePlayedSteps(drive);
            // Inputs that stop arriving are let go after half a second.
            if (drive.inputAge++ == RemoteDrive::kInputHold) {
                // Lets go of pedals and steering, so that a car whose owner has gone quiet does
                // not keep driving on its last inputs. The age then starts again from 0, and any
                // new inputs reset it too.
                if (!seats.empty()) seats[0].input.Clear();
                drive.inputAge = 0;
            }
            pal::physics::RigidBody* chassis = GetChassisBody();
            if (chassis && chassis->GetWorld()) {
                // Playback and following are alternatives: both set the chassis rotation and move
                // the car, so running them in the same step would make them work against each
                // other.
                if (drive.played && drive.records > 0) PlayRemotePose(drive, *chassis);
                else FollowRemotePose(drive, share, *chassis);
            }
        }
    }
    // Outside the conditions above, so aims are followed for a locally driven, destroyed or
    // offline car as well.
    FollowRemoteAims();
}

// Pulls the chassis a share of the way to the last received pose at each step, until the rotation
// and the position have each settled. Unlike the playback it places the bodies directly and sets
// no velocity.
void HavokCarBase::FollowRemotePose(RemoteDrive& drive, float share, pal::physics::RigidBody& chassis) {
    // The received pose is the vehicle's; the chassis body stands at the
    // root's offset from it.
    mt::Matrix received = mt::kIdentityMatrix;
    mt::Matrix::FromQuaternion(received, drive.orientation);
    received.SetRow(3, drive.position);
    mt::Matrix toBody;
    mt::Matrix::Inverse(toBody, GetRootInBody());
    mt::Matrix target;
    mt::Matrix::Multiply(target, toBody, received);
    mt::Quaternion want;
    mt::Quaternion::FromMatrix(want, target);
    const mt::Quaternion have = xgs::havok::FromPhysics(chassis.GetRotation());
    mt::Matrix body = mt::kIdentityMatrix;
    mt::Matrix::FromQuaternion(body, have);

    // The orientation and the position are pulled in the same step: a body
    // whose lean the physics keeps tipping (a two-wheeler standing) would
    // otherwise seldom agree in its axes, and its place would stay behind
    // its owner's while it turns.
    if (!drive.orientationSettled) {
        bool agree = true;
        // Comparing two axes is enough: when the y and z rows of two rotations agree, so does x,
        // which is their cross product.
        for (int axis = 1; axis <= 2 && agree; ++axis)
            agree = mt::Vec3Dot(body.GetRow(axis), target.GetRow(axis)) > RemoteDrive::kSettledDot;
        if (agree) {
            drive.orientationSettled = true;
        } else {
            mt::Quaternion turned;
            // Each step covers the same share of what is left, so the turn slows down as it closes
            // in: with a share of 0.25 an error of 40 degrees becomes 30 and then 22.5.
            mt::Quaternion::Slerp(turned, share, have, want);
            mt::Quaternion::Normalize(turned);
            chassis.SetRotation(xgs::havok::ToPhysics(turned));
        }
    }
    if (drive.positionSettled) return;
    const Vector at = xgs::havok::FromPhysics(chassis.GetPosition());
    const Vector d = mt::Vec3Sub(target.GetRow(3), at);
    if (!FiniteXyz(d)) return;
    // Settling takes effect from the next step on; the pull below is still applied once more in
    // this one. A new pose from ReadDriveState clears the flag again.
    if (IsPositionSettled(d, xgs::havok::FromPhysics(chassis.GetLinearVelocity()))) drive.positionSettled = true;
    const Vector step = mt::Vec3Scale(d, share);
    // All bodies get the same shift, so the wheels and other parts keep their places relative to
    // the chassis while it is pulled along.
    MoveCarBodies(chassis, mt::Vec3Add(at, step), step);
}
