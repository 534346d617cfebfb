// Arbitrary bullet event payloads into a registered bullet's
// Network_OnReceive, then a few steps of the bullet: every payload is read
// or refused, never a crash, and nothing non-finite reaches the physics
// queries. The first byte picks the kind: the solid bullets (base events),
// the cluster shell (its hit event), the smoke candle (support events) or,
// for 4 to 6, the capturing spider string (capture, release and delete) shot
// by a shooter whose mouth it hangs from; 7 picks the barrier, whose
// payload follows the picking byte (its break is event 4).
#include <cstddef>
#include <cstdint>

#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "fuzz/BulletFuzzScene.h"
#include "game/bullets/BulletBase.h"
#include "fuzz/SeedFiles.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Payload(const tpk::SerialStream& stream) {
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

// The barrier's custom node: a wall of 1 rad, radius 3, height 2.
const tpk::TpoValue* WallNode() {
    static std::vector<uint32_t> words;
    static tpk::TpoDocument document;
    if (words.empty()) {
        datakit::TpoWriter writer;
        const auto floats = [](std::initializer_list<float> values) {
            std::vector<datakit::TpoNode> out;
            for (float v : values) out.push_back(datakit::TpoNode::Float(v));
            return datakit::TpoNode::Array(out);
        };
        writer.Add(u"wall", datakit::TpoNode::Array({datakit::TpoNode::Float(1.0f), datakit::TpoNode::Float(3.0f),
                                                     datakit::TpoNode::Float(2.0f), floats({1.0f, 1.0f, 1.0f}),
                                                     floats({0.0f, 0.0f, 0.0f})}));
        const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
        words.resize((bytes.size() + 3) / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        if (!document.Attach(words.data(), bytes.size())) return nullptr;
    }
    return document.FindValue(u"wall");
}

}  // namespace

// The first corpus entries: a motion event, a sticky and a contact event on
// the scene's target (object key 1, part 0), and an unknown code.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const float velocity[3] = {0.0f, 0.5f, 20.0f};
    const float position[3] = {0.0f, 1.0f, 5.5f};
    tpk::SerialStream motion;
    motion.WriteInt(kBulletNetMotion);
    motion.WriteBytes(velocity, sizeof(velocity));
    motion.WriteBytes(position, sizeof(position));
    fuzzseeds::WriteSeed("motion.bin", Payload(motion));
    tpk::SerialStream sticky;
    sticky.WriteInt(kBulletNetSticky);
    sticky.WriteInt(1);
    sticky.WriteInt(0);
    sticky.WriteBytes(position, sizeof(position));
    sticky.WriteVector3Half({0.0f, 0.0f, -1.0f, 0.0f});
    fuzzseeds::WriteSeed("sticky.bin", Payload(sticky));
    tpk::SerialStream contact;
    contact.WriteInt(kBulletNetContact);
    contact.WriteInt(1);
    contact.WriteInt(0);
    contact.WriteInt(3);
    contact.WriteBytes(position, sizeof(position));
    contact.WriteVector3Half({0.0f, 1.0f, 0.0f, 0.0f});
    fuzzseeds::WriteSeed("contact.bin", Payload(contact));
    tpk::SerialStream unknown;
    unknown.WriteInt(9);
    unknown.WriteFloat(1.0f);
    fuzzseeds::WriteSeed("unknown.bin", Payload(unknown));
    tpk::SerialStream clusterHit;
    clusterHit.WriteInt(4);
    fuzzseeds::WriteSeed("cluster_hit.bin", Payload(clusterHit));
    for (int32_t id = 4; id <= 6; ++id) {
        tpk::SerialStream support;
        support.WriteInt(id);
        support.WriteBytes(position, sizeof(position));
        support.WriteInt64(1234);
        fuzzseeds::WriteSeed("support_" + std::to_string(id) + ".bin", Payload(support));
    }
    tpk::SerialStream capture;
    capture.WriteInt(4);
    capture.WriteInt(1);
    capture.WriteInt(0);
    capture.WriteInt(1);
    capture.WriteInt(0);
    capture.WriteInt(3);
    capture.WriteVector3Half({0.0f, 0.2f, 0.0f, 1.0f});
    fuzzseeds::WriteSeed("string_capture.bin", Payload(capture));
    for (int32_t flag = 0; flag <= 1; ++flag) {
        tpk::SerialStream release;
        release.WriteInt(5);
        release.WriteInt(1);
        release.WriteInt(flag);
        fuzzseeds::WriteSeed("string_release_" + std::to_string(flag) + ".bin", Payload(release));
    }
    tpk::SerialStream remove;
    remove.WriteInt(6);
    fuzzseeds::WriteSeed("string_delete.bin", Payload(remove));
    tpk::SerialStream broken;
    broken.WriteInt(4);
    std::vector<uint8_t> barrier{7};
    const std::vector<uint8_t> event = Payload(broken);
    barrier.insert(barrier.end(), event.begin(), event.end());
    fuzzseeds::WriteSeed("barrier_broken.bin", barrier);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bulletfuzz::Scene scene;
    BulletBase::InitParam param;
    param.m_speed = 0.5f;
    param.m_size = 0.2f;
    param.m_team = 0;
    param.m_damage = 1.0f;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(3, {0.0f, 1.0f, 0.0f, 1.0f});
    // The first byte is also the event value: the string's events 4 to 6
    // pick the string.
    static const char16_t* const kKinds[] = {u"SolidBullet01",        u"SolidBullet01Rail",    u"ClusterBullet01",
                                             u"SmokeCandleBullet01",  u"SpiderStringBullet01", u"SpiderStringBullet01",
                                             u"SpiderStringBullet01", u"BarrierBullet01"};
    const size_t pick = size > 0 ? data[0] & 7 : 0;
    const char16_t* kind = kKinds[pick];
    if (pick >= 4 && pick <= 6) {
        // The capture event needs the string whose spider this machine
        // controls, hanging from its mouth.
        param.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(scene.shooter->LockSelf());
        param.m_link = reinterpret_cast<uintptr_t>(&scene.shooter->mouth);
        param.m_alive_time = 2;
    }
    if (pick == 7) {
        param.m_custom_parameter = WallNode();
        ++data;
        --size;
    }
    auto* bullet = dynamic_cast<BulletBase*>(
        scene.system->CreateSceneObject(&world, scene.system->GetSceneObjectFactory(kind), param));
    if (!bullet) return 0;
    bullet->m_net_events = 0x7;
    scene.net.RegisterBullet(*bullet, 0, 1);
    tpk::SerialStream stream(data, size);
    bullet->Network_OnReceive(stream);
    // A string without a prisoner ends by itself within these steps.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> handle(bullet->LockSelf());
    for (int i = 0; i < 3; ++i) scene.system->Step(1);
    if (const xgs::game::SceneObjectHandle held = handle.Lock()) held->Remove();
    scene.system->Step(1);
    return 0;
}
