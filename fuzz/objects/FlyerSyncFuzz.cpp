// The flyers of the sample data (the small and the strafing saucer, the
// transforming robot, both carriers and the transport ships with their
// container and formation) as an online game's remote copies or owners receive
// them: state records, events, notes and part events of a peer, each input
// into a fresh object of the kind its first byte picks, then a few steps
// (fuzz/SampleObjectScene.h says how an input is read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/SampleObjectScene.h"
#include "tools/sampledata/AirSupportData.h"
#include "tools/sampledata/UfoCarrierData.h"
#include "tools/sampledata/UfoRoboData.h"
#include "tools/sampledata/UfoSmallData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!objectfuzz::SetUp(
            "fuzz_flyer_sync",
            {sampledata::UfoSmallEntries(), sampledata::Ufo10Entries(), sampledata::UfoRoboEntries(),
             sampledata::UfoCarrierEntries(), sampledata::AirSupportEntries()},
            {u"app:/object/UfoSmall301.tpo", u"app:/object/Ufo10.tpo", u"app:/object/UfoRobo.tpo",
             u"app:/object/UfoCarrier301.tpo", u"app:/object/UfoCarrier401.tpo", u"app:/object/Transporter.tpo",
             u"app:/object/TransporterContainer.tpo", u"app:/object/TransporterFormation.tpo"}))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objectfuzz::RunInput(data, size);
    return 0;
}
