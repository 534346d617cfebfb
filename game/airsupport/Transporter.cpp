/*
 * Flies one transport ship that carries a container on a model node and lets it go at the drop
 * point. StartCarrier hands the flight plan to TransporterBase, has the scene system create the
 * container and gives it the delivery data. Update then moves the ship, animates the model and
 * lays the container on the node. The base's state machine calls StateRelease, where the ship
 * drops the container and forgets it, so RegisterNetwork has an effect only between StartCarrier
 * and the release.
 */
#include "game/airsupport/Transporter.h"

#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/airsupport/Transporter_Container.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

xgl::anm::SoundPlaybackHandle PlayTransporterFlightSound(const Vector& at) {
    xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer();
    return sounds ? sounds->PlaySurroundPresetSe(Transporter::kFlightSound, at) : xgl::anm::SoundPlaybackHandle();
}

void StartTransporterClips(AnimationModel& model, int32_t& main, int32_t& rotor) {
    xgl::anm::CASController& controller = model.Controller();
    // Reset before the early return, so a caller gets -1 and not an old index when the controller
    // is not ready. Each layer is played by itself: a model with only a rotor still turns it.
    main = rotor = -1;
    if (!controller.IsInitialized()) return;
    rotor = controller.FindLayer(Transporter::kRotorLayer);
    main = controller.FindLayer(Transporter::kMainLayer);
    if (main >= 0) controller.Play(main, Transporter::kFlyClip, 0);
    if (rotor >= 0) {
        controller.Play(rotor, Transporter::kRotorClip, 0);
        controller.GetLayer(rotor)->speed = Transporter::kRotorSpeed;
    }
    if (main < 0 || rotor < 0) tpk::DebugPrint("Transporter: the model lacks its main or rotor layer\n");
}

void StepTransporterModel(AnimationModel& model, RagdollController& ragdoll, int32_t main, const Matrix& world) {
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized()) {
        controller.Update(1.0f);
        if (main >= 0) controller.ComputePose(main);
        controller.DispatchEvents();
    }
    ragdoll.Update();
    model.Nodes().SetWorldMatrix(world);
    ragdoll.ApplyAnimationPose();
}

Transporter::Transporter(InitParam& param) : TransporterBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const Matrix world = GetWorld();
    const tpk::TpoDocument document = GetParameterDocument();
    if (!m_model.CreateFromParameter(world, document, kKeyAnimationModel, AnimationModel::kFlagOcclusion))
        tpk::DebugPrint(u"Transporter( no model : %ls)\n", kKeyAnimationModel);
    m_model.Nodes().SetWorldMatrix(world);
    m_ragdoll.Initialize(&m_model, document.FindValue(kKeyRagdoll), RagdollController::kModeHitVolume, nullptr, this);
    const char16_t* node = document.GetString(kKeyContainerNode);
    // The pointer leads into the nodes of m_model and is good only as long as they are. Null is
    // allowed: ContainerMatrix then gives the ship's own matrix.
    m_containerNode = node ? m_model.Nodes().FindNode(node) : nullptr;
    if (!m_containerNode)
        tpk::DebugPrint(u"Transporter( container node not found : %ls)\n", node ? node : u"(none)");
    StartTransporterClips(m_model, m_mainLayer, m_rotorLayer);
    m_flightSound = PlayTransporterFlightSound(GetPosition());
}

Transporter::~Transporter() {
    if (m_flightSound) m_flightSound->Stop();
    m_flightSound.Reset();
}

Transporter_Container* Transporter::Container() const {
    // The handle that holds the object ends with this call, so the returned pointer is for use at
    // once and must not be stored.
    const xgs::game::SceneObjectHandle held = m_container.Lock();
    return dynamic_cast<Transporter_Container*>(held.Get());
}

Matrix Transporter::ContainerMatrix() const { return m_containerNode ? m_containerNode->world : GetWorld(); }

void Transporter::StartCarrier(const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner, const Vector& target,
                               float heading, const char16_t* containerFile, const char16_t* vehicleFile,
                               const tpk::TpoValue* vehicleSetting, int32_t mode, float scale) {
    // The plan is set before anything below can fail, so each early return leaves a ship that
    // still flies.
    TransporterBase::StartCarrier(owner, target, heading, containerFile, vehicleFile, vehicleSetting, mode, scale);
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system || !containerFile) return;
    GameObjectBase::InitParam record;
    const Matrix world = GetWorld();
    xgs::game::SceneObject* made = system->CreateSceneObjectFromParameters(&world, containerFile, record);
    auto* container = dynamic_cast<Transporter_Container*>(made);
    if (!container) {
        tpk::DebugPrint(u"Transporter( no container : %ls)\n", containerFile);
        return;
    }
    m_container = tpk::ut::WeakPtr<xgs::game::SceneObject>(container->LockSelf());
    AddRider(container);
    container->SetDelivery(owner, vehicleFile, vehicleSetting);
}

void Transporter::RegisterNetwork(const SupportNetworkRecord& record) {
    if (Transporter_Container* container = Container()) container->SetNetworkKey(record);
}

void Transporter::SafeUpdate() { m_model.UpdateTransform(); }

void Transporter::Update(const xgs::game::UpdateContext& context) {
    TransporterBase::Update(context);
    if (IsRemoving()) return;
    if (m_flightSound) m_flightSound->SetPosition(GetPosition());
    StepTransporterModel(m_model, m_ragdoll, m_mainLayer, GetWorld());
    // Last, because ContainerMatrix reads what the steps above have just moved. In the step of the
    // release Container() is already null here, since the base's update ran StateRelease.
    if (Transporter_Container* container = Container()) container->SetWorld(ContainerMatrix());
}

void Transporter::StateRelease(int32_t phase, void* a, void* b) {
    TransporterBase::StateRelease(phase, a, b);
    // Only the entry phase lets go. Clearing the weak pointer below stops Update from placing the
    // container, which would otherwise pull it back to the node in every step while its body
    // falls.
    Transporter_Container* container = phase == 0 ? Container() : nullptr;
    if (!container) return;
    container->Drop();
    RemoveRider(container);
    m_container = tpk::ut::WeakPtr<xgs::game::SceneObject>();
}
