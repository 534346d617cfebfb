#include "tools/sampledata/DorozoData.h"

#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/SoldierData.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

std::vector<uint8_t> EventParameters(const char16_t* key, TpoNode value) {
    datakit::TpoWriter writer;
    writer.Add(key, std::move(value));
    return writer.Write(datakit::Endian::Little);
}

}  // namespace

datakit::CasSpec DorozoControllerSpec() {
    datakit::CasSpec spec = FigureControllerSpec(u"base");
    const uint32_t dash = AddFigureClip(spec, FigureClip::kBoostDash);
    const uint32_t crouch = AddFigureClip(spec, FigureClip::kBoostCrouch);
    const uint32_t rise = AddFigureClip(spec, FigureClip::kBoostRise);
    const uint32_t downRise = AddFigureClip(spec, FigureClip::kBoostDownRise);
    datakit::CasLayerSpec& main = spec.layers[0];
    for (const char16_t* d : {u"f", u"b", u"l", u"r"}) {
        main.animations.push_back(FigureAnimation(std::u16string(u"base_dash_") + d, dash));
        main.animations.push_back(FigureAnimation(std::u16string(u"base_down_dash_") + d, dash));
        main.animations.push_back(FigureAnimation(std::u16string(u"base_high_jump_up_") + d, rise));
    }
    main.animations.push_back(FigureAnimation(u"base_high_jump_up", rise));
    main.animations.push_back(FigureAnimation(u"base_high_jump_start", crouch));
    main.animations.push_back(FigureAnimation(u"base_down_highjump", downRise));
    // The second set's gun plays the rifle's clips on a layer of its own.
    datakit::CasLayerSpec left = spec.layers[1];
    left.name = u"weapon_l";
    spec.layers.push_back(left);
    return spec;
}

std::vector<uint8_t> DorozoBundle() {
    const datakit::Endian endian = datakit::Endian::Little;
    // The jets sit low on the back, pointing down and a little back.
    const std::vector<datakit::MabLocatorSpec> locators = {
        {u"light_head", u"light_head", 0, {0.0f, 0.0f, 0.05f, 1.0f}, {}},
        {u"booster_l", u"chest", 2, {-0.15f, 0.05f, -0.2f, 1.0f}, {1.9f, 0.0f, 0.0f}},
        {u"booster_r", u"chest", 2, {0.15f, 0.05f, -0.2f, 1.0f}, {1.9f, 0.0f, 0.0f}},
    };
    return datakit::WriteAnimationEventBundle(
        {{u"reload", {{u"武器", 24.0f, EventParameters(u"weapon_set", TpoNode::Int(0))}}},
         {u"boost_dash", {{u"ブースター", 0.0f, EventParameters(u"time", TpoNode::Int(kDorozoDashFlameSteps))}}},
         {u"boost_down_rise", {{u"ブースター", 0.0f, EventParameters(u"time", TpoNode::Int(40))}}}},
        endian, locators);
}

std::vector<uint8_t> DorozoParameters() {
    datakit::TpoWriter writer = SoldierParameterWriter(u"HeavyArmor", kDorozoController, DorozoBundle());
    writer.Add(u"human_type", TpoNode::Int(1));
    writer.Add(u"heavy_booster_setting", TpoNode::Array({TpoNode::String(u"booster_l"), TpoNode::String(u"booster_r")}));
    writer.Add(u"soldier_weapon_slot",
               TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::Int(0)}), TpoNode::String(u"weapon"),
                                               TpoNode::String(u"hand_r")}),
                               TpoNode::Array({TpoNode::Array({TpoNode::Int(1)}), TpoNode::String(u"weapon_l"),
                                               TpoNode::String(u"arm_l")})}));
    return writer.Write(datakit::Endian::Little);
}

std::string DorozoBatch() {
    return "REM A Dorozo under pad 0 on the open test grid: the heavy soldier whose\r\n"
           "REM guns' secondary buttons fire its back jets, a high jump (right\r\n"
           "REM gun) and a dash (left gun).\r\n"
           "build_vehicle_test_scene\r\n"
           "set_player_soldier 0 2\r\n"
           "player 0 0 0 0\r\n";
}

std::vector<datakit::CpkFileSpec> DorozoEntries() {
    const std::string batch = DorozoBatch();
    return {
        ArchiveEntry("Object", "HeavyArmor01.tpo", DorozoParameters()),
        ArchiveEntry("Object", "HeavyArmor.cas", datakit::WriteCas(DorozoControllerSpec())),
        ArchiveEntry("Weapon", "Weapon_HeavyCannon01.tpo", HeavyCannonParameters(4)),
        ArchiveEntry("Weapon", "Weapon_HeavyCannon02.tpo", HeavyCannonParameters(5)),
        ArchiveEntry("bat", "dorozo.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
