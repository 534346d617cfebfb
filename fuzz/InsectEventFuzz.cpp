// Arbitrary object-event payloads and periodic sync records into the sample
// data's giant ant, giant spider, giant bee, large spider, web, big or small dragon in an
// online game mode, as the owner or as a remote copy, alive or dead, then a
// few steps: every payload is read, handed on or refused, never a crash or a
// read past the stream's end, and whatever the event starts steps on. The
// first byte picks the kind (bits 0-2, modulo 7), the copy (bit 3), death
// (bit 4) and a sync record instead of an event (bit 5); a second byte that
// is not 0 is put first as the event kind, so most inputs reach the kinds'
// handlers. The web reads only events (its capture: a key and a place).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "fuzz/SampleObjectScene.h"
#include "fuzz/SeedFiles.h"
#include "game/enemies/insects/DragonBig.h"
#include "game/enemies/insects/DragonSmall.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/insects/GiantBee.h"
#include "game/enemies/insects/GiantSpider.h"
#include "game/enemies/insects/Nephila.h"
#include "game/enemies/insects/SpiderNet.h"
#include "tools/sampledata/DragonBigData.h"
#include "tools/sampledata/DragonSmallData.h"
#include "tools/sampledata/GiantAntData.h"
#include "tools/sampledata/GiantBeeData.h"
#include "tools/sampledata/GiantSpiderData.h"
#include "tools/sampledata/NephilaData.h"

namespace {

// The kinds by the mode byte's low three bits (modulo 7).
const char16_t* const kFiles[] = {u"app:/object/GiantAnt.tpo",  u"app:/object/GiantSpider.tpo",
                                  u"app:/object/GiantBee.tpo",   u"app:/object/Nephila.tpo",
                                  u"app:/object/SpiderNet.tpo",  u"app:/object/DragonBig.tpo",
                                  u"app:/object/DragonSmall.tpo"};
constexpr uint8_t kAnt = 0, kSpider = 1, kBee = 2, kNephila = 3, kWeb = 4, kBigDragon = 5, kSmallDragon = 6;
constexpr int kKinds = 7;

constexpr uint8_t kCopy = 8, kDead = 16, kRecord = 32;  // or-ed onto a kind

// The two-entry ragdoll impulse ring the down seeds carry, the last push
// `push` along z.
void WriteSeedImpulses(tpk::SerialStream& s, float push) {
    s.WriteInt8(2);
    s.WriteInt8(0);
    s.WriteVector3Half({1.0f, 0.0f, 0.0f, 1.0f});
    s.WriteFloat(5.0f);
    s.WriteFloat(60.0f);
    s.WriteInt8(1);
    s.WriteVector3Half({0.0f, 1.0f, 0.0f, 1.0f});
    s.WriteVector3Half({0.0f, 0.0f, push, 0.0f});
    s.WriteInt(40);
}

}  // namespace

