/*
 * Answers the scene system's requests for two bullet classes by noting them and returning null, so
 * callers get no bullet. Both creation operations go through Record, which updates one shared
 * state: the count, the pending impact sound and, while recording, the list of requests. A caller
 * names its impact sound before the creation call it belongs to.
 */
#include "game/bullets/BulletStandIns.h"

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"

namespace {

struct StandInState {
    std::deque<RecordedBulletCreation> calls;
    uint64_t count = 0;
    bool recording = false;
    const void* impact = nullptr;
};

StandInState& StandIns() {
    static StandInState state;
    return state;
}

}  // namespace

void BulletStandIns::SetImpactSound(const void* preset) { StandIns().impact = preset; }

void BulletStandIns::Record(const char16_t* className, const tpk::mt::Matrix* world,
                            xgs::game::SceneObject::InitParamBase& param) {
    StandInState& state = StandIns();
    ++state.count;
    // Taken before the recording test, so a request that is not kept still uses up the sound and
    // the next one cannot inherit it.
    const void* impact = state.impact;
    state.impact = nullptr;
    if (!state.recording) return;
    RecordedBulletCreation call;
    call.className = className;
    if (world) call.world = *world;
    // A record of another type is still kept, with a default param.
    if (const auto* record = dynamic_cast<const BulletBase::InitParam*>(&param)) {
        call.param = *record;
    } else {
        tpk::DebugPrint(u"BulletStandIns::Record( %ls : not a bullet creation record )\n", className);
    }
    call.impactSound = impact;
    // Makes room first, so the list does not exceed kMaxRecorded.
    if (state.calls.size() >= kMaxRecorded) state.calls.pop_front();
    state.calls.push_back(call);
}

void BulletStandIns::SetRecording(bool on) { StandIns().recording = on; }

bool BulletStandIns::IsRecording() { return StandIns().recording; }

const std::deque<RecordedBulletCreation>& BulletStandIns::Calls() { return StandIns().calls; }

uint64_t BulletStandIns::Count() { return StandIns().count; }

void BulletStandIns::Clear() {
    StandInState& state = StandIns();
    state.calls.clear();
    state.count = 0;
    state.impact = nullptr;
}

namespace xgs::game {

::BulletBase* System::CreateAcidBullet01(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    BulletStandIns::Record(u"AcidBullet01", world, param);
    return nullptr;
}

::BulletBase* System::CreateFlameBullet02(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    BulletStandIns::Record(u"FlameBullet02", world, param);
    return nullptr;
}

}  // namespace xgs::game
