// The menu background scenes, the jingles, the model view and the model
// root in a UI system core on the null GPU backend, over kit-made scene
// files: when a background closes itself (a looping animation never, no
// animation at once, an ending stretched to its music), the music length's
// edge cases, skipping by a menu button, the jingles' frame-per-update pace,
// the model view's turn, the root's children in order and their closing;
// then the message pump and the room list's content lookup.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/CasFormat.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/UiInput.h"
#include "game/objects/GameDataLink.h"
#include "tests/ui/framework/UiWindowRig.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/BlockText.h"
#include "ui/framework/MessagePump.h"
#include "ui/framework/RoomListContentIndex.h"
#include "ui/framework/scenes/Ui3DModelView.h"
#include "ui/framework/scenes/UiBG.h"
#include "ui/framework/scenes/UiCommon_ModelRoot.h"

namespace menu_scenes_test {

using datakit::TpoNode;
using xgs::ui::ObjectWeak;

// Seconds per update at 60 updates a second. At this step an animation of speed 1 advances one
// frame per update, so frame lengths and update counts can be compared directly.
constexpr float kStep = 1.0f / 60.0f;

// Layer "main" with one animation sampling a clip of `length` frames that
// moves node "Banner"; `ends`: the animation ends with its clip, else it
// has no end.
std::vector<uint8_t> Controller(const char16_t* layer, const char16_t* animation, float length, bool ends) {
    // One clip, one sequence naming it by index 0 and one animation sampling it, all chained by
    // position. A second clip would need its own sequence entry and index.
    datakit::CasSpec spec;
    datakit::CanmClipSpec clip;
    clip.name = animation;
    clip.length = length;
    // The loop flag and the missing end expression below go together: `ends` false sets the flag
    // here and leaves `a.end` unset, so the clip repeats and the animation reports no end.
    clip.flags = ends ? 0u : 1u;
    clip.keyCount = 2;
    // With two keys, an interval equal to the length puts them at frame 0 and at the last frame.
    // The track between them runs from 0 to 10 on the second axis.
    clip.keyInterval = length;
    spec.clips.tracks = {datakit::KeyedTrack({{0.0f, 0.0f, 0.0f}, {0.0f, 10.0f, 0.0f}})};
    clip.nodes.push_back(datakit::CanmNode(u"Banner", 0, datakit::kCanmNoTrack));
    spec.clips.clips.push_back(clip);
    spec.sequences.push_back({animation, {0}});
    datakit::CasCommandSpec sample;
    sample.op = xgl::anm::kOpSample;
    sample.a[0] = datakit::CasPose(-1, -1);
    sample.a[1] = datakit::CasInt(0);
    // Sampling at the layer's own time makes the layer's speed matter: at speed 0.5 a 600-frame
    // clip takes 1200 updates.
    sample.a[2] = datakit::CasLayerTime();
    datakit::CasAnimationSpec a;
    a.name = animation;
    a.update = datakit::CasCommandList{sample};
    // The end is tied to sequence 0, the only one there is.
    if (ends) a.end = datakit::CasEndSequence(0);
    spec.layers.push_back({layer, {a}});
    return datakit::WriteCas(spec);
}

// A track of `frames` on the material "Fill".
std::vector<uint8_t> Track(float frames) {
    datakit::MtabSpec spec;
    spec.length = frames;
    // The color channel has two keys, 0 at frame 0 and 1 at the last frame, so the track's length
    // and its last key agree.
    spec.tracks.push_back({u"Fill", {datakit::MtabChannelSpec{"color", {{1, 0, {{0.0f, 0.0f}, {frames, 1.0f}}}}}}});
    return datakit::WriteMtab(spec);
}

// One scene file to write. `animation_model` is made for each from `controller`; `keys` holds just
// the entries that differ from scene to scene.
struct SceneFile {
    const char* name;
    const char16_t* controller;  // null: none
    std::vector<std::pair<std::u16string, TpoNode>> keys;
};

// The files below a temporary folder mounted as "app:/".
class SceneData {
public:
    // The scenes share one model archive and one effect and differ in controller and keys, so a
    // difference between two cases comes from those alone. Files are stored under upper-case names
    // while the scenes ask for mixed-case paths; the converter set up at the end has to bring the
    // two together.
    SceneData() {
        Put("SHADER/DX11/UI_WINDOW.TPO", datakit::WriteWindowModelEffect());
        constexpr float kFill[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        datakit::MdbSpec banner = datakit::NodeQuadModelSpec({u"Root", u"Banner", u"Fill"}, 2, {kFill});
        datakit::MdbMeshSpec mesh;
        mesh.subMeshes = {datakit::NodeQuadSubMesh(0, datakit::BlockTextQuads(u"OK", 1, 0.0f, 0.0f, 1.0f))};
        banner.meshes.push_back(mesh);
        Put("MENU/SCENE.RAB", datakit::WriteModelArchive({{u"Banner.mdb", u"Model", datakit::WriteMdb(banner)}}));
        Put("MENU/LOOP.CAS", Controller(u"main", u"default", 60.0f, false));
        Put("MENU/END600.CAS", Controller(u"main", u"default", 600.0f, true));
        // This controller has a layer, but not one called "main". The mission failed jingle is
        // given it to show what happens when the main layer is not found.
        Put("MENU/OTHER.CAS", Controller(u"other", u"default", 60.0f, true));
        Put("MENU/POSES.CAS", Controller(u"main", u"assault_menu1", 60.0f, false));
        // The default animation is a pair of layer name and animation name, both of which must
        // exist in the controller. MISSINGLAYER names the layer "nowhere" on a controller that has
        // only "main".
        auto play = [](const char16_t* layer, const char16_t* animation) {
            return std::make_pair(std::u16string(u"default_play_animation"),
                                  TpoNode::Array({TpoNode::String(layer), TpoNode::String(animation)}));
        };
        auto music = [](float frames) { return std::make_pair(std::u16string(u"bgm_frame"), TpoNode::Float(frames)); };
        auto tracks = [](float frames) {
            return std::make_pair(std::u16string(u"material_animation"),
                                  TpoNode::Array({TpoNode::Array({TpoNode::Data(Track(frames)), TpoNode::Int(0)})}));
        };
        // The music length decides what the endings test: 1200 against a 600-frame clip, 180
        // against a 90-frame track, and 0 as the edge case. STILL has neither controller nor keys,
        // and the two jingles carry no default animation key.
        const SceneFile files[] = {
            {"MENU/LOOP.TPO", u"app:/Menu/Loop.cas", {play(u"main", u"default")}},
            {"MENU/STILL.TPO", nullptr, {}},
            {"MENU/MISSINGLAYER.TPO", u"app:/Menu/End600.cas", {play(u"nowhere", u"default")}},
            {"MENU/ENDING.TPO", u"app:/Menu/End600.cas", {play(u"main", u"default"), music(1200.0f)}},
            {"MENU/ENDINGZERO.TPO", u"app:/Menu/End600.cas", {play(u"main", u"default"), music(0.0f)}},
            {"MENU/TRACKED.TPO", u"app:/Menu/Loop.cas", {play(u"main", u"default"), tracks(90.0f), music(180.0f)}},
            {"MENU/MISSIONCLEAR.TPO", u"app:/Menu/End600.cas", {}},
            {"MENU/MISSIONFAILED.TPO", u"app:/Menu/Other.cas", {}},
            {"MENUOBJECT/ARMYSOLDIER.TPO", u"app:/Menu/Poses.cas", {}},
        };
        for (const SceneFile& f : files) {
            datakit::TpoWriter writer;
            std::vector<TpoNode> model = {
                TpoNode::Array({TpoNode::String(u"app:/Menu/Scene.rab"), TpoNode::String(u"Banner.mdb")})};
            // The third element is written even without a controller, as an integer 0 instead of a
            // path, so the array has three elements in each file.
            model.push_back(f.controller ? TpoNode::String(f.controller) : TpoNode::Int(0));
            writer.Add(u"animation_model", TpoNode::Array(model));
            for (const auto& [key, value] : f.keys) writer.Add(key, value);
            Put(f.name, writer.Write(datakit::Endian::Big));
        }
        // The converter is one instance for the process. The mount is made last, when the folder
        // holds its files, and maps "APP:/" to this object's temporary folder.
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    // The instance goes before `m_dir`, since members are destroyed after the destructor's body:
    // no mount is left pointing at a deleted folder, and the next test can create its own.
    ~SceneData() { tpk::fs::IoPathConverter::DestroyInstance(); }

private:
    void Put(const char* name, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(m_dir.Write(name, std::string(bytes.begin(), bytes.end())));
    }
    testsupport::TempDir m_dir;
};

class MenuScenesTest : public uiwindowrig::DrawRig {
protected:
    void SetUp() override { Begin(1280, 720); }

    // Both classes are built from the same UiBG_Main::InitParam, so one helper serves both and
    // `ending` picks the class. The raw pointer is for inspection; `keep` is the handle that can
    // tell when the object is gone.
    UiBG_Main* Background(const char16_t* file, bool closeAtEnd, bool closeOnInput, ObjectWeak* keep,
                          bool ending = false) {
        UiBG_Main::InitParam param;
        param.sceneFile = file;
        param.closeAtEnd = closeAtEnd ? 1 : 0;
        param.closeOnInput = closeOnInput ? 1 : 0;
        if (ending) return Make<UiBG_Ending>(param, keep);
        return Make<UiBG_Main>(param, keep);
    }
    // Updates until the object closes; the number of updates, or `limit`.
    int UpdatesUntilClosed(const ObjectWeak& weak, int limit, float step = kStep) {
        // An object already released counts as closed, as does one that says so. `limit` is
        // returned both for an object still open and for one closing at that very update, so cases
        // expected to close keep their upper bound well below it.
        for (int i = 1; i <= limit; ++i) {
            core->Update(nullptr, step);
            auto* object = dynamic_cast<xgs::ui::Object*>(weak.Lock().Get());
            if (!object || object->IsClosed()) return i;
        }
        return limit;
    }

    // Built with the fixture, before SetUp runs, so the files and the mount exist by the time the
    // UI system starts.
    SceneData data;
};

// Each case asks for closing at the end and allows no input, so only the animation or track can
// close the scene. The bounds leave a few updates of slack because 1/60 is not exact in float and
// the sums drift.
TEST_F(MenuScenesTest, ABackgroundClosesAtTheEndOfItsAnimationOnly) {
    struct Case {
        const char16_t* file;
        bool ending;
        int atLeast, atMost;  // updates before it closes (limit 2000: never)
    };
    const Case kCases[] = {
        // A looping animation has no end: the scene stays.
        {u"app:/Menu/Loop.tpo", false, 2000, 2000},
        // Nothing to watch (no default animation, no track): the first update.
        {u"app:/Menu/Still.tpo", false, 1, 1},
        // A layer the controller lacks plays nothing.
        {u"app:/Menu/MissingLayer.tpo", false, 1, 1},
        // 600 frames stretched to music of 1200: about 1200 updates.
        {u"app:/Menu/Ending.tpo", true, 1195, 1201},
        // A material track (90 frames stretched to 180) decides, not the loop.
        {u"app:/Menu/Tracked.tpo", true, 175, 181},
    };
    for (const Case& c : kCases) {
        // The path is narrowed character by character for the trace, which works because these
        // paths are plain ASCII.
        SCOPED_TRACE(std::string(c.file, c.file + std::char_traits<char16_t>::length(c.file)));
        ObjectWeak keep;
        ASSERT_NE(Background(c.file, true, false, &keep, c.ending), nullptr);
        const int updates = UpdatesUntilClosed(keep, 2000);
        EXPECT_GE(updates, c.atLeast);
        EXPECT_LE(updates, c.atMost);
        // The looping scene is still open at this point; clearing keeps it from being updated
        // along with the next case.
        core->Clear();
    }
}

TEST_F(MenuScenesTest, AnEndingTakesItsSpeedsFromTheMusicLength) {
    // The speed is the length in frames divided by the music's frames: 600 / 1200 gives the layer
    // 0.5, and 90 / 180 gives the track 0.5. Where there is a track, the layer keeps 1; stretching
    // its 60-frame loop as well would give 60 / 180, about 0.33.
    struct Case {
        const char16_t* file;
        float layerSpeed, trackSpeed;
    };
    // A length of 0 would give an unbounded speed: the speeds stay.
    const Case kCases[] = {{u"app:/Menu/Ending.tpo", 0.5f, 1.0f},
                           {u"app:/Menu/EndingZero.tpo", 1.0f, 1.0f},
                           {u"app:/Menu/Tracked.tpo", 1.0f, 0.5f}};
    for (const Case& c : kCases) {
        ObjectWeak keep;
        // Closing at the end is off, so the speeds are read from a scene that stays open.
        UiBG_Main* scene = Background(c.file, false, false, &keep, true);
        ASSERT_NE(scene, nullptr);
        ASSERT_GE(scene->GetDefaultLayer(), 0);
        const auto* layer = scene->Scene().Model()->Controller().GetLayer(scene->GetDefaultLayer());
        EXPECT_FLOAT_EQ(layer->speed, c.layerSpeed);
        EXPECT_FLOAT_EQ(scene->GetMaterialSpeed(), c.trackSpeed);
        core->Clear();
    }
}

// The looping scene never ends by itself and closing at the end is off, so a close can only come
// from the button.
TEST_F(MenuScenesTest, ASkippableSceneClosesOnAMenuButtonAndOnlyThen) {
    ObjectWeak keep;
    UiBG_Main* scene = Background(u"app:/Menu/Loop.tpo", false, true, &keep);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetKind(), ui::Base::kKindBackground);
    EXPECT_EQ(scene->GetLayer(), 2);
    xgs::UiInput input;
    // Player 0 reads input set 0, the set whose pressed word is filled below.
    input.playerSets[0] = 0;
    // Left (bit 2) is no menu button.
    input.sets[0].words[xgs::UiInput::kPressed] = xgs::kUiLeft;
    core->Update(&input, kStep);
    EXPECT_FALSE(scene->IsClosed());
    input.sets[0].words[xgs::UiInput::kPressed] = xgs::kUiDecide;
    core->Update(&input, kStep);
    // The handle is locked after the update, and the test short-circuits: if the object is gone,
    // `scene` dangles and must not be touched, so the null check has to stand first.
    const auto held = keep.Lock();
    EXPECT_TRUE(!held || scene->IsClosed());
}

// The steps are chosen to tell frames from seconds. 30 updates of 0.1 s are 3 s, which at 60
// frames a second would be frame 180, but the layer must stand at 30. The 600-frame clip is long
// enough that no case reaches its end.
TEST_F(MenuScenesTest, AJingleAdvancesOneFramePerUpdateWhateverTheElapsedTime) {
    struct Case {
        float step;
        int updates;
    };
    for (const Case& c : {Case{kStep, 30}, Case{0.1f, 30}, Case{0.5f, 10}}) {
        SCOPED_TRACE(c.step);
        ObjectWeak keep;
        UiBG_MissionClear::InitParam param;
        auto* jingle = Make<UiBG_MissionClear>(param, &keep);
        ASSERT_NE(jingle, nullptr);
        ASSERT_GE(jingle->GetMainLayer(), 0);
        for (int i = 0; i < c.updates; ++i) core->Update(nullptr, c.step);
        const auto* layer = jingle->Scene().Model()->Controller().GetLayer(jingle->GetMainLayer());
        EXPECT_NEAR(layer->time, static_cast<float>(c.updates), 0.01f);
        // The clear banner stands 10 above the origin.
        EXPECT_FLOAT_EQ(jingle->Scene().Model()->Nodes().nodes[0].world.m[3][1], 10.0f);
        // The elapsed time, unlike the layer, does follow the real step: 10 updates of 0.5 s give
        // 5 s while the layer stands at frame 10.
        EXPECT_NEAR(jingle->GetElapsed(), c.step * static_cast<float>(c.updates), 1e-4f);
        core->Clear();
    }
}

// The controller loads but has only the layer "other", so the lookup gives -1. The model must
// still be there and the updates must do without a layer.
TEST_F(MenuScenesTest, AJingleWithoutItsMainLayerStandsStill) {
    ObjectWeak keep;
    UiBG_MissionFailed::InitParam param;
    auto* jingle = Make<UiBG_MissionFailed>(param, &keep);
    ASSERT_NE(jingle, nullptr);
    EXPECT_EQ(jingle->GetMainLayer(), -1);
    ASSERT_NE(jingle->Scene().Model(), nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    // The height is the same 10 as for the clear jingle although no layer plays here, so it is the
    // jingle's own placement and not the clip's last key.
    EXPECT_FLOAT_EQ(jingle->Scene().Model()->Nodes().nodes[0].world.m[3][1], 10.0f);
}

TEST_F(MenuScenesTest, TheModelViewTurnsOnceIn2PiSeconds) {
    ObjectWeak keep;
    Ui3DModelView::InitParam param;
    auto* view = Make<Ui3DModelView>(param, &keep);
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->GetLayer(), 0);
    // 6.283 s at 60 updates a second.
    constexpr int kUpdates = 377;
    // The full time is split evenly over the updates, about 0.01667 s each. The angle grows by one
    // radian per second, so it ends at 6.283.
    for (int i = 0; i < kUpdates; ++i) core->Update(nullptr, 6.283f / kUpdates);
    EXPECT_NEAR(view->GetAngle(), 6.283f, 1e-3f);
    // The last update placed the root one step short of the full turn, 10
    // units in front of the camera and 1 below it.
    const tpk::mt::Matrix& root = view->Model()->Nodes().nodes[0].world;
    // The tolerance is tight enough to see the lag of one step: the cosine at 376/377 of the turn
    // is about 0.99986, while a root placed at the full turn would give 1.0 and miss by 1.4e-4.
    EXPECT_NEAR(root.m[0][0], std::cos(6.283f * (kUpdates - 1) / kUpdates), 1e-4f);
    EXPECT_FLOAT_EQ(root.m[3][1], -1.0f);
    EXPECT_FLOAT_EQ(root.m[3][2], -10.0f);
    Frame();
}

// Two local players for the model root.
class TwoPlayers final : public GameDataLink {
public:
    // The count decides how many children the root asks for: with 2, two views and two status
    // screens.
    int32_t GetLocalPlayerCount() const override { return 2; }
};

TEST_F(MenuScenesTest, TheModelRootMakesItsChildrenInOrderAndClosesThemWithItself) {
    TwoPlayers players;
    // The link points at a local object, so it has to be taken back before this test returns. The
    // root needs it only while it is being created.
    SetGameDataLink(&players);
    std::vector<std::string> made;
    std::vector<ObjectWeak> children;
    // Both factories go through this one function, so `made` records the order across the two
    // kinds and `children` holds the handles in that same order.
    auto child = [&](const std::string& name) {
        made.push_back(name);
        uiwindowrig::WindowFrame::InitParam param;
        ObjectWeak weak = core->Create<uiwindowrig::WindowFrame>(param);
        children.push_back(weak);
        return weak;
    };
    // The factories are set for the whole process and capture locals of this test by reference.
    // They must be in place before the root is created and are removed right after, or a later
    // root would call into dead variables.
    ui::SetModelRootChildFactories(
        [&](int32_t count, int32_t i) { return child("view " + std::to_string(i) + "/" + std::to_string(count)); },
        [&](int32_t i) { return child("status " + std::to_string(i)); });
    // A screen made directly in the system, before the root and never handed to it. It is the
    // control: closing the root must leave it open.
    uiwindowrig::WindowFrame::InitParam otherParam;
    ObjectWeak other = core->Create<uiwindowrig::WindowFrame>(otherParam);
    UiCommon_ModelRoot::InitParam rootParam;
    ObjectWeak root = core->Create<UiCommon_ModelRoot>(rootParam);
    ui::SetModelRootChildFactories(nullptr, nullptr);
    SetGameDataLink(nullptr);
    // All views come before the first status, and each view factory call is told the total along
    // with its index.
    EXPECT_EQ(made, (std::vector<std::string>{"view 0/2", "view 1/2", "status 0", "status 1"}));
    auto* rootObject = dynamic_cast<UiCommon_ModelRoot*>(root.Lock().Get());
    ASSERT_NE(rootObject, nullptr);
    EXPECT_EQ(rootObject->GetLayer(), 3);
    // One child has closed already; a screen hung under the root joins it.
    ui::CloseAndRelease(children[1]);
    uiwindowrig::WindowFrame::InitParam extraParam;
    ObjectWeak extra = core->Create<uiwindowrig::WindowFrame>(extraParam);
    rootObject->AddChild(tpk::ut::WeakPtr<xgs::ui::ScreenObject>(extra.Lock()));
    rootObject->OnCloseRequest();
    rootObject->RequestClose();
    for (int i = 0; i < 30; ++i) Frame();
    // children[1] is left out because it was closed by hand; the list covers the children only the
    // root can have closed, the screen added later, and the root itself.
    for (const ObjectWeak& c : {children[0], children[2], children[3], extra, root}) {
        auto* object = dynamic_cast<xgs::ui::Object*>(c.Lock().Get());
        EXPECT_TRUE(object == nullptr || object->IsClosed());
    }
    auto* untouched = dynamic_cast<xgs::ui::Object*>(other.Lock().Get());
    ASSERT_NE(untouched, nullptr);
    EXPECT_FALSE(untouched->IsClosed());
}

TEST(MessagePumpTest, MessagesComeOutInOrderAndAnEmptyQueueGivesMinusOne) {
    ui::MessagePump pump;
    // Both start at 7, so the -1 read after popping the empty queue must have been written by the
    // pop.
    int32_t code = 7, value = 7;
    EXPECT_EQ(pump.PopInto(code, value), xgs::ui::ScreenObject::Pop::kEmpty);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(value, -1);
    pump.Post(0, 11);
    pump.Post(0, 22);
    // A bare base message carries no code or value. It keeps its place behind the two real ones,
    // and its pop reports another kind with code -1 instead of repeating the last code, 0.
    pump.Post(tpk::ut::MakeShared<ui::MessagePump::MessageBase>());
    EXPECT_EQ(pump.PopInto(code, value), xgs::ui::ScreenObject::Pop::kTaken);
    EXPECT_EQ(value, 11);
    EXPECT_EQ(pump.PopInto(code, value), xgs::ui::ScreenObject::Pop::kTaken);
    EXPECT_EQ(value, 22);
    EXPECT_EQ(pump.PopInto(code, value), xgs::ui::ScreenObject::Pop::kOtherKind);
    EXPECT_EQ(code, -1);
    pump.Post(1, 2);
    // Clearing drops whatever is still queued, the unread pair (1, 2) included.
    pump.Clear();
    EXPECT_EQ(pump.Count(), 0u);
}

// Packages whose modes carry a content id (element 8) and a game mode (9).
class ContentIndexTest : public ::testing::Test {
protected:
    ContentIndexTest() {
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    // The converter is removed while the folder still exists, so the next fixture can create and
    // mount its own.
    ~ContentIndexTest() override { tpk::fs::IoPathConverter::DestroyInstance(); }
    // Writes one package with a ModeList entry for each pair, in the order given; that order is
    // what the lookup's result counts by.
    void Package(const char* file, const std::vector<std::array<int32_t, 2>>& modes) {
        std::vector<TpoNode> list;
        for (const auto& m : modes) {
            // Eight zeros fill elements 0 to 7, so the two values pushed next land at 8, the
            // content id, and 9, the game mode.
            std::vector<TpoNode> entry(8, TpoNode::Int(0));
            entry.push_back(TpoNode::Int(m[0]));
            entry.push_back(TpoNode::Int(m[1]));
            list.push_back(TpoNode::Array(entry));
        }
        datakit::TpoWriter writer;
        writer.Add(u"ModeList", TpoNode::Array(list));
        const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
        ASSERT_TRUE(m_dir.Write(file, std::string(bytes.begin(), bytes.end())));
    }
    testsupport::TempDir m_dir;
};

// `Walks` counts real searches of the list and `CachedCount` the stored answers, so together they
// show whether a result was looked up or remembered.
TEST_F(ContentIndexTest, TheFirstModeOfGameModeOneWithTheContentAndItsCache) {
    GameDataMgr data(u"");
    ui::RoomListContentIndex index;
    // No modes: -1, stored.
    EXPECT_EQ(index.Find(5, &data), -1);
    EXPECT_EQ(index.CachedCount(), 1u);
    EXPECT_EQ(index.Walks(), 1u);
    // {content, game mode}: content 5 in game mode 0 first, then twice in 1.
    Package("A.TPO", {{5, 0}, {5, 1}, {6, 0}, {5, 1}});
    // The package is registered only after the first lookup has stored its -1; otherwise nothing
    // would show that a stored miss is dropped when the list changes.
    ASSERT_TRUE(data.RegisterPackage(u"app:/a.tpo"));
    // The list changed: the stored -1 is dropped.
    EXPECT_EQ(index.Find(5, &data), 1);
    EXPECT_EQ(index.Find(6, &data), -1);
    EXPECT_EQ(index.Walks(), 3u);
    // Repeats read the cache.
    EXPECT_EQ(index.Find(5, &data), 1);
    // A miss is remembered like a hit: asking again for content 6 does not walk the list.
    EXPECT_EQ(index.Find(6, &data), -1);
    EXPECT_EQ(index.Walks(), 3u);
    // A second screen's cache starts empty.
    ui::RoomListContentIndex other;
    EXPECT_EQ(other.Find(5, &data), 1);
    EXPECT_EQ(other.Walks(), 1u);
    // Without a data manager the answer is -1, even though this index has just stored 1 for the
    // same content.
    EXPECT_EQ(index.Find(5, nullptr), -1);
}

}  // namespace menu_scenes_test
