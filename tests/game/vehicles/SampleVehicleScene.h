#pragma once
// The sample vehicles in the nests' headless scene: the sample data's
// vehicle and helicopter files written where "app:/" reads them (with the
// vehicles' guns), the model archives a test names loaded, a floor of map
// collision at height 0 under them, and the map link that map blocks need.
// Shared by the helicopters' and the tanks' scene tests; main thread only.
#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/WalkerFloors.h"
#include "tests/game/objects/MapBlock.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/HeliData.h"
#include "tools/sampledata/VehicleData.h"

namespace vehiclescene {

class SampleVehicleScene : public nesttest::NestTest {
protected:
    // The archives of the vehicles the test makes, loaded at set-up.
    virtual std::vector<const char16_t*> Archives() const = 0;

    void SetUp() override {
        NestTest::SetUp();
        if (HasFatalFailure()) return;
        for (const auto& entries :
             {testsupport::EntriesOnce<sampledata::HeliEntries>(), testsupport::EntriesOnce<sampledata::VehicleEntries>()}) {
            for (const datakit::CpkFileSpec& file : entries) {
                std::string path = file.directory + "/" + file.name;
                for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                Write(path, file.data);
            }
        }
        for (const char16_t* rab : Archives()) m_manager->RequestLoad(rab, 4, 0);
        m_manager->Flush();
        m_floors.Add([this](const std::string& name, const std::vector<uint8_t>& bytes) { Write(name, bytes); }, World(),
                     0.0f);
        m_gameLink = &xgs::havok::GetGameObjectLink();
        m_link = std::make_unique<mapblock::MapLink>(*m_gameLink);
        xgs::havok::SetGameObjectLink(m_link.get());
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<mapblock::MapBlock>>(u"MapBlock"));
    }
    void TearDown() override {
        if (m_gameLink) xgs::havok::SetGameObjectLink(m_gameLink);
        m_floors.Clear();
        NestTest::TearDown();
    }

    walkertest::Floors m_floors;
    xgs::havok::GameObjectLink* m_gameLink = nullptr;
    std::unique_ptr<mapblock::MapLink> m_link;
};

}  // namespace vehiclescene