// The first corpus entries (a mode byte, the event kind byte, then the
// stream): a full ant record, a hits event to an ant copy, a blow with a
// ring to a spider copy, an AI action past the spider's table, a capture
// naming key 1, a bee's flight event, a large spider's volley and damage
// note, its AI record, a web's capture of key 1, a big dragon's ground
// and wander notes, and a small dragon's full record, AI-action, wander,
// down and capture notes.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The scene of the online objects' targets, with the insects' files
    // and one still object of every kind.
    objectfuzz::Entries() = {sampledata::GiantAntEntries(), sampledata::GiantSpiderEntries(),
                             sampledata::GiantBeeEntries(), sampledata::NephilaEntries(),
                             sampledata::DragonBigEntries(), sampledata::DragonSmallEntries()};
    objectfuzz::Files().assign(std::begin(kFiles), std::end(kFiles));
    if (!modelfuzz::SetUp("fuzz_insect_event", &objectfuzz::MakeScene, &objectfuzz::ReleaseScene)) abort();
    auto seed = [](const char* name, uint8_t mode, uint8_t kind, auto write) {
        tpk::SerialStream stream;
        write(stream);
        std::vector<uint8_t> out = {mode, kind};
        out.insert(out.end(), stream.Data(), stream.Data() + stream.Size());
        fuzzseeds::WriteSeed(name, out);
    };
    seed("ant_record.bin", kAnt | kCopy | kRecord, 0, [](tpk::SerialStream& s) {
        s.WriteInt(15);
        s.WriteInt8(5);
        s.WriteInt8(3);
        s.WriteVector3Half({1.0f, 0.0f, 2.0f, 1.0f});
        s.WriteVector4Half({0.0f, 0.0f, 0.0f, 1.0f});
        s.WriteInt64(12345);
        s.WriteInt(0x9B);
        s.WriteInt64(678);
    });
    seed("ant_hits.bin", kAnt | kCopy, 4, [](tpk::SerialStream& s) {
        s.WriteInt(2);
        for (int i = 0; i < 2; ++i) {
            s.WriteDirection({0.0f, 1.0f, 0.5f, 0.0f}, 4.0f / 255.0f);
            s.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, 1.0f / 255.0f);
            s.WriteInt8(31);
        }
    });
    seed("spider_blow.bin", kSpider | kCopy, 9, [](tpk::SerialStream& s) {
        s.WriteFloat(5.0f);
        WriteSeedImpulses(s, 1000.0f);
    });
    seed("spider_action.bin", kSpider | kCopy, 6, [](tpk::SerialStream& s) {
        s.WriteInt8(9);
        s.WriteInt64(77);
        s.WriteInt(3);
    });
    seed("ant_capture.bin", kAnt | kCopy, 2, [](tpk::SerialStream& s) {
        s.WriteInt64(1);
        s.WriteInt64(2);
        s.WriteInt(1);
        s.WriteInt(-1);
        s.WriteInt(4);
        s.WriteInt8(0);
    });
    seed("bee_flight.bin", kBee | kCopy, GiantBee::kFlightModeEvent, [](tpk::SerialStream& s) {
        s.WriteInt8(1);
        s.WriteVector3Half({0.0f, 3.0f, 1.0f, 1.0f});
    });
    seed("nephila_volley.bin", kNephila | kCopy, Nephila::kVolleyEvent, [](tpk::SerialStream& s) {
        s.WriteInt64(4242);
        s.WriteInt(3);
    });
    seed("nephila_damage.bin", kNephila | kCopy, Nephila::kDamageEvent, [](tpk::SerialStream& s) {
        s.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, Nephila::kKnockBackPackScale);
        s.WriteFloat(12.0f);
        s.WriteInt8(1);
        s.WriteInt(0);
    });
    seed("nephila_record.bin", kNephila | kCopy | kRecord, 0, [](tpk::SerialStream& s) {
        s.WriteInt(Nephila::kSyncAiState | Nephila::kSyncHome | Nephila::kSyncTimers);
        s.WriteInt64(11);
        s.WriteInt(300);
        s.WriteInt(20);
        s.WriteInt(500);
        s.WriteInt64(22);
        s.WriteInt(100);
        s.WriteInt64(33);
        s.WriteVector3Half({5.0f, 0.0f, 5.0f, 1.0f});
        s.WriteInt(0x6);
    });
    seed("web_capture.bin", kWeb, 0, [](tpk::SerialStream& s) {
        s.WriteInt(1);
        s.WriteVector3Half({0.0f, 2.0f, 0.0f, 1.0f});
    });
    seed("bigdragon_ground.bin", kBigDragon | kCopy, 5, [](tpk::SerialStream& s) {
        s.WriteInt8(1);
        s.WriteInt(500);
        s.WriteFloat(20.0f);
    });
    seed("bigdragon_wander.bin", kBigDragon | kCopy, 4, [](tpk::SerialStream& s) {
        s.WriteInt(300);
        s.WriteVector3Half({10.0f, 50.0f, -20.0f, 1.0f});
        s.WriteInt8(0);
        s.WriteVector4Half({0.0f, 0.0f, 0.0f, 1.0f});
        s.WriteFloat(30.0f);
        s.WriteVector3Half({0.0f, 40.0f, 0.0f, 1.0f});
        s.WriteInt64(99);
    });
    seed("smalldragon_record.bin", kSmallDragon | kCopy | kRecord, 0, [](tpk::SerialStream& s) {
        s.WriteInt8(DragonSmall::kSyncParts);
        s.WriteInt(300);
        s.WriteInt8(4);
        s.WriteInt8(3);
        s.WriteVector3Half({1.0f, 0.0f, 2.0f, 1.0f});
        s.WriteVector4Half({0.0f, 0.0f, 0.0f, 1.0f});
        s.WriteVector4Half({0.0f, 0.0f, 0.0f, 1.0f});
        s.WriteFloat(20.0f);
        s.WriteVector3Half({0.0f, 6.0f, 0.0f, 1.0f});
        s.WriteInt64(99);
        s.WriteInt8(1);
        s.WriteInt(3600);
        s.WriteInt8(2);
        s.WriteInt(100);
        s.WriteFloat(50.0f);
        s.WriteVector3Half({0.0f, 3.0f, 0.0f, 1.0f});
        s.WriteVector3Half({4.0f, 0.0f, 0.0f, 0.0f});
        // The route state: a rough explorer on route 0 between points 1 and 0, at the route's end.
        for (int32_t item : {2, 0, 1, 0, 2}) s.WriteInt(item);
    });
    seed("smalldragon_ground_hunt.bin", kSmallDragon | kCopy, DragonSmall::kAiActionNote, [](tpk::SerialStream& s) {
        s.WriteInt8(6);
        s.WriteInt(700);
        s.WriteInt8(1);
        s.WriteInt(90);
        s.WriteInt64(1234);
        s.WriteInt8(0);
        s.WriteInt(3000);
    });
    seed("smalldragon_wander.bin", kSmallDragon | kCopy, DragonSmall::kWanderNote, [](tpk::SerialStream& s) {
        s.WriteInt(300);
        s.WriteVector3Half({10.0f, 50.0f, -20.0f, 1.0f});
        s.WriteVector4Half({0.0f, 0.0f, 0.0f, 1.0f});
        s.WriteFloat(30.0f);
        s.WriteVector3Half({0.0f, 40.0f, 0.0f, 1.0f});
        s.WriteInt64(99);
        s.WriteInt8(0);
        s.WriteInt(1000);
    });
    seed("smalldragon_down.bin", kSmallDragon | kCopy, DragonSmall::kDownNote, [](tpk::SerialStream& s) {
        s.WriteInt8(1);
        s.WriteVector3Half({0.0f, 3.0f, 5.0f, 0.0f});
        WriteSeedImpulses(s, 100.0f);
    });
    seed("smalldragon_capture.bin", kSmallDragon | kCopy, DragonSmall::kCaptureNote, [](tpk::SerialStream& s) {
        s.WriteInt64(5);
        s.WriteInt(1);
        s.WriteInt(-1);
        s.WriteInt(4);
        s.WriteInt8(0);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objectfuzz::Scene* s_scene = objectfuzz::TheScene();
    if (!s_scene) return 0;
    const uint8_t mode = size > 0 ? data[0] : 0;
    const uint8_t kind = size > 1 ? data[1] : 0;
    const int which = (mode & 7) % kKinds;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    GameObjectBase::InitParam param;
    xgs::game::SceneObject* made = s_scene->system->CreateSceneObjectFromParameters(&world, kFiles[which], param);
    auto* object = dynamic_cast<GameObjectBase*>(made);
    if (!object) return 0;
    if (mode & kCopy) object->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    if (mode & kDead) object->durability = 0.0f;
    s_scene->link.last = object;
    std::vector<uint8_t> bytes;
    if (kind) {
        tpk::SerialStream first;
        first.WriteInt(kind);
        bytes.assign(first.Data(), first.Data() + first.Size());
    }
    if (size > 2) bytes.insert(bytes.end(), data + 2, data + size);
    tpk::SerialStream stream(bytes.data(), bytes.size());
    auto* ant = dynamic_cast<GiantAnt*>(object);
    auto* spider = dynamic_cast<GiantSpider*>(object);
    auto* bee = dynamic_cast<GiantBee*>(object);
    auto* nephila = dynamic_cast<Nephila*>(object);
    auto* dragon = dynamic_cast<DragonBig*>(object);
    auto* small = dynamic_cast<DragonSmall*>(object);
    if ((mode & kRecord) && which != kWeb) {
        if (ant) ant->Deserialize(stream);
        if (spider) spider->Deserialize(stream);
        if (bee) bee->Deserialize(stream);
        if (nephila) nephila->Deserialize(stream);
        if (dragon) dragon->Deserialize(stream);
        if (small) small->Deserialize(stream);
    } else {
        object->ReceiveEvent(stream);
    }
    if (stream.Cursor() > stream.Size()) abort();
    for (int i = 0; i < 2; ++i) s_scene->system->Step(1);
    tpk::SerialStream record;
    if (ant) ant->Serialize(record);
    if (spider) spider->Serialize(record);
    if (bee) bee->Serialize(record);
    if (nephila) nephila->Serialize(record);
    if (dragon) dragon->Serialize(record);
    if (small) small->Serialize(record);
    objectfuzz::Finish(object);
    return 0;
}
