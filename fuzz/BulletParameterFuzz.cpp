// Arbitrary custom parameter nodes ("Ammo_CustomParameter") into the
// constructor of a bullet kind the factory table binds, then ten steps of
// it: a node of any shape, length and element types is read or traced,
// never a crash. The input's first byte picks the kind (modulo the bound
// kinds; an input made each of them, 40 times the work for one finding);
// the node is built from the rest: a byte chooses each child's type (int,
// float, text, array of floats, nothing more).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "fuzz/BulletFuzzScene.h"
#include "game/bullets/BulletBase.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "fuzz/SeedFiles.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
};

datakit::TpoNode Child(Reader& in, int depth) {
    const uint8_t type = in.Byte();
    switch (type % 5) {
        case 0: return datakit::TpoNode::Int(static_cast<int32_t>(in.Word()));
        case 1: {
            const uint32_t bits = in.Word();
            float f;
            std::memcpy(&f, &bits, 4);
            return datakit::TpoNode::Float(f);
        }
        case 2: {
            std::u16string text;
            for (uint8_t n = in.Byte() % 8; n > 0 && in.More(); --n) text += static_cast<char16_t>(in.Byte() | 0x20);
            return datakit::TpoNode::String(text);
        }
        case 3: {
            std::vector<datakit::TpoNode> items;
            if (depth < 2)
                for (uint8_t n = in.Byte() % 6; n > 0 && in.More(); --n) items.push_back(Child(in, depth + 1));
            return datakit::TpoNode::Array(std::move(items));
        }
        default: return datakit::TpoNode::Data({in.Byte(), in.Byte()});
    }
}

}  // namespace

// The bullet kinds: rows 20 to 58 of the table, those the build binds.
std::vector<const char16_t*> Kinds() {
    std::vector<const char16_t*> kinds;
    const SceneObjectFactoryRow* rows = SceneObjectFactoryTable();
    for (size_t i = 19; i < 58 && i < kSceneObjectFactoryCount; ++i)
        if (rows[i].make) kinds.push_back(rows[i].name);
    return kinds;
}

// The first corpus entries, in the input's own coding (a kind byte, a byte
// whose bit 7 says array or single node, then per child a type byte and
// its value): for every kind, the shapes the bullet kinds read (floats and
// ints in order, a text, a nested array of floats) and a single float.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<uint8_t> floats = {0x00, 0x01, 0x3F, 0x80, 0x00, 0x00, 0x01, 0x40, 0x20, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0xC1, 0x20, 0x00, 0x00};
    const std::vector<uint8_t> mixed = {0x00, 0x02, 0x04, 'f', 'i', 'r', 'e', 0x03, 0x03, 0x01, 0x3F, 0x00, 0x00,
                                        0x00, 0x01, 0x3E, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x04, 0x07};
    const std::vector<uint8_t> single = {0x80, 0x01, 0x41, 0x20, 0x00, 0x00};
    const size_t kinds = Kinds().size();
    for (size_t kind = 0; kind < kinds; ++kind)
        for (const auto& [name, shape] : {std::pair{"floats", floats}, {"mixed", mixed}, {"single", single}}) {
            std::vector<uint8_t> seed = {static_cast<uint8_t>(kind)};
            seed.insert(seed.end(), shape.begin(), shape.end());
            fuzzseeds::WriteSeed(std::string(name) + "_" + std::to_string(kind) + ".bin", seed);
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bulletfuzz::Scene scene;
    static const std::vector<const char16_t*> kinds = Kinds();
    if (kinds.empty() || size == 0) return 0;
    xgs::game::SceneObject::FactoryBase* factory = scene.system->GetSceneObjectFactory(kinds[data[0] % kinds.size()]);
    if (!factory) return 0;
    Reader in{data + 1, size - 1};
    std::vector<datakit::TpoNode> children;
    const bool array = (in.Byte() & 0x80) == 0;
    while (in.More() && children.size() < 16) children.push_back(Child(in, 0));
    datakit::TpoWriter writer;
    writer.Add(u"node", array ? datakit::TpoNode::Array(std::move(children))
                              : (children.empty() ? datakit::TpoNode::Int(0) : std::move(children[0])));
    const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    tpk::TpoDocument document;
    if (!document.Attach(words.data(), bytes.size())) return 0;

    {
        BulletBase::InitParam param;
        param.m_speed = 0.5f;
        param.m_size = 0.2f;
        param.m_team = 0;
        param.m_damage = 1.0f;
        param.m_custom_parameter = document.FindValue(u"node");
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, {0.0f, 1.0f, 0.0f, 1.0f});
        // The decoy's body and the opened sentry gun refuse a bullet record.
        xgs::game::SceneObject* made = scene.system->CreateSceneObject(&world, factory, param);
        if (!made) return 0;
        const xgs::game::SceneObjectHandle keep = made->LockSelf();
        for (int step = 0; step < 10; ++step) scene.system->Step(1);
        if (!made->IsRemoving()) made->Remove();
        scene.system->Step(1);
    }
    return 0;
}
