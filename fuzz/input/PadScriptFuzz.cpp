// Arbitrary bytes as a pad script file (`pad_script FILE`): decoded as the
// console decodes its files (a UTF-8 or UTF-16 mark, else Shift-JIS), then
// parsed. A refused script gives its reason and no steps; an accepted one
// keeps every bound (steps, frames per step, frames in all, each value in
// its range) and, played on the scripted pads, gives back exactly its
// states, one a frame, then keeps the last. The sample walk and a few edges
// are the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/handles/Buffer.h"
#include "devtools/console/BatchRun.h"
#include "devtools/console/PadScript.h"
#include "fuzz/SeedFiles.h"
#include "platform/pad/Pad.h"

namespace {

void Seed(const char* name, const std::string& text) {
    fuzzseeds::WriteSeed(name, std::vector<uint8_t>(text.begin(), text.end()));
}

bool SameState(const pal::pad::State& a, const pal::pad::State& b) {
    return a.buttons == b.buttons && a.leftTrigger == b.leftTrigger && a.rightTrigger == b.rightTrigger &&
           a.thumbLX == b.thumbLX && a.thumbLY == b.thumbLY && a.thumbRX == b.thumbRX && a.thumbRY == b.thumbRY;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Seed("walk.pad",
         "# walk.pad: frames lx ly rx ry lt rt buttons\r\n60 0 0 0 0 0 0 0\r\n# run ahead\r\n"
         "90 0 32767 0 0 0 0 0\r\n45 0 32767 16000 0 0 0 0\r\n30 0 0 0 0 0 255 0\r\n1 0 0 0 0 0 0 0\r\n");
    Seed("edges.pad", "3600 -32768 32767 -32768 32767 255 255 ffff\n1 0 0 0 0 0 0 0\n");
    Seed("refused.pad", "1 0 0 0 0 0 0\n3601 0 0 0 0 0 0 0\n");
    std::string bom = "\xEF\xBB\xBF";
    Seed("utf8_mark.pad", bom + "2 100 -100 0 0 10 20 1001 # both sticks\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tpk::ut::Buffer<uint8_t> bytes;
    bytes.Resize(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = data[i];
    std::vector<db::PadStep> steps;
    std::string error;
    if (!db::ParsePadScript(devtools::DecodeBatch(bytes), steps, error)) {
        if (error.empty() || !steps.empty()) std::abort();
        return 0;
    }
    if (steps.empty() || steps.size() > db::kMaxPadSteps) std::abort();
    int64_t total = 0;
    for (const db::PadStep& step : steps) {
        if (step.frames < 1 || step.frames > db::kMaxPadStepFrames) std::abort();
        total += step.frames;
    }
    if (total > db::kMaxPadTotalFrames) std::abort();
    db::PlayPadScript(steps);
    pal::pad::FakePads& pads = db::GetScriptedPads();
    pal::pad::State state;
    uint32_t lastPacket = 0;
    for (const db::PadStep& step : steps)
        for (int32_t frame = 0; frame < step.frames; ++frame) {
            if (pads.GetState(0, &state) != pal::pad::Result::kOk) std::abort();
            if (!SameState(state, step.state) || state.packet == lastPacket) std::abort();
            lastPacket = state.packet;
        }
    // The script is used up: the last state stays.
    if (pads.GetState(0, &state) != pal::pad::Result::kOk || !SameState(state, steps.back().state)) std::abort();
    return 0;
}
