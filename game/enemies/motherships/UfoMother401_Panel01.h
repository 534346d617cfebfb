#pragma once
// The battery panel of mothership 401's grid ("UfoMother401_Panel01"): the
// panel base's life, plus gun batteries on the "砲台" locators of its model,
// one drawn per locator from the weighted rows of `parts_define` ([path,
// weight]; a row whose path is no string leaves the point empty) with the
// panel's creation seed, so every peer mounts the same batteries. The
// batteries ride the panel, are placed on their locators every step, take
// its strength and fire only while it is docked, armed and alive; they fall
// with it and go with it. The panel itself joins no team: its batteries do.
// Without `parts_define` it is the grid's plain filler. Made by its
// mothership; main thread only.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/ModelLocator.h"
#include "game/enemies/motherships/UfoMother401_PanelBase.h"

class UfoMother401_GunBatteryBase;

struct UfoMother401BatteryMount {
    tpm::ModelLocator locator;
    tpk::ut::WeakPtr<xgs::game::SceneObject> battery;
};

class UfoMother401_Panel01 : public UfoMother401_PanelBase {
public:
    static constexpr const char16_t* kKeyPartsDefine = u"parts_define";
    static constexpr const char16_t* kMountLocator = u"砲台";

    explicit UfoMother401_Panel01(xgs::game::SceneObject::InitParamBase& param);
    ~UfoMother401_Panel01() override;

    void Update(const xgs::game::UpdateContext& context) override;
    // Every battery joins the team; the panel refuses it.
    bool OnTeamChange(TeamID newTeam, bool registerTeam) override;
    void OnStrengthSet(float strength) override;
    void OnReleased(float maxDurabilityValue) override;

    // The row of `table` drawn for each of `mounts` points from a random
    // state that starts at `seed`: one draw a point, empty or not; -1 for
    // every point without a table.
    static std::vector<int32_t> DrawParts(const tpk::TpoValue* table, uint64_t seed, int32_t mounts);

    // The batteries in mounting order (null once one is gone).
    size_t MountCount() const { return m_mounts.size(); }
    UfoMother401_GunBatteryBase* Battery(size_t index) const;
    // "砲台" locators of the model, and the seed their draws started from.
    int32_t mountPoints = 0;
    uint64_t partsSeed = 0;
    // Fire enable handed to the batteries on the last step.
    uint8_t fireEnable = 0;

private:
    void CreateBatteries(uint64_t seed);

    std::vector<UfoMother401BatteryMount> m_mounts;
};
