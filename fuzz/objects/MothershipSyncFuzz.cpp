// The motherships of the sample data (motherships 301 and 401, with their
// parts (hatches, panels, cannons, generators, batteries) reached through part
// events) as an online game's remote copies or owners receive them: state
// records, events, notes and part events of a peer, each input into a fresh
// object of the kind its first byte picks, then a few steps
// (fuzz/SampleObjectScene.h says how an input is read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/SampleObjectScene.h"
#include "tools/sampledata/UfoMother401Data.h"
#include "tools/sampledata/UfoMotherData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!objectfuzz::SetUp("fuzz_mothership_sync", {sampledata::UfoMotherEntries(), sampledata::UfoMother401Entries()},
                           {u"app:/object/UfoMother301.tpo", u"app:/object/UfoMother401.tpo"}))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objectfuzz::RunInput(data, size);
    return 0;
}
