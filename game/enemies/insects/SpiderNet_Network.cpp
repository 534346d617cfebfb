// The web across the peers: only captures travel.
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/enemies/insects/SpiderNet.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"

void SpiderNet::SendCaptureEvent(GameObjectBase& object) {
    if (!IsOnlineMode()) return;
    // A guest's soldier may walk into a web before the host's key of the
    // soldier or of the web came: the capture then waits for them. An
    // object that is not networked goes as key -1, which names nothing.
    const tpk::mt::Vector at = object.GetPosition();
    GetGameNetwork().SendObjectEventNaming(*this, object, [at](tpk::SerialStream& stream, int32_t key) {
        stream.WriteInt(key);
        stream.WriteVector3Half(at);
    }, false);
}

void SpiderNet::ReceiveEvent(tpk::SerialStream& stream) {
    if (!IsOnlineMode()) return;
    const int64_t key = stream.ReadInt();
    tpk::mt::Vector at;
    stream.ReadVector3(at);
    if (!stream.IsFailed() && key == -1) return;
    if (stream.IsFailed() || key < 0 || key > INT32_MAX || !insectnet::Finite(at)) {
        tpk::DebugPrint("SpiderNet::ReceiveEvent( broken capture )\n");
        return;
    }
    GameObjectBase* object = GetGameNetwork().FindObjectByKey(static_cast<int32_t>(key));
    if (!object) return;
    at.w = 1.0f;
    const tpk::mt::Vector offset = tpk::mt::Vec3Sub(object->GetReferencePoint(), object->GetPosition());
    Capture(object, at, {at.x + offset.x, at.y + offset.y, at.z + offset.z, 1.0f}, 1);
}
