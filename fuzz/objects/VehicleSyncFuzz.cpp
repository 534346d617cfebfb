// The vehicles of the sample data (the tank and its rescue variant, the sample
// car, the striker, the bike, the three helicopters, the walking robot and
// robots 501 and 502) as an online game's remote copies or owners receive
// them: state records, events, notes and part events of a peer, each input
// into a fresh object of the kind its first byte picks, then a few steps
// (fuzz/SampleObjectScene.h says how an input is read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/SampleObjectScene.h"
#include "tools/sampledata/FortressData.h"
#include "tools/sampledata/HeliData.h"
#include "tools/sampledata/VehicleData.h"
#include "tools/sampledata/WalkRoboData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!objectfuzz::SetUp("fuzz_vehicle_sync",
                           {sampledata::VehicleEntries(), sampledata::HeliEntries(), sampledata::WalkRoboEntries(),
                            sampledata::FortressEntries()},
                           {u"app:/object/Tank301.tpo", u"app:/object/RescueTank.tpo", u"app:/object/SampleVehicle.tpo",
                            u"app:/object/Striker.tpo", u"app:/object/Bike.tpo", u"app:/object/Heli302.tpo",
                            u"app:/object/Heli409.tpo", u"app:/object/Heli410.tpo", u"app:/object/WalkRobo.tpo",
                            u"app:/object/GroundRobo.tpo", u"app:/object/Fortress.tpo"}))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objectfuzz::RunInput(data, size);
    return 0;
}
