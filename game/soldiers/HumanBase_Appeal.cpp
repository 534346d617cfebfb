// The appeal gesture played from a clip file: AppealLoad waits for the
// shared background read, Appeal drives the body's nodes with the file's
// first clip over the main layer's pose until the clip's length.
#include <string>

#include "base/text/DebugPrint.h"
#include "game/soldiers/HumanBase.h"

namespace {

// The loaded file's name without folder and extension: the event list of
// the model's bundle that the clip binds.
std::u16string AppealClipName(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"/\\:");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.resize(dot);
    return name;
}

}  // namespace

void HumanBase::ReleaseAppealLoad() {
    if (appealLoading) game::util::AsyncFile::Close(appealLoading);
    appealLoading = nullptr;
}

void HumanBase::AppealLoad(int32_t phase, void* a, void*) {
    if (phase == 0) {
        poseFlags |= HumanPose::HoldVelocity | HumanPose::NoVehicle | HumanPose::NoAdjust;
        ReleaseAppealLoad();
        const auto* path = static_cast<const std::u16string*>(a);
        if (path && !path->empty()) {
            appealLoading = game::util::AsyncFile::Open(path->c_str());
            appealPath = *path;
        }
    } else if (phase == 1) {
        if (!appealLoading) {
            OnAppealEnd(1, 0);
            agent.ChangeAction(&HumanBase::Stand);
            return;
        }
        if (!game::util::AsyncFile::Poll(appealLoading)) return;
        if (!appealLoading->succeeded || appealLoading->bytes.Count() == 0) {
            tpk::DebugPrint(u"HumanBase::AppealLoad( cannot read : %ls )\n", appealPath.c_str());
            // No gesture will play: what the appeal hid (the weapons) comes back.
            OnAppealEnd(1, 0);
            agent.ChangeAction(&HumanBase::Stand);
            return;
        }
        // The driver prepares the clip in place: the shared bytes stay as read.
        const tpk::ut::Buffer<uint8_t>& bytes = appealLoading->bytes;
        appealClip.assign(bytes.Data(), bytes.Data() + bytes.Count());
        ReleaseAppealLoad();
        appealBundle.clear();
        const tpk::TpoDocument document = GetParameterDocument();
        if (const tpk::TpoValue* key = document.FindValue(u"appeal_animation"); key && key->Is(tpk::TpoValueType::Data)) {
            size_t size = 0;
            if (const uint8_t* data = key->GetData(&size)) appealBundle.assign(data, data + size);
        }
        appealDriver = std::make_unique<game::util::AnimationController>();
        const std::u16string name = AppealClipName(appealPath);
        appealDriver->Initialize(name.c_str(), appealClip.data(), appealClip.size(),
                                 appealBundle.empty() ? nullptr : appealBundle.data(), appealBundle.size());
        if (!appealDriver->HasClip())
            tpk::DebugPrint(u"HumanBase::AppealLoad( no clip in : %ls )\n", appealPath.c_str());
        agent.ChangeAction(&HumanBase::Appeal);
    } else if (phase == 2) {
        ReleaseAppealLoad();
    }
}

void HumanBase::Appeal(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = HumanPose::HoldVelocity | HumanPose::NoVehicle | HumanPose::NoAdjust;
        worldTargetVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
        turn.yawOffsetTarget = 0.0f;
    } else if (phase == 1) {
        if (stateRecord.steps > kAppealSettleSteps) poseFlags |= HumanPose::FreezeAim | HumanPose::KeepBodyFacing;
        if (!appealDriver || !appealDriver->HasClip() || appealDriver->GetTime() >= appealDriver->GetLength())
            agent.ChangeAction(&HumanBase::Stand);
    } else if (phase == 2) {
        OnAppealEnd(1, 0);
        const bool playing = appealDriver && appealDriver->HasClip() && appealDriver->GetTime() < appealDriver->GetLength();
        if (playing && model.IsCreated() && mainLayer >= 0 && model.Controller().IsInitialized()) {
            // Cut short: the body takes the main layer's pose at once.
            xgl::anm::CASController& controller = model.Controller();
            controller.Update(0.0f);
            controller.ComputePose(mainLayer);
            controller.DispatchEvents();
            model.Nodes().SetWorldMatrix(body);
            model.Nodes().UpdateWorldMatrices(0);
            ragdoll.ApplyAnimationPose();
        }
        appealDriver.reset();
        appealClip.clear();
        appealBundle.clear();
        ReleaseAppealLoad();
    }
}

void HumanBase::AppealPoseStep() {
    if (appealDriver && model.IsCreated() && agent.IsRunning(&HumanBase::Appeal)) appealDriver->Update(model.Nodes(), 1.0f);
}
