// A member's parameter change list as it comes from a peer: read into a set
// that already holds two keywords, every value read as a number, then the
// whole set written and read back into a fresh set, which must hold the same
// keywords (a wide value of 1024 or more units cannot be sent back with its
// terminator and is the only one left out).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "fuzz/SeedFiles.h"
#include "net/session/Parameters.h"

namespace {

std::vector<uint8_t> StreamBytes(const tpk::SerialStream& stream) {
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

// The first corpus: change lists written by the set itself.
void WriteSeeds() {
    static bool written = false;
    if (written) return;
    written = true;
    auto set = net::Parameters::Create();
    set->Set("ho", "1");
    set->SetInt("vc", 0);
    set->SetWide("nm", u"Vuduvi");
    set->Set("cr", "85.50");
    tpk::SerialStream room;
    set->WriteChanged(room);
    fuzzseeds::WriteSeed("parameters_room", StreamBytes(room));

    auto edges = net::Parameters::Create();
    edges->Set("", "");
    edges->SetWide("w", u"");
    edges->Set("long", std::string(net::Parameters::kMaxBlock, 'x'));
    edges->SetWide("wide", std::u16string(net::Parameters::kMaxBlock / 2 - 1, u'y'));
    tpk::SerialStream limits;
    edges->WriteChanged(limits);
    fuzzseeds::WriteSeed("parameters_limits", StreamBytes(limits));

    // A keyword the reader holds as text arriving wide, beside a number.
    auto update = net::Parameters::Create();
    update->SetWide("ho", u"1");
    update->SetInt("sl", -7);
    tpk::SerialStream kinds;
    update->WriteChanged(kinds);
    fuzzseeds::WriteSeed("parameters_kinds", StreamBytes(kinds));
}

bool SameValue(const net::Parameters::Keyword& a, const net::Parameters::Keyword& b) {
    return a.GetKind() == b.GetKind() && a.GetText() == b.GetText() && a.GetWideText() == b.GetWideText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteSeeds();
    auto set = net::Parameters::Create();
    set->Set("ho", "0");
    set->SetWide("nm", u"host");
    tpk::SerialStream wire(data, size);
    set->ReadAll(wire);
    if (set->Count() > net::Parameters::kMaxPeerKeywords) __builtin_trap();

    int32_t sum = 0;
    for (size_t i = 0; i < set->Count(); ++i) {
        int32_t value = 0;
        if (set->At(i)->GetInt(value)) sum ^= value;
    }
    (void)sum;

    set->MarkAll(true);
    tpk::SerialStream out;
    set->WriteChanged(out);
    tpk::SerialStream back(out);
    auto copy = net::Parameters::Create();
    if (!copy->ReadAll(back)) __builtin_trap();
    size_t matched = 0;
    for (size_t i = 0; i < set->Count(); ++i) {
        const auto keyword = set->At(i);
        const auto received = copy->Find(keyword->GetName());
        if (received) {
            if (!SameValue(*keyword, *received)) __builtin_trap();
            ++matched;
        } else if (keyword->GetKind() != net::Parameters::Keyword::kWide ||
                   keyword->GetWideText().size() < net::Parameters::kMaxBlock / 2) {
            __builtin_trap();
        }
    }
    if (matched != copy->Count()) __builtin_trap();
    return 0;
}
