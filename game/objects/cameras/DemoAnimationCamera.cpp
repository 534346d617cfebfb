/*
 * Plays a named camera path by building the view afresh from the path each step. The path source
 * must be registered before a camera is constructed, since the name is looked up once, in the
 * constructor. A step samples the path at the camera's clock, makes a matrix from the sample, then
 * swings that matrix and the field of view toward the override point by an eased blend. Only the
 * clock, the blend and the saved override values carry over between steps.
 */
#include "game/objects/cameras/DemoAnimationCamera.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"

namespace mt = tpk::mt;

namespace {

const rmpaManager* g_pathSource = nullptr;

}  // namespace

void SetCameraPathSource(const rmpaManager* manager) { g_pathSource = manager; }
const rmpaManager* GetCameraPathSource() { return g_pathSource; }

DemoAnimationCamera::DemoAnimationCamera(InitParam& param) : GameCameraBase(param) {
    const rmpa::CameraPath path = g_pathSource ? g_pathSource->FindCameraPath(param.pathName) : rmpa::CameraPath();
    if (path) {
        m_path = tpk::ut::MakeShared<PathHolder>();
        m_path->path = path;
        m_path->entry = g_pathSource->EntryHolding(path.Address());
    } else {
        tpk::DebugPrint(u"カメラが見つからない ( %ls )\n", param.pathName.c_str());
    }
    fov = kDefaultFov;
}

DemoAnimationCamera::~DemoAnimationCamera() { m_path.Reset(); }

void DemoAnimationCamera::OnUpdate(const xgs::game::UpdateContext& step) {
    GameCameraBase::Update(step);
    if (!m_path) return;
    const rmpa::CameraPath& path = m_path->path;
    // The end is tested before the clock moves, so the first step shows time 0 and the flag rises
    // on the first step that begins at or past the duration. The clock runs on afterwards.
    if (m_time >= CameraPathDuration(path)) m_finished = true;
    rmpa::CameraSample sample;
    SampleCameraPath(path, m_time, &sample);
    m_time += step.elapsed;

    mt::Vector direction = mt::Vec3Sub(sample.target, sample.position);
    mt::Vec3Normalize(direction);
    mt::Matrix world;
    mt::Matrix::FromDirection(world, direction);
    const float r = -sample.roll * kDegrees;
    mt::Matrix roll = mt::kIdentityMatrix;
    roll.SetRow(0, {std::cos(r), std::sin(r), 0.0f, 0.0f});
    roll.SetRow(1, {-std::sin(r), std::cos(r), 0.0f, 0.0f});
    mt::Mat33Multiply(world, roll, world);
    world.SetRow(3, {sample.position.x, sample.position.y, sample.position.z, 1.0f});

    // A path without a field of view (no keys and no positive constant)
    // would give a view of no width.
    float degrees = sample.fieldOfView;
    if (!(degrees > 0.0f) || !std::isfinite(degrees)) degrees = kPathDefaultFovDegrees;
    float f = degrees * kDegrees;

    float weight = 0.0f;
    if (m_overrideActive) {
        m_savedOverridePoint = m_overrideWorldPoint;
        const float distance = mt::Vec3Length(mt::Vec3Sub(m_savedOverridePoint, world.GetRow(3)));
        m_overrideFovTarget = FramingFov(m_overrideSubjectSize, distance);
        weight = 1.0f;
    }
    // Closes a tenth of the gap each step: 0.1, 0.19, 0.271 on the way in. Once the override ends,
    // the saved point and field of view still serve while the blend decays; from 1 it takes 44
    // steps to fall below the threshold.
    m_overrideBlend += (weight - m_overrideBlend) * kOverrideRate;

    if (m_overrideBlend > kBlendThreshold) {
        mt::Vector toward = mt::Vec3Sub(m_savedOverridePoint, world.GetRow(3));
        mt::Vec3Normalize(toward);
        const mt::Vector z = world.GetRow(2);
        mt::Vector axis = mt::Vec3Cross(z, toward);
        // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp. A
        // point 90 degrees off with a blend of 0.19 turns the view 17.1 degrees.
        const float angle = std::acos(std::clamp(mt::Vec3Dot(z, toward), -1.0f, 1.0f)) * m_overrideBlend;
        // A point straight behind has no turning axis of its own; turning
        // about the view's up axis keeps the frame a rotation.
        if (mt::Vec3Normalize(axis) == 0.0f) {
            axis = world.GetRow(1);
            mt::Vec3Normalize(axis);
        }
        mt::Matrix turn = mt::kIdentityMatrix;
        mt::Mat44FromAxisAngle(turn, axis, angle);
        mt::Mat33Multiply(world, world, turn);
        f += (m_overrideFovTarget - f) * m_overrideBlend;
    }
    SetWorld(world);
    fov = f;
}

DemoAnimationCamera* CreateDemoCamera(xgs::game::System& system, DemoAnimationCamera::InitParam& param) {
    param.world = mt::kIdentityMatrix;
    param.cell = system.GetCell();
    param.viewIndex = 0;
    param.rect = system.GetView(0).requested;
    auto* camera = new DemoAnimationCamera(param);
    system.RegisterView(param.self);
    return camera;
}

// A name that finds no path still yields a camera, one that leaves its matrix alone and never
// finishes; HasPath tells the two apart.
DemoAnimationCamera* StartDemoCamera(const char16_t* pathName) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return nullptr;
    DemoAnimationCamera::InitParam param;
    param.pathName = pathName ? pathName : u"";
    return CreateDemoCamera(*system, param);
}
