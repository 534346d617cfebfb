/*
 * Turns a text script into timed pad states and feeds them to the game in place of a real pad.
 * PadScriptCommand reads and decodes the file, ParsePadScript checks the whole text before
 * anything is queued, and PlayPadScript expands the steps into one state a frame on the shared
 * g_pads, then makes that the pad backend. A refused script therefore leaves the pads and the
 * backend as they were.
 */
#include "devtools/console/PadScript.h"

#include <sstream>

#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "devtools/console/BatchRun.h"
#include "devtools/console/DebugConsoleCommands.h"

namespace db {

namespace {

// Lives at file scope because the pad backend still points to it after PlayPadScript has returned.
pal::pad::FakePads g_pads;

bool InRange(long long value, long long low, long long high) { return value >= low && value <= high; }

}  // namespace

bool ParsePadScript(std::u16string_view text, std::vector<PadStep>& steps, std::string& error) {
    steps.clear();
    std::istringstream lines(tpk::ut::ch::Utf16ToUtf8(text));
    std::string line;
    int32_t number = 0;
    int64_t total = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        long long frames = 0, lx = 0, ly = 0, rx = 0, ry = 0, lt = 0, rt = 0;
        if (!(fields >> frames)) continue;  // blank or comment
        unsigned long long buttons = 0;
        // The numbers before std::hex are read as decimal, the button word as hexadecimal: "30 0
        // 32767 0 0 0 0 1000" is 30 frames with the left stick fully up and the buttons 0x1000.
        if (!(fields >> lx >> ly >> rx >> ry >> lt >> rt >> std::hex >> buttons)) {
            error = "line " + std::to_string(number) + ": eight fields expected";
            steps.clear();
            return false;
        }
        if (!InRange(frames, 1, kMaxPadStepFrames) || !InRange(lx, -32768, 32767) || !InRange(ly, -32768, 32767) ||
            !InRange(rx, -32768, 32767) || !InRange(ry, -32768, 32767) || !InRange(lt, 0, 255) || !InRange(rt, 0, 255) ||
            buttons > 0xFFFFu) {
            error = "line " + std::to_string(number) + ": a value out of range";
            steps.clear();
            return false;
        }
        total += frames;
        // Ten lines of 3600 frames reach exactly 36000 and pass; one frame more is refused. Blank
        // and comment lines count for the line number in the error, but not as steps.
        if (steps.size() >= kMaxPadSteps || total > kMaxPadTotalFrames) {
            error = "line " + std::to_string(number) + ": the script is longer than allowed";
            steps.clear();
            return false;
        }
        PadStep step;
        step.frames = static_cast<int32_t>(frames);
        step.state.buttons = static_cast<uint16_t>(buttons);
        step.state.thumbLX = static_cast<int16_t>(lx);
        step.state.thumbLY = static_cast<int16_t>(ly);
        step.state.thumbRX = static_cast<int16_t>(rx);
        step.state.thumbRY = static_cast<int16_t>(ry);
        step.state.leftTrigger = static_cast<uint8_t>(lt);
        step.state.rightTrigger = static_cast<uint8_t>(rt);
        steps.push_back(step);
    }
    if (steps.empty()) {
        error = "no step";
        return false;
    }
    return true;
}

void PlayPadScript(const std::vector<PadStep>& steps) {
    g_pads.Connect(0, true);
    uint32_t packet = 1;
    for (const PadStep& step : steps) {
        pal::pad::State state = step.state;
        for (int32_t i = 0; i < step.frames; ++i) {
            // Each frame gets its own packet number, running on across the steps: steps of 30 and
            // 2 frames use 1 to 30, then 31 and 32.
            state.packet = packet++;
            g_pads.Script(0, state);
        }
    }
    // SetBackend hands back the backend it replaced, so the line is printed only when these pads
    // were not installed yet.
    if (pal::pad::SetBackend(&g_pads) != &g_pads) tpk::DebugPrint("pad_script : the scripted pads read from now on\n");
}

pal::pad::FakePads& GetScriptedPads() { return g_pads; }

bool PadScriptCommand(const xgs::debug::CommandArgs& args) {
    if (args.Empty() || !args[0].text) return false;
    const std::u16string path = std::u16string(kBatchFolder) + args[0].text;
    tpk::ut::Buffer<uint8_t> bytes;
    if (!devtools::ReadBatchBytes(path, bytes)) {
        tpk::DebugPrint(u"pad_script : %ls cannot be read\n", path.c_str());
        return false;
    }
    std::vector<PadStep> steps;
    std::string error;
    if (!ParsePadScript(devtools::DecodeBatch(bytes), steps, error)) {
        tpk::DebugPrint(u"pad_script : %ls refused (%ls)\n", path.c_str(), tpk::ut::ch::Utf8ToUtf16(error).c_str());
        return false;
    }
    PlayPadScript(steps);
    int64_t frames = 0;
    for (const PadStep& step : steps) frames += step.frames;
    tpk::DebugPrint(u"pad_script : %ls, %d steps over %d frames\n", path.c_str(), static_cast<int32_t>(steps.size()),
                    static_cast<int32_t>(frames));
    return true;
}

}  // namespace db
