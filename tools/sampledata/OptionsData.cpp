/*
 * Builds the option panels' sample files in memory: two small models, the parameter files that
 * point at them, two batch files and a table of English texts. Model specs are filled in by hand,
 * turned into bytes by the datakit writers and packed into one archive. The parameter files then
 * refer to that archive and its models by string, so a path, model, node or material name has to
 * be spelled alike wherever it appears. OptionsEntries gathers the results, while OptionsTexts
 * stands apart and hands out a table built once.
 */
#include "tools/sampledata/OptionsData.h"

#include <array>

#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

// The path by which both parameter files refer to the archive. OptionsEntries stores it as
// "Options.rab" under "Menu", so renaming that entry means changing this string too.
constexpr const char16_t* kOptionsArchive = u"app:/Menu/Options.rab";

using OptionsQuad = std::array<datakit::NodeQuadVertex, 4>;

// The label highlight: nodes "LT", "RT", "LB", "RB" at the corners of the
// label's rectangle; positions in corner units pointing into it.
datakit::MdbSpec OptionsSelectBaseModel() {
    // Red, green, blue and alpha. With ordinary alpha blending one layer covers 0.35 of what lies
    // behind it; where the stripe lies over the panel the cover is 1 - 0.65 * 0.65, about 0.58.
    static constexpr float kAmber[4] = {1.0f, 0.72f, 0.22f, 0.35f};
    // The first five names are nodes 0 to 4 and the name left over is the material's, paired with
    // the one colour. The order matters, since vertices and submeshes refer to these by index and
    // not by name.
    datakit::MdbSpec spec =
        datakit::NodeQuadModelSpec({u"Root", u"LT", u"RT", u"LB", u"RB", u"SelectBase"}, 5, {kAmber});
    // Bit 0 of the corner number means right and bit 1 means bottom; each flips the sign of its
    // axis, so that positive arguments lead into the rectangle from whichever corner is given. The
    // last value is the node the vertex hangs on, one above the corner number because node 0 is
    // "Root". So at(kRB, 0, 0.08) has corner 3 and gives y = -0.08 on node 4.
    auto at = [](int32_t corner, float in, float down) {
        const float sx = (corner & 1) ? -1.0f : 1.0f;
        const float sy = (corner & 2) ? -1.0f : 1.0f;
        return datakit::NodeQuadVertex{sx * in, sy * down, 0.0f, static_cast<float>(corner + 1)};
    };
    constexpr int32_t kLT = 0, kRT = 1, kLB = 2, kRB = 3;
    // Thicknesses in corner units. The stripe hangs on the two left corners and the line on the
    // two bottom ones, so moving the corners apart for a longer label leaves both thicknesses as
    // they are.
    constexpr float kStripe = 0.3f, kLine = 0.08f;
    // The panel, then the stripe at the left and a line along the bottom
    // over it (the same colour twice reads brighter).
    const std::vector<OptionsQuad> quads = {
        {at(kLT, 0, 0), at(kRT, 0, 0), at(kRB, 0, 0), at(kLB, 0, 0)},
        {at(kLT, 0, 0), at(kLT, kStripe, 0), at(kLB, kStripe, 0), at(kLB, 0, 0)},
        {at(kLB, 0, kLine), at(kRB, 0, kLine), at(kRB, 0, 0), at(kLB, 0, 0)},
    };
    datakit::MdbMeshSpec mesh;
    mesh.node = 0;
    // The three quads share one submesh and so one material: whatever tints or hides "SelectBase"
    // acts on panel, stripe and line together.
    mesh.subMeshes = {datakit::NodeQuadSubMesh(0, quads)};
    spec.meshes.push_back(mesh);
    return spec;
}

