#pragma once
// The mothership 301's sample data under "object/": "UfoMother301.tpo"
// (class "UfoMother301" with every key it reads), a model of boxes (a
// stepped disc 400 units across with an upper tier and a dome, a ring of
// red lamps on its rim, two hull doors on top that swing open around the
// big cannon's place, a red weak-point core under the disc that is lowered
// to show and raised to hide), its controller (layer "main": "open",
// "close", "show", "hide"), a ragdoll of capsules (the hull and the core),
// the lamps' effect "lit_light" and the batch "bat/mother301.bat". Our own
// shapes; pure functions; any thread.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

// The hull clips' length (frames).
inline constexpr float kMotherClipFrames = 60.0f;
// The disc's radius and the weak point's rest and shown heights below "waist".
inline constexpr float kMotherRadius = 200.0f;
inline constexpr float kMotherCoreRest = -16.0f;
inline constexpr float kMotherCoreShown = -46.0f;

// The part lists of the parameter file, each an array of part entries
// [file, rotation degrees, offset]; empty lists by default.
struct MotherPartLists {
    datakit::TpoNode hatchLow = datakit::TpoNode::Array({});
    datakit::TpoNode hatchMiddle = datakit::TpoNode::Array({});
    datakit::TpoNode panels = datakit::TpoNode::Array(
        {datakit::TpoNode::Array({}), datakit::TpoNode::Array({}), datakit::TpoNode::Array({}), datakit::TpoNode::Array({})});
    datakit::TpoNode cannons = datakit::TpoNode::Array({});
    datakit::TpoNode bigCannons = datakit::TpoNode::Array({});
};
// A part entry of a list.
datakit::TpoNode MotherPartEntry(const char16_t* file, std::initializer_list<float> degrees,
                                 std::initializer_list<float> offset);

// The mothership's parameter file with the given part lists; `drop` names
// keys to leave out (a broken file for the tests).
std::vector<uint8_t> UfoMother301Parameters(const MotherPartLists& parts = {},
                                            const std::vector<std::u16string>& drop = {});
std::string UfoMother301Batch();
// The sample ship's parts: two low hatches, four panels (a laser and a
// cannon panel, then two spares), two cannons and the big cannon.
MotherPartLists UfoMother301SampleParts();
// A sample panel's parameter file with the given `mp_type` (0 laser,
// 1 cannon; the tests also write others).
std::vector<uint8_t> UfoMother301PanelParameters(int32_t type);

std::vector<datakit::CpkFileSpec> UfoMotherEntries();

}  // namespace sampledata
