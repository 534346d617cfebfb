// The walkers of the sample data (the giant monster, the four-legged tank,
// both Rarari, the Vuvedo and the trailer) as an online game's remote copies
// or owners receive them: state records, events, notes and part events of a
// peer, each input into a fresh object of the kind its first byte picks, then
// a few steps (fuzz/SampleObjectScene.h says how an input is read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/SampleObjectScene.h"
#include "tools/sampledata/Alien4LegTankData.h"
#include "tools/sampledata/MonsterData.h"
#include "tools/sampledata/walkers/AlienTrailerData.h"
#include "tools/sampledata/walkers/RarariData.h"
#include "tools/sampledata/walkers/VuvedoData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!objectfuzz::SetUp(
            "fuzz_walker_sync",
            {sampledata::MonsterEntries(), sampledata::Alien4LegTankEntries(), sampledata::RarariEntries(),
             sampledata::VuvedoEntries(), sampledata::AlienTrailerEntries()},
            {u"app:/object/Monster501.tpo", u"app:/object/Alien4LegTank.tpo", u"app:/object/Rarari.tpo",
             u"app:/object/Rarari401.tpo", u"app:/object/Vuvedo.tpo", u"app:/object/AlienTrailer.tpo"}))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objectfuzz::RunInput(data, size);
    return 0;
}
