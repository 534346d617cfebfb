// Arbitrary bytes as the animation bundle of an animated model (element 2 of
// its "animation_model" value) over a kit-made model archive: the bundle is
// prepared in place, then every look-up its owners make runs on it (items by
// name and by group and index, the item reader with names, node and
// parameter blob, and the locator set of the creature routines), so that any
// offset that leads outside the bundle shows up. The start writes bundles
// with locators of each kind, in either byte order, as the first corpus
// entries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/ModelLocatorSet.h"
#include "base/data/AnimationBundle.h"
#include "base/data/Tpo.h"
#include "fuzz/ModelFuzzScene.h"
#include "fuzz/SeedFiles.h"
#include "graphics/model/ResourceArchive.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

// Held for the whole run, so that each model finds the archive read.
tpm::res::ResourceArchive* g_archive = nullptr;

std::vector<uint8_t> SeedBundle(datakit::Endian endian) {
    datakit::TpoWriter parameters;
    parameters.Add(u"auto_map_collision", datakit::TpoNode::Int(1));
    parameters.Add(u"radius", datakit::TpoNode::Float(0.5f));
    const std::vector<uint8_t> blob = parameters.Write(endian);
    const std::vector<datakit::MabLocatorSpec> locators = {{u"muzzle", u"Hand", 0, {0.5f, 0, 0, 1}, {}},
                                                           {u"grip", u"Arm", 2, {0, 1, 0, 1}, {0, 0, 1.5707964f}},
                                                           {u"lost", u"Nowhere", 0, {0, 0, 0, 1}, {}}};
    return datakit::WriteAnimationEventBundle({{u"wave", {{u"se", 1, blob}}}}, endian, locators);
}

bool OpenArchive() {
    modelfuzz::WriteFile("ARM.RAB",
                         datakit::WriteModelArchive({{u"Arm.mdb", u"Model", datakit::WriteMdb(modelfuzz::ArmModel())}}));
    g_archive = new tpm::res::ResourceArchive;
    if (!g_archive->Open(u"app:/arm.rab")) return false;
    fuzzseeds::WriteSeed("locators_little.mab", SeedBundle(datakit::Endian::Little));
    fuzzseeds::WriteSeed("locators_big.mab", SeedBundle(datakit::Endian::Big));
    // Locators alone, without event lists, each on a node the model has.
    fuzzseeds::WriteSeed("locators_only.mab",
                         datakit::WriteAnimationEventBundle({}, datakit::Endian::Little,
                                                            {{u"tip", u"Hand", 1, {0, 0, 1, 1}, {0.5f, 0, 0}},
                                                             {u"base", u"Arm", 0, {0, 0, 0, 1}, {}}}));
    return true;
}

uint64_t g_sink = 0;

void Touch(const char16_t* text) {
    if (text)
        for (; *text; ++text) g_sink += *text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return modelfuzz::SetUp("vexara_fuzz_mab", &OpenArchive, [] { g_archive->Release(); }) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using datakit::TpoNode;
    datakit::TpoWriter writer;
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/arm.rab"), TpoNode::String(u"Arm.mdb")}),
                               TpoNode::Int(0), TpoNode::Data(std::vector<uint8_t>(data, data + size))}));
    const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    // The parameter blob is writable and word-aligned, as a loaded file is.
    std::vector<uint32_t> blob((bytes.size() + 3) / 4);
    std::memcpy(blob.data(), bytes.data(), bytes.size());
    tpk::TpoDocument document;
    if (!document.Attach(blob.data(), bytes.size())) return 0;
    {
        AnimationModel model;
        if (model.CreateFromParameter(tpk::mt::kIdentityMatrix, document, u"animation_model", 0)) {
            const ModelLocatorSet locators(model);
            for (int32_t group = -1; group < 5; ++group) {
                const int32_t count = model.GetMabItemCount(group);
                for (int32_t i = -1; i <= count && i < 64; ++i) {
                    tpm::ModelLocatorItem item;
                    if (model.GetMabItem(&item, group, i)) {
                        Touch(item.name);
                        Touch(item.nodeName);
                        tpm::ModelLocator byName;
                        model.GetMabEntry(&byName, item.name);
                    }
                    tpm::ModelLocator at;
                    model.GetMabEntryAt(&at, group, i);
                    LocatorSet::Locator locator;
                    if (i >= 0 && locators.GetLocator(group, static_cast<uint32_t>(i), locator))
                        g_sink += locator.paramsSize;
                }
                g_sink += locators.GetCount(group);
            }
            for (const char16_t* name : {u"muzzle", u"grip", u"", u"Hand"}) {
                tpm::ModelLocator byName;
                model.GetMabEntry(&byName, name);
            }
        }
    }
    modelfuzz::AfterInput();
    volatile uint64_t keep = g_sink;
    (void)keep;
    return 0;
}
