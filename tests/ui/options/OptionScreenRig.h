#pragma once
// What the option-screen tests share on top of the dialogs' rig: the game
// data and the controllers made for each test, a text table of the test's
// own registered beside the rig's, and the first player's scheme (pad or
// keyboard) set for the test and put back after it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../framework/dialogs/DialogRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/InputSettings.h"

namespace optionrig {

using Texts = std::vector<std::pair<std::u16string, std::u16string>>;

class OptionScreenTest : public dialogrig::DialogTest {
protected:
    // From the derived test's SetUp, after the rig's.
    void SetUpOptions(const Texts& texts, const char16_t* tablePath, uint8_t padScheme) {
        ASSERT_NE(GameDataMgr::CreateInstance(), nullptr);
        ASSERT_NE(xgs::ControllerManager::CreateInstance(), nullptr);
        datakit::TpoWriter table;
        for (const auto& [key, text] : texts) table.Add(key, datakit::TpoNode::String(text));
        m_table = table.Write(datakit::Endian::Big);
        ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(tpk::fs::PathKey(tablePath),
                                                                               m_table.data(), m_table.size()));
        m_scheme = xgs::controller::UsePadScheme;
        xgs::controller::UsePadScheme = padScheme;
    }
    // From the derived test's TearDown, before the rig's.
    void TearDownOptions() {
        if (system) system->Clear();
        xgs::controller::UsePadScheme = m_scheme;
        xgs::ControllerManager::DestroyInstance();
        GameDataMgr::DestroyInstance();
    }
    static GameDataMgr& Data() { return *GameDataMgr::GetInstance(); }

private:
    std::vector<uint8_t> m_table;
    uint8_t m_scheme = 1;
};

}  // namespace optionrig