// An arrowhead pointing left (towards -x) on node "Arrow01": a dark rim
// ("Edge", drawn first) round a gold face ("Fill"). One unit is the arrow's
// size; a triangle is a quad whose last corner repeats.
datakit::MdbSpec OptionsArrowModel() {
    // Both colours appear again as key colours in OptionsArrowFile, where the tracks rest on them.
    // Change them together, or the arrow shifts colour as soon as a track is applied.
    static constexpr float kRim[4] = {0.08f, 0.08f, 0.1f, 1.0f};
    static constexpr float kGold[4] = {1.0f, 0.85f, 0.35f, 1.0f};
    datakit::MdbSpec spec = datakit::NodeQuadModelSpec({u"Root", u"Arrow01", u"Edge", u"Fill"}, 2, {kRim, kGold});
    // The tip lies on the x axis and the base is an upright edge reaching half to either side of
    // it. For the rim, (-0.46, 0.32, 0.44) gives corners (-0.46, 0), (0.32, -0.44) and (0.32,
    // 0.44). The final 1 in each vertex is node "Arrow01".
    auto triangle = [](float tip, float base, float half) {
        const datakit::NodeQuadVertex a{tip, 0.0f, 0.0f, 1.0f}, b{base, -half, 0.0f, 1.0f}, c{base, half, 0.0f, 1.0f};
        return OptionsQuad{a, b, c, c};
    };
    datakit::MdbMeshSpec mesh;
    mesh.node = 0;
    // Both triangles lie at z = 0, so depth can't put the gold in front; the submesh order does.
    // The smaller face leaves 0.14 of rim beyond the tip and 0.1 behind the base.
    mesh.subMeshes = {datakit::NodeQuadSubMesh(0, {triangle(-0.46f, 0.32f, 0.44f)}),
                      datakit::NodeQuadSubMesh(1, {triangle(-0.32f, 0.22f, 0.3f)})};
    spec.meshes.push_back(mesh);
    return spec;
}

// A track setting "color" of "Fill" and "Edge" from the first key's colours
// to the last's.
struct OptionsArrowKey {
    float time;
    float fill[4];
    float edge[4];
};

// Turns whole-colour keys into the writer's form, in which each colour component has a key list of
// its own. Two materials by four components give eight lists, each as long as keys. For the flash,
// the "Fill" list for blue gets (0, 1.0) and (10, 0.35). Keys are copied in the order given,
// without sorting, so pass them by rising time, with a length that reaches the last one.
std::vector<uint8_t> OptionsArrowTrack(float length, const std::vector<OptionsArrowKey>& keys) {
    datakit::MtabSpec spec;
    spec.loop = false;
    spec.length = length;
    // Tracks name their material, so this order need not follow the material numbers in
    // OptionsArrowModel, where "Edge" comes first; the strings do have to match.
    for (const bool fill : {true, false}) {
        datakit::MtabChannelSpec colour{"color", {}};
        for (int32_t c = 0; c < 4; ++c) {
            datakit::MtabKeyListSpec list{1, c, {}};
            for (const OptionsArrowKey& key : keys) list.keys.push_back({key.time, fill ? key.fill[c] : key.edge[c]});
            colour.lists.push_back(list);
        }
        spec.tracks.push_back({fill ? u"Fill" : u"Edge", {colour}});
    }
    return datakit::WriteMtab(spec);
}

// Writes the model reference as a pair: first the archive path with the model's name inside it,
// then a 0 where a figure's parameter file has its controller path, as no controller is named for
// these models.
void AddOptionsModel(datakit::TpoWriter& writer, const char16_t* model) {
    using datakit::TpoNode;
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(kOptionsArchive), TpoNode::String(model)}),
                               TpoNode::Int(0)}));
}

std::vector<uint8_t> OptionsSelectBaseFile() {
    datakit::TpoWriter writer;
    AddOptionsModel(writer, u"SelectBase.mdb");
    // Big-endian, like the arrow's file below, whereas PaleWingParameters and PeopleParameters
    // write theirs little-endian.
    return writer.Write(datakit::Endian::Big);
}

