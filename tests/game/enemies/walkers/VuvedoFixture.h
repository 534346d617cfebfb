#pragma once
// The insects' headless scene with the game's factory table and the sample
// long-legged walker's files loaded: the walker's tests and its bench.
#include <cctype>
#include <string>

#include "game/enemies/walkers/vuvedo/Vuvedo.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/walkers/VuvedoData.h"

namespace vuvedotest {

class VuvedoScene : public anttest::GiantAntTest {
protected:
    void SetUp() override {
        GiantAntTest::SetUp();
        if (HasFatalFailure()) return;
        for (const datakit::CpkFileSpec& file : testsupport::EntriesOnce<sampledata::VuvedoEntries>()) {
            std::string path = file.directory + "/" + file.name;
            for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            Write(path, file.data);
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".RAB") == 0) {
                std::u16string wide = u"app:/object/";
                for (char ch : file.name) wide.push_back(static_cast<char16_t>(ch));
                m_manager->RequestLoad(wide.c_str(), 4, 0);
            }
        }
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
    }
    // A walker of `file` at (x, y, z), facing +z; null when none was made.
    Vuvedo* MakeWalker(float x, float y, float z, const char16_t* file = u"app:/object/Vuvedo.tpo") {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        Vuvedo::InitParam param;
        return dynamic_cast<Vuvedo*>(m_system->CreateSceneObjectFromParameters(&world, file, param));
    }
};

}  // namespace vuvedotest
