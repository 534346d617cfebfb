// Binds arbitrary bytes as an animation bundle's event section to a
// controller whose clips carry the names the seed uses, then drives events
// through the event search and delivery, so that any read outside the input
// shows up. With VEXARA_FUZZ_SEED_DIR set, the first input writes a valid
// bundle there as a corpus entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "fuzz/animation/FuzzSeed.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

class Sink : public xgl::anm::AnimationEventCallback {
public:
    void Invoke(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) override {
        if (parameters) count += parameters->GetValueCount();
    }
    int64_t count = 0;
};

struct Controller {
    Controller() {
        datakit::CasSpec spec;
        datakit::CanmClipSpec loop;
        loop.name = u"loop";
        loop.flags = 1;
        loop.length = 60;
        datakit::CanmClipSpec once = loop;
        once.name = u"once";
        once.flags = 0;
        spec.clips.clips = {loop, once};
        spec.sequences = {{u"loop", {0}}, {u"once", {1}}};
        datakit::CasAnimationSpec a;
        a.name = u"both";
        a.update =
            datakit::CasCommandList{{0, {datakit::CasPose(-1, 0), datakit::CasInt(0), datakit::CasLayerTime(), {}}},
                                    {0, {datakit::CasPose(-1, 1), datakit::CasInt(1), datakit::CasLayerTime(), {}}}};
        spec.layers = {{u"base", {a}}};
        file = datakit::WriteCas(spec);
        names[u"Root"] = {};
        controller.Initialize(file.data(), file.size(), names);
    }
    std::vector<uint8_t> file;
    xgl::anm::CASController::NodeMap names;
    xgl::anm::CASController controller;
};

void WriteSeed() {
    if (!fuzzseed::Wanted()) return;
    datakit::TpoWriter writer;
    writer.Add(u"name", datakit::TpoNode::String(u"step"));
    const std::vector<uint8_t> blob = writer.Write(datakit::Endian::Big);
    const std::vector<uint8_t> bytes = datakit::WriteAnimationEventBundle(
        {{u"loop", {{u"se", 1, blob}, {u"se", 59, blob}}}, {u"once", {{u"quake", 4, blob}}}}, datakit::Endian::Big);
    fuzzseed::Write("events.mab", bytes);
    // Little-endian, and one list whose events sit on the clip's first and
    // last frames with an empty parameter block.
    fuzzseed::Write("events_little.mab",
                    datakit::WriteAnimationEventBundle({{u"loop", {{u"se", 0, writer.Write(datakit::Endian::Little)}}}},
                                                       datakit::Endian::Little));
    fuzzseed::Write("edges.mab", datakit::WriteAnimationEventBundle(
                                     {{u"once", {{u"quake", 0, {}}, {u"se", 59, blob}}}, {u"loop", {}}},
                                     datakit::Endian::Big));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool seeded = (WriteSeed(), true);
    (void)seeded;
    static Controller s_controller;
    static tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback> s_sink = tpk::ut::MakeShared<Sink>();
    std::vector<uint32_t> storage = fuzzseed::AlignedCopy(data, size);
    xgl::anm::CASController& c = s_controller.controller;
    if (!c.BindEvents(storage.data(), size)) return 0;
    for (const xgl::anm::EventBinding& binding : c.GetEventBindings()) {
        const char16_t* name = xgl::anm::GetEventName(*binding.event);
        c.SetEventCallback(name, s_sink);
    }
    c.CollectEventBindings(u"se");
    c.PlayIndex(0, 0, xgl::anm::CASController::kPlayRestart);
    for (float step : {2.5f, 57.0f, 3.0f, 60.0f, -5.0f}) {
        c.Update(step);
        c.ComputePose(0);
        c.DispatchEvents();
    }
    // The bindings point into this input: unbind before it goes.
    c.BindEvents(nullptr, 0);
    return 0;
}