std::vector<uint8_t> OptionsArrowFile() {
    using datakit::TpoNode;
    datakit::TpoWriter writer;
    AddOptionsModel(writer, u"Arrow01.mdb");
    const OptionsArrowKey look{0.0f, {1.0f, 0.85f, 0.35f, 1.0f}, {0.08f, 0.08f, 0.1f, 1.0f}};
    // Starts from white with a pale yellow rim. The change to the resting colours happens between
    // this key and settled, ten frames later, which is why that track's length is 10.
    const OptionsArrowKey flash{0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.95f, 0.6f, 1.0f}};
    const OptionsArrowKey settled{10.0f, {1.0f, 0.85f, 0.35f, 1.0f}, {0.08f, 0.08f, 0.1f, 1.0f}};
    std::vector<TpoNode> tracks;
    // The position in this array is the track's number, so the resting look has to stay first and
    // the flash second. Each track is a finished binary of its own, embedded as data.
    tracks.push_back(TpoNode::Array({TpoNode::Data(OptionsArrowTrack(1.0f, {look})), TpoNode::Int(0)}));
    tracks.push_back(TpoNode::Array({TpoNode::Data(OptionsArrowTrack(10.0f, {flash, settled})), TpoNode::Int(0)}));
    writer.Add(u"material_animation", TpoNode::Array(std::move(tracks)));
    return writer.Write(datakit::Endian::Big);
}

}  // namespace

std::vector<datakit::CpkFileSpec> OptionsEntries() {
    // The REM lines are remarks and the last line is the command. The text is later copied from
    // begin to end, so no terminating zero goes into the entry.
    const std::string batch = "REM The player options panel with its menu bars, as the headquarters\r\n"
                              "REM opens it: up and down choose a row, left and right change its value,\r\n"
                              "REM decide on Restore defaults asks first, cancel closes the panel.\r\n"
                              "REM With the keyboard and mouse it is the keyboard panel (mouse\r\n"
                              "REM sensitivity and camera smoothing, no vibration).\r\n"
                              "ui_options\r\n";
    const std::string systemBatch = "REM The system options menu: anti-aliasing, shadows and texture\r\n"
                                    "REM filtering change at once; Display settings applies a screen mode\r\n"
                                    "REM and asks for 15 seconds whether to keep it; Language settings\r\n"
                                    "REM switches the texts and voices.\r\n"
                                    "ui_system_options\r\n";
    // The model names given here are the lookup names inside the archive and have to equal the
    // ones passed to AddOptionsModel.
    return {ArchiveEntry("Menu", "Options.rab",
                         datakit::WriteModelArchive(
                             {{u"SelectBase.mdb", u"Model", datakit::WriteMdb(OptionsSelectBaseModel())},
                              {u"Arrow01.mdb", u"Model", datakit::WriteMdb(OptionsArrowModel())}})),
            ArchiveEntry("Menu", "SelectBase.tpo", OptionsSelectBaseFile()),
            ArchiveEntry("Menu", "Arrow01.tpo", OptionsArrowFile()),
            ArchiveEntry("bat", "options.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("bat", "system_options.bat", std::vector<uint8_t>(systemBatch.begin(), systemBatch.end()))};
}

// The table is a function-local static: it is built at the first call, once even if threads arrive
// together, and the same one is returned afterwards. Keys are pointers to literals, so look one up
// by comparing characters, not addresses. Nothing here checks for a key listed twice, so a new row
// needs one not yet in use.
const std::vector<std::pair<const char16_t*, const char16_t*>>& OptionsTexts() {
    // The yen sign is written as an escape, so it doesn't depend on how the source file is
    // encoded. Several keys share a text, such as "On" for three switches, which lets each be
    // reworded by itself.
    static const std::vector<std::pair<const char16_t*, const char16_t*>> kOptionsTexts = {
        {u"Option_SE", u"Sound effects"},
        {u"Option_BGM", u"Music"},
        {u"Option_Voice", u"Voices"},
        {u"Option_ShakeScreen", u"Screen shake"},
        {u"Option_ON", u"On"},
        {u"Option_OFF", u"Off"},
        {u"OptionPlayer_MouseSensitivity", u"Mouse sensitivity"},
        {u"OptionPlayer_RotateSpeed", u"Camera speed"},
        {u"OptionPlayer_RotateSmooth", u"Camera smoothing"},
        {u"OptionPlayer_ViewUD", u"Look up and down"},
        {u"OptionPlayer_ViewLR", u"Look left and right"},
        {u"OptionPlayer_Normal", u"Normal"},
        {u"OptionPlayer_Reverse", u"Inverted"},
        {u"OptionPlayer_Vibration", u"Vibration"},
        {u"OptionPlayer_VibrationON", u"On"},
        {u"OptionPlayer_VibrationOFF", u"Off"},
        {u"OptionPlayer_CameraEffect", u"Camera effects"},
        {u"OptionPlayer_CameraEffectON", u"On"},
        {u"OptionPlayer_CameraEfectOFF", u"Off"},
        {u"OptionPlayer_DemoSkip", u"Skip cut scenes"},
        {u"OptionPlayer_DemoSkipON", u"Skip"},
        {u"OptionPlayer_DemoSkipOFF", u"Play"},
        {u"OptionPlayer_DisplayIdTag", u"Name tags"},
        {u"Option_UiSize", u"Interface size"},
        {u"Option_UiSizeDefault", u"Large"},
        {u"Option_UiSizeMedium", u"Medium"},
        {u"Option_UiSizeSmall", u"Small"},
        {u"OptionPlayer_Default", u"Restore defaults"},
        {u"OptionPlayer_KeyConfig", u"Key configuration"},
        {u"OptionPlayer_KeyConfigDorozo", u"Controls: Dorozo"},
        {u"OptionPlayer_ChatCustomize", u"Chat shortcuts"},
        {u"OptionPlayer_ConfirmDefault", u"Restore this player's options and the volumes to their defaults?"},
        {u"PlayerPanel_1P", u"Player 1: "},
        {u"PlayerPanel_2P", u"Player 2: "},
        {u"Option_TitleBar", u"Options"},
        // The key configuration: its rows, buttons, dialog and notices.
        {u"OptionPlayer_KeyboardBaseUp", u"Move forward"},
        {u"OptionPlayer_KeyboardBaseDown", u"Move back"},
        {u"OptionPlayer_KeyboardBaseLeft", u"Move left"},
        {u"OptionPlayer_KeyboardBaseRight", u"Move right"},
        {u"OptionPlayer_KeyboardBaseRideRescue", u"Board / rescue"},
        {u"OptionPlayer_KeyboardBaseSpot", u"Spot"},
        {u"OptionPlayer_KeyboardBaseChat", u"Chat"},
        {u"OptionPlayer_KeyboardBaseShotcut", u"Chat shortcuts"},
        {u"OptionPlayer_KeyboardBaseWeaponShotcut1", u"Weapon 1"},
        {u"OptionPlayer_KeyboardBaseWeaponShotcut2", u"Weapon 2"},
        {u"OptionPlayer_KeyboardBaseWeaponShotcut3", u"Weapon 3"},
        {u"OptionPlayer_KeyConfigNormal", u"Controls: Vuduvi and VuzErarid"},
        {u"OptionPlayer_KeyConfigVehicle", u"Controls: vehicles"},
        {u"OptionPlayer_ConfigReturn", u"Return"},
        {u"OptionPlayer_KeyConfigDesc", u"Press the key, mouse button or pad button"},
        {u"OptionPlayer_KeyAlreadyChosen",
         u"A class or vehicle control uses this key. Use it here and leave that control unassigned?"},
        {u"OptionPlayer_KeyCantChange", u"This key is one of the base keys and cannot be used here."},
        {u"OptionPlayer_ForceResetKey",
         u"Some class and vehicle controls used the restored base keys and are now unassigned."},
        // Names of the bindable inputs.
        {u"OptionPlayer_A", u"A button"},
        {u"OptionPlayer_B", u"B button"},
        {u"OptionPlayer_X", u"X button"},
        {u"OptionPlayer_Y", u"Y button"},
        {u"OptionPlayer_LTrigger", u"Left trigger"},
        {u"OptionPlayer_RTrigger", u"Right trigger"},
        {u"OptionPlayer_L", u"Left bumper"},
        {u"OptionPlayer_R", u"Right bumper"},
        {u"OptionPlayer_LStick", u"Left stick press"},
        {u"OptionPlayer_RStick", u"Right stick press"},
        {u"OptionPlayer_MouseL", u"Left click"},
        {u"OptionPlayer_MouseM", u"Middle click"},
        {u"OptionPlayer_MouseR", u"Right click"},
        {u"OptionPlayer_MouseWheel", u"Mouse wheel"},
        {u"OptionPlayer_KeyA", u"A"}, {u"OptionPlayer_KeyB", u"B"}, {u"OptionPlayer_KeyC", u"C"},
        {u"OptionPlayer_KeyD", u"D"}, {u"OptionPlayer_KeyE", u"E"}, {u"OptionPlayer_KeyF", u"F"},
        {u"OptionPlayer_KeyG", u"G"}, {u"OptionPlayer_KeyH", u"H"}, {u"OptionPlayer_KeyI", u"I"},
        {u"OptionPlayer_KeyJ", u"J"}, {u"OptionPlayer_KeyK", u"K"}, {u"OptionPlayer_KeyL", u"L"},
        {u"OptionPlayer_KeyM", u"M"}, {u"OptionPlayer_KeyN", u"N"}, {u"OptionPlayer_KeyO", u"O"},
        {u"OptionPlayer_KeyP", u"P"}, {u"OptionPlayer_KeyQ", u"Q"}, {u"OptionPlayer_KeyR", u"R"},
        {u"OptionPlayer_KeyS", u"S"}, {u"OptionPlayer_KeyT", u"T"}, {u"OptionPlayer_KeyU", u"U"},
        {u"OptionPlayer_KeyV", u"V"}, {u"OptionPlayer_KeyW", u"W"}, {u"OptionPlayer_KeyX", u"X"},
        {u"OptionPlayer_KeyY", u"Y"}, {u"OptionPlayer_KeyZ", u"Z"},
        {u"OptionPlayer_Key0", u"0"}, {u"OptionPlayer_Key1", u"1"}, {u"OptionPlayer_Key2", u"2"},
        {u"OptionPlayer_Key3", u"3"}, {u"OptionPlayer_Key4", u"4"}, {u"OptionPlayer_Key5", u"5"},
        {u"OptionPlayer_Key6", u"6"}, {u"OptionPlayer_Key7", u"7"}, {u"OptionPlayer_Key8", u"8"},
        {u"OptionPlayer_Key9", u"9"},
        {u"OptionPlayer_KeyNum0", u"Keypad 0"}, {u"OptionPlayer_KeyNum1", u"Keypad 1"},
        {u"OptionPlayer_KeyNum2", u"Keypad 2"}, {u"OptionPlayer_KeyNum3", u"Keypad 3"},
        {u"OptionPlayer_KeyNum4", u"Keypad 4"}, {u"OptionPlayer_KeyNum5", u"Keypad 5"},
        {u"OptionPlayer_KeyNum6", u"Keypad 6"}, {u"OptionPlayer_KeyNum7", u"Keypad 7"},
        {u"OptionPlayer_KeyNum8", u"Keypad 8"}, {u"OptionPlayer_KeyNum9", u"Keypad 9"},
        {u"OptionPlayer_KeyF1", u"F1"}, {u"OptionPlayer_KeyF2", u"F2"}, {u"OptionPlayer_KeyF3", u"F3"},
        {u"OptionPlayer_KeyF4", u"F4"}, {u"OptionPlayer_KeyF5", u"F5"}, {u"OptionPlayer_KeyF6", u"F6"},
        {u"OptionPlayer_KeyF7", u"F7"}, {u"OptionPlayer_KeyF8", u"F8"}, {u"OptionPlayer_KeyF9", u"F9"},
        {u"OptionPlayer_KeyF10", u"F10"}, {u"OptionPlayer_KeyF11", u"F11"}, {u"OptionPlayer_KeyF12", u"F12"},
        {u"OptionPlayer_KeyHyphen", u"-"}, {u"OptionPlayer_KeyCaret", u"^"}, {u"OptionPlayer_KeyYen", u"\u00A5"},
        {u"OptionPlayer_KeyAt", u"@"}, {u"OptionPlayer_KeySemicolon", u";"}, {u"OptionPlayer_KeyColon", u":"},
        {u"OptionPlayer_KeyBracketsL", u"["}, {u"OptionPlayer_KeyBracketsR", u"]"},
        {u"OptionPlayer_KeyComma", u","}, {u"OptionPlayer_KeyPeriod", u"."},
        {u"OptionPlayer_KeyShiftL", u"Left Shift"}, {u"OptionPlayer_KeyShiftR", u"Right Shift"},
        {u"OptionPlayer_KeyControlL", u"Left Ctrl"}, {u"OptionPlayer_KeyControlR", u"Right Ctrl"},
        {u"OptionPlayer_KeyAltL", u"Left Alt"}, {u"OptionPlayer_KeyAltR", u"Right Alt"},
        {u"OptionPlayer_KeyWinL", u"Left Win"}, {u"OptionPlayer_KeyWinR", u"Right Win"},
        {u"OptionPlayer_KeyUp", u"Up"}, {u"OptionPlayer_KeyDown", u"Down"},
        {u"OptionPlayer_KeyLeft", u"Left"}, {u"OptionPlayer_KeyRight", u"Right"},
        {u"OptionPlayer_KeyReturn", u"Enter"}, {u"OptionPlayer_KeySpace", u"Space"},
        {u"OptionPlayer_KeyBackSpace", u"Backspace"}, {u"OptionPlayer_KeyTab", u"Tab"},
        {u"OptionPlayer_KeyInsert", u"Insert"}, {u"OptionPlayer_KeyDelete", u"Delete"},
        {u"OptionPlayer_KeyHome", u"Home"}, {u"OptionPlayer_KeyEnd", u"End"},
        {u"OptionPlayer_KeyPageDown", u"Page Down"}, {u"OptionPlayer_KeyPageUp", u"Page Up"},
        {u"OptionPlayer_KeyHelp", u"Help"}, {u"OptionPlayer_KeyEscape", u"Esc"},
        {u"OptionPlayer_KeyPrint", u"Print Screen"}, {u"OptionPlayer_KeyPause", u"Pause"},
        {u"OptionPlayer_KeyNumLock", u"Num Lock"}, {u"OptionPlayer_KeyMulti", u"Keypad *"},
        {u"OptionPlayer_KeyAdd", u"Keypad +"}, {u"OptionPlayer_KeySeparator", u"Keypad ,"},
        {u"OptionPlayer_KeySubtract", u"Keypad -"}, {u"OptionPlayer_KeyDecimal", u"Keypad ."},
        {u"OptionPlayer_KeyDivide", u"Keypad /"}, {u"OptionPlayer_KeySleep", u"Sleep"},
        {u"OptionPlayer_KeyKana", u"Kana"},
    };
    return kOptionsTexts;
}

}  // namespace sampledata
