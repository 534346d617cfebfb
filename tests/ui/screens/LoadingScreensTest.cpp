// The loading screen and the sync indicator in a UI system core on the null
// GPU backend, over kit-made loading files mounted as "app:/": the numbers
// drawn from the global seed (background variant, tip, the window's tip
// equal to the picture's), the tip count's bounds, the wait for the
// picture's fade after an early Notify, the models' closing tracks, ShowTip,
// the group close and the sync indicator's first second.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/math/Random.h"
#include "base/resource/ResourceManager.h"
#include "base/text/Utf.h"
#include "framework/app/GlobalRandom.h"
#include "framework/ui/ScreenObject.h"
#include "base/text/Format.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/framework/UiWindowRig.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/BlockText.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/screens/UiLoading.h"

namespace loading_screens_test {

using datakit::TpoNode;
using xgs::ui::ObjectWeak;

constexpr float kStep = 1.0f / 60.0f;
// Length of the closing track in the four background files. The Notify test counts the updates a
// background takes to go and expects this number, so both follow from it.
constexpr int32_t kCloseFrames = 12;

// A track of `frames` on the material "Fill".
std::vector<uint8_t> Track(float frames, bool loop) {
    // Writes one "color" channel with two keys, 1 at frame 0 and 0 at the last frame. The name
    // "Fill" has to match the one in the model built by LoadingData, and `loop` separates a
    // running track from a closing one that ends.
    datakit::MtabSpec spec;
    spec.length = frames;
    spec.loop = loop;
    spec.tracks.push_back({u"Fill", {datakit::MtabChannelSpec{"color", {{1, 3, {{0.0f, 1.0f}, {frames, 0.0f}}}}}}});
    return datakit::WriteMtab(spec);
}

// Layer "main" with "LoadingLarge_Default", a looping clip moving "Band".
std::vector<uint8_t> Controller() {
    // The clip carries "Band" from the origin to 10 on the first axis over 60 frames and repeats.
    // "Band" must be a name in the model that LoadingData writes.
    return datakit::WriteCas(datakit::NodeMoveController(u"main", u"LoadingLarge_Default", u"Band", 60.0f,
                                                         {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}}, true));
}

// The loading files below a temporary folder mounted as "app:/": the
// settings (SetTips), four backgrounds that animate and close in
// kCloseFrames, the loading model (no closing track: it goes at once), two
// tip pictures and the sync model.
class LoadingData {
public:
    // Runs when the fixture is constructed, so the files and the mount are in place before SetUp
    // begins the rig. File names are written in upper case although the paths asked for read
    // "app:/Menu/...", and the mount is spelled "APP:/" likewise; keep new files in the same form.
    LoadingData() {
        Put("SHADER/DX11/UI_WINDOW.TPO", datakit::WriteWindowModelEffect());
        constexpr float kFill[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // "Band" and "Fill" are the names that Controller() and Track() address. Renaming one here
        // without the other leaves a clip or a track with nothing to act on.
        datakit::MdbSpec model = datakit::NodeQuadModelSpec({u"Root", u"Band", u"Fill"}, 2, {kFill});
        datakit::MdbMeshSpec mesh;
        mesh.subMeshes = {datakit::NodeQuadSubMesh(0, {datakit::NodeRect(1, -1.0f, -1.0f, 1.0f, 1.0f)})};
        model.meshes.push_back(mesh);
        Put("MENU/LOADTEST.RAB", datakit::WriteModelArchive({{u"Test.mdb", u"Model", datakit::WriteMdb(model)}}));
        Put("MENU/LOADTEST.CAS", Controller());
        // Numbers 01 to 04 cover the variants 1 to 4 that the seed cases expect. The order of the
        // two tracks matters: the looping one comes first and the closing one second.
        for (int i = 1; i <= 4; ++i)
            Put("MENU/LOADINGLARGE_BGIMAGE0" + std::to_string(i) + ".TPO",
                ModelFile(u"app:/Menu/LoadTest.cas", {Track(60.0f, true), Track(kCloseFrames, false)}));
        Put("MENU/LOADINGLARGE.TPO", ModelFile(nullptr, {Track(60.0f, true)}));
        Put("MENU/SYNCMINI.TPO", ModelFile(nullptr, {Track(60.0f, true)}));
        // Only tips 1 and 2 get a picture, while the default count below is 3. Tip 3 is therefore
        // the case of a picture that cannot be loaded, which a later test relies on.
        for (const char* picture : {"MENU/LOADINGIMAGE01.DDS", "MENU/LOADINGIMAGE02.DDS"}) {
            datakit::DdsSpec spec;
            spec.width = 16;
            spec.height = 16;
            Put(picture, datakit::WriteDds(spec));
        }
        SetTips(3);
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    // The converter is one instance for the process, so it has to go with this object or the next
    // test would start with a mount on a deleted folder.
    ~LoadingData() { tpk::fs::IoPathConverter::DestroyInstance(); }

    // Replaces the whole settings file. A screen made afterwards sees the new count, which the
    // seed test uses by calling this before each Open.
    void SetTips(int32_t tips) {
        datakit::TpoWriter writer;
        writer.Add(u"LoadingTipsNum", TpoNode::Int(tips));
        Put("MENU/LOADINGIMAGESETTING.TPO", writer.Write(datakit::Endian::Big));
    }
    // Takes raw bytes, so a test can also supply files that are malformed or written in the other
    // byte order.
    void SetSetting(const std::vector<uint8_t>& bytes) { Put("MENU/LOADINGIMAGESETTING.TPO", bytes); }
    // Spells the path out by hand, so it must stay equal to the name used by SetTips and
    // SetSetting. The result of the removal is ignored.
    void RemoveSetting() { std::remove((m_dir.Path() + "/MENU/LOADINGIMAGESETTING.TPO").c_str()); }

private:
    // "animation_model" holds the pair of archive and entry, then the controller's path, or the
    // integer 0 when `controller` is null. "material_animation" holds one pair per track in the
    // order given, so a second track becomes the closing one.
    static std::vector<uint8_t> ModelFile(const char16_t* controller, std::vector<std::vector<uint8_t>> tracks) {
        datakit::TpoWriter writer;
        writer.Add(u"animation_model",
                   TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/Menu/LoadTest.rab"), TpoNode::String(u"Test.mdb")}),
                                   controller ? TpoNode::String(controller) : TpoNode::Int(0)}));
        std::vector<TpoNode> entries;
        for (std::vector<uint8_t>& track : tracks)
            entries.push_back(TpoNode::Array({TpoNode::Data(std::move(track)), TpoNode::Int(0)}));
        writer.Add(u"material_animation", TpoNode::Array(std::move(entries)));
        return writer.Write(datakit::Endian::Big);
    }
    // Builds the string from a pair of iterators, so zero bytes inside the binary data are kept. A
    // failed write is reported but does not stop the caller.
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(m_dir.Write(name, std::string(bytes.begin(), bytes.end())));
    }
    testsupport::TempDir m_dir;
};

class LoadingScreensTest : public uiwindowrig::DrawRig {
protected:
    // The seed is saved before the first assertion that can leave this method, because googletest
    // still runs TearDown after such a failure and TearDown writes the saved value back.
    void SetUp() override {
        Begin(640, 360);
        m_quiet = std::make_unique<testsupport::TraceCapture>();
        m_savedSeed = xgs::GlobalRandomSeed();
        tpk::res::ResourceManager* resources = tpk::res::ResourceManager::CreateInstance();
        ASSERT_NE(resources, nullptr);
        datakit::TpoWriter table;
        // Five entries match the highest tip count in the seed cases. The key's last digit is made
        // from a single character, so this loop works up to 9 only.
        for (int tip = 1; tip <= 5; ++tip) {
            const std::u16string n = u"00" + std::u16string(1, static_cast<char16_t>(u'0' + tip));
            table.Add(u"Loading_Title_" + n, TpoNode::String(u"Title " + n));
            table.Add(u"Loading_Desc_" + n, TpoNode::String(u"Text " + n));
        }
        // Kept in a member because the manager is handed a pointer to these bytes; the member
        // outlives the manager, which TearDown destroys.
        m_table = table.Write(datakit::Endian::Big);
        ASSERT_TRUE(resources->RegisterTextTable(tpk::fs::PathKey(u"app:/etc/LoadingTest.txt_tpo"), m_table.data(),
                                                 m_table.size()));
    }
    // Undoes SetUp in reverse: the core's objects go while the resource manager still exists, the
    // seed is restored for later tests in the process, and the rig ends last.
    void TearDown() override {
        if (core) core->Clear();
        tpk::res::ResourceManager::DestroyInstance();
        xgs::GlobalRandomSeed() = m_savedSeed;
        m_quiet.reset();
        DrawRig::TearDown();
    }
    // Sets the seed directly before the creation so that nothing else can draw from it in between.
    // The lock ends with the return, so the pointer holds nothing alive: use it while the screen
    // is open and ask Gone(*keep) afterwards.
    UiLoading_Main* Open(uint64_t seed, ObjectWeak* keep) {
        xgs::GlobalRandomSeed() = seed;
        xgs::ui::ObjectInitParamBase param;
        *keep = core->Create<UiLoading_Main>(param);
        return xgs::ui::LockAs<UiLoading_Main>(*keep).object;
    }
    // Returns a bare pointer without keeping a lock, like Open. Fetch it again after a call that
    // replaces the part, such as ShowTip.
    template <typename T>
    T* Part(const UiLoading_Main& screen, UiLoading_Main::Part part) {
        return xgs::ui::LockAs<T>(screen.GetPart(part)).object;
    }
    // Counts an object as gone in two cases: the handle no longer reaches it, or it is closed but
    // still reachable because something holds it.
    static bool Gone(const ObjectWeak& weak) {
        const auto object = xgs::ui::LockUiBase(weak);
        return !object || object->IsClosed();
    }
    // Frames: the updates and their draws (the core drops closed objects
    // trusting the frame's wait for the render thread).
    void Updates(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    bool Traced(const std::string& fragment) const { return m_quiet->Contains(fragment); }

    // A member of the fixture, so it is built before SetUp and destroyed after TearDown. The mount
    // thus covers the whole life of the core and the resource manager.
    LoadingData data;

private:
    std::unique_ptr<testsupport::TraceCapture> m_quiet;
    std::vector<uint8_t> m_table;
    uint64_t m_savedSeed = 0;
};

// The scaled draw r lies between 0 and 256255. Seed 1977 gives variant 3 with 1, 3 and 5 tips
// while its tip goes 1, 2, 4, so the count affects the tip and leaves the variant alone.
TEST_F(LoadingScreensTest, TheGlobalSeedPicksTheBackgroundAndTheTipAndTheWindowShowsThePicturesTip) {
    struct Case {
        uint64_t seed;
        int32_t tips;
        int32_t variant, tip;
    };
    // r = ((step(seed) >> 32) x 256256) >> 32, then two steps from r.
    const Case kCases[] = {
        {1977, 3, 3, 2}, {12345, 3, 2, 1}, {0xDEADBEEF, 3, 1, 1}, {42, 3, 4, 2}, {7, 3, 1, 3},
        {1977, 5, 3, 4}, {7, 5, 1, 4},     {1977, 1, 3, 1},       {42, 1, 4, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.seed) + " with " + std::to_string(c.tips) + " tips");
        data.SetTips(c.tips);
        ObjectWeak keep;
        UiLoading_Main* screen = Open(c.seed, &keep);
        ASSERT_NE(screen, nullptr);
        // Steps a copy by hand once. If the screen drew a second number from the global seed, or
        // none, the two values would differ.
        uint64_t stepped = c.seed;
        tpk::mt::RandomStep(stepped);
        EXPECT_EQ(xgs::GlobalRandomSeed(), stepped) << "the global seed stepped once";
        EXPECT_EQ(screen->GetTipCount(), c.tips);
        EXPECT_EQ(screen->GetVariant(), c.variant);
        EXPECT_EQ(screen->GetTip(), c.tip);
        const auto* picture = Part<UiLoading_TipsImage>(*screen, UiLoading_Main::kTipPicture);
        const auto* window = Part<UiLoading_Tips>(*screen, UiLoading_Main::kTipWindow);
        const auto* background = Part<UiLoading_Model>(*screen, UiLoading_Main::kBackground);
        ASSERT_TRUE(picture && window && background && Part<UiLoading_Model>(*screen, UiLoading_Main::kLoadingModel));
        // Pictures use two digits and text keys three, hence the extra "0" below: tip 2 gives
        // "LoadingImage02.dds" but "Loading_Title_002". This holds for tips below 100.
        const std::u16string n = tpk::FormatWideString(u"%02d", c.tip);
        EXPECT_EQ(picture->GetPath(), u"app:/Menu/LoadingImage" + n + u".dds");
        EXPECT_EQ(window->GetTip(), c.tip);
        EXPECT_EQ(window->GetTitleKey(), u"Loading_Title_0" + n);
        EXPECT_EQ(window->GetDescriptionKey(), u"Loading_Desc_0" + n);
        EXPECT_EQ(window->GetTitle(), u"Title 0" + n);
        EXPECT_GE(background->GetMainLayer(), 0) << "the background animates";
        EXPECT_FLOAT_EQ(picture->GetFadeSeconds(), 2.0f);
        EXPECT_FLOAT_EQ(window->GetFadeSeconds(), 2.0f);
        // Every loading object in group 1, on layer 5.
        for (const auto* object : {static_cast<const ui::Base*>(screen), static_cast<const ui::Base*>(picture),
                                   static_cast<const ui::Base*>(window), static_cast<const ui::Base*>(background)}) {
            EXPECT_EQ(object->GetKind(), ui::Base::kKindTips);
            EXPECT_EQ(object->GetLayer(), 5);
        }
        // Empties the core between cases; the pointers fetched above must not be used after this.
        core->Clear();
    }
}

// Passes r directly instead of a seed, so no screen is opened. The result is the pair that seed
// 1977 gives with 3 tips.
TEST_F(LoadingScreensTest, ResourcePathsFollowTheRule) {
    const UiLoading_Main::ResourcePaths paths = UiLoading_Main::MakeResourcePaths(225023, 3);
    EXPECT_EQ(paths.variant, 3);
    EXPECT_EQ(paths.tip, 2);
    EXPECT_EQ(paths.background, u"app:/Menu/LoadingLarge_BGImage03.tpo");
    EXPECT_EQ(paths.loading, u"app:/Menu/LoadingLarge.tpo");
    EXPECT_EQ(paths.picture, u"app:/Menu/LoadingImage02.dds");
}

TEST_F(LoadingScreensTest, TheTipCountIsOneWithoutAUsableValueAndAtMost999) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;  // empty: no file
        int32_t tips;
    };
    datakit::TpoWriter text;
    text.Add(u"LoadingTipsNum", TpoNode::String(u"3"));
    datakit::TpoWriter other;
    other.Add(u"SomethingElse", TpoNode::Int(3));
    // Writes little-endian, whereas SetTips writes big-endian, so the reader is exercised with
    // both byte orders.
    const auto count = [](int32_t n) {
        datakit::TpoWriter writer;
        writer.Add(u"LoadingTipsNum", TpoNode::Int(n));
        return writer.Write(datakit::Endian::Little);
    };
    const Case kCases[] = {
        {"no file", {}, 1},
        {"not a parameter file", {'T', 'i', 'p', 's'}, 1},
        {"no such key", other.Write(datakit::Endian::Big), 1},
        {"a text", text.Write(datakit::Endian::Big), 1},
        {"zero", count(0), 1},
        {"negative", count(-4), 1},
        {"three, little-endian", count(3), 3},
        {"999", count(999), 999},
        {"beyond the keys' three digits", count(1000), 999},
        {"the largest int", count(2147483647), 999},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty()) data.RemoveSetting();
        else data.SetSetting(c.file);
        EXPECT_EQ(UiLoading_Main::ReadTipCount(), c.tips);
    }
    EXPECT_TRUE(Traced("UiLoading_Main( LoadingTipsNum 0 : 1 tip )"));
    // The most tips still draw within the range.
    const UiLoading_Main::ResourcePaths most = UiLoading_Main::MakeResourcePaths(0xFFFFFFFFFFFFFFFFull, 999);
    // The largest 64-bit value lies far outside the range of a scaled draw, so only the bounds are
    // checked, not a particular tip.
    EXPECT_GE(most.tip, 1);
    EXPECT_LE(most.tip, 999);
}

// Follows one closing from start to end. IsFinished is true from Notify until the screen acts on
// it and false afterwards; the second Notify must change nothing.
TEST_F(LoadingScreensTest, AnEarlyNotifyWaitsUntilThePictureHasFadedInThenThePartsGo) {
    ObjectWeak keep;
    UiLoading_Main* screen = Open(1977, &keep);
    ASSERT_NE(screen, nullptr);
    // The handles are taken while the parts are open, so that their end can still be observed
    // later.
    const ObjectWeak picture = screen->GetPart(UiLoading_Main::kTipPicture);
    const ObjectWeak window = screen->GetPart(UiLoading_Main::kTipWindow);
    const ObjectWeak background = screen->GetPart(UiLoading_Main::kBackground);
    const ObjectWeak loading = screen->GetPart(UiLoading_Main::kLoadingModel);
    Updates(30);
    screen->Notify();
    screen->Notify();
    EXPECT_TRUE(screen->IsFinished());
    // 2 s of frames from the start: the picture reaches 1 at its 120th update.
    int updates = 30;
    // The limit of 200 keeps a fade that never completes from hanging the test; the check after
    // the loop then fails instead.
    while (updates < 200 && xgs::ui::LockAs<UiLoading_TipsImage>(picture)->GetProgress() < 1.0f) {
        EXPECT_FALSE(xgs::ui::LockUiBase(window)->closing) << "update " << updates;
        EXPECT_FALSE(xgs::ui::LockAs<UiLoading_Model>(background)->IsClosing());
        Updates(1);
        ++updates;
    }
    EXPECT_NEAR(updates, 120, 1);
    // The screen acts in its next update (it updates before its parts).
    Updates(1);
    EXPECT_FALSE(screen->IsFinished());
    EXPECT_TRUE(xgs::ui::LockUiBase(window)->closing);
    auto fading = xgs::ui::LockAs<UiLoading_TipsImage>(picture);
    EXPECT_FALSE(fading->IsFadingIn());
    EXPECT_TRUE(xgs::ui::LockAs<UiLoading_Model>(background)->IsClosing());
    // The loading model has no closing track: gone at once; the background
    // when its track of kCloseFrames has played, a frame an update.
    EXPECT_TRUE(Gone(loading));
    // Starts at 1 because the update in which the screen acted already advanced the background's
    // closing track. Eleven more updates make 12.
    int closing = 1;
    while (closing < 100 && !Gone(background)) {
        Updates(1);
        ++closing;
    }
    EXPECT_EQ(closing, kCloseFrames);
    // Window and picture slide out over their 2 s; the picture fades out.
    Updates(60);
    EXPECT_LT(fading->GetAlpha(), 1.0f);
    EXPECT_FALSE(Gone(keep));
    // Lets go of the lock held since the closing began, so the test itself does not keep the
    // picture. By then 72 updates have passed; the 70 that follow make 142, beyond the 120 of a 2
    // s slide.
    fading = {};
    Updates(70);
    EXPECT_TRUE(Gone(window));
    EXPECT_TRUE(Gone(picture));
    Updates(1);
    EXPECT_TRUE(Gone(keep)) << "no part left";
}

// 400 updates are well past the 120 of the fade, which shows that the end of the fade alone closes
// nothing. The message then reaches screen and parts alike through their common kind.
TEST_F(LoadingScreensTest, WithoutNotifyTheScreenStaysAndAGroupCloseTakesEveryLoadingObject) {
    ObjectWeak keep;
    UiLoading_Main* screen = Open(42, &keep);
    ASSERT_NE(screen, nullptr);
    std::vector<ObjectWeak> parts;
    for (int part = 0; part < UiLoading_Main::kParts; ++part)
        parts.push_back(screen->GetPart(static_cast<UiLoading_Main::Part>(part)));
    Updates(400);
    EXPECT_FALSE(Gone(keep));
    for (const ObjectWeak& part : parts) EXPECT_FALSE(Gone(part));
    xgs::ui::UiMessage message;
    message.target = ui::Base::kKindTips;
    core->SendMessage(xgs::ui::kUiMessageCloseNow, &message);
    Updates(1);
    EXPECT_TRUE(Gone(keep));
    for (const ObjectWeak& part : parts) EXPECT_TRUE(Gone(part));
}

TEST_F(LoadingScreensTest, ShowTipReplacesPictureAndWindowWithAFourSecondFade) {
    ObjectWeak keep;
    UiLoading_Main* screen = Open(12345, &keep);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetTip(), 1);
    // Taken before ShowTip, since GetPart returns the new picture and window afterwards.
    const ObjectWeak oldPicture = screen->GetPart(UiLoading_Main::kTipPicture);
    const ObjectWeak oldWindow = screen->GetPart(UiLoading_Main::kTipWindow);
    Updates(10);
    screen->ShowTip(2);
    EXPECT_TRUE(xgs::ui::LockUiBase(oldPicture)->closing);
    EXPECT_TRUE(xgs::ui::LockUiBase(oldWindow)->closing);
    const auto* picture = Part<UiLoading_TipsImage>(*screen, UiLoading_Main::kTipPicture);
    const auto* window = Part<UiLoading_Tips>(*screen, UiLoading_Main::kTipWindow);
    ASSERT_TRUE(picture && window);
    EXPECT_EQ(picture->GetPath(), u"app:/Menu/LoadingImage02.dds");
    EXPECT_TRUE(picture->HasPicture());
    EXPECT_FLOAT_EQ(picture->GetFadeSeconds(), 4.0f);
    EXPECT_EQ(window->GetTitleKey(), u"Loading_Title_002");
    EXPECT_FLOAT_EQ(window->GetFadeSeconds(), 4.0f);
    // 120 updates are 2 s: half of the new picture's 4 s fade, and enough for the old pair to
    // finish leaving.
    Updates(120);
    EXPECT_NEAR(picture->GetProgress(), 0.5f, 0.01f) << "half of its 4 s";
    EXPECT_TRUE(Gone(oldPicture));
    EXPECT_TRUE(Gone(oldWindow));
    // A tip beyond the count is kept within it.
    screen->ShowTip(7);
    EXPECT_EQ(screen->GetTip(), 3);
    EXPECT_TRUE(Traced("UiLoading_Main::ShowTip( tip 7 of 3 : tip 3 )"));
}

TEST_F(LoadingScreensTest, APictureThatFailsToLoadStillFadesAndAScreenWithoutOneLetsItsModelsGo) {
    ObjectWeak keep;
    UiLoading_Main* screen = Open(7, &keep);  // tip 3: no picture file
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetTip(), 3);
    const auto* picture = Part<UiLoading_TipsImage>(*screen, UiLoading_Main::kTipPicture);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->HasPicture());
    EXPECT_TRUE(Traced("UiLoading_TipsImage( picture not loaded : app:/Menu/LoadingImage03.dds )"));
    // The picture gone before loading ends: the models are let go at once.
    ObjectWeak pictureHandle = screen->GetPart(UiLoading_Main::kTipPicture);
    ui::CloseAndRelease(pictureHandle);
    // Longer than the 120 updates of a 2 s slide, so the picture is gone before Notify and the
    // screen has no fade left to wait for.
    Updates(130);
    screen->Notify();
    Updates(1);
    EXPECT_TRUE(Part<UiLoading_Model>(*screen, UiLoading_Main::kBackground)->IsClosing());
}

TEST_F(LoadingScreensTest, TheSyncIndicatorDrawsNothingInItsFirstSecond) {
    ObjectWeak keep;
    xgs::ui::ObjectInitParamBase param;
    keep = core->Create<UiLoading_NetworkSync>(param);
    auto sync = xgs::ui::LockAs<UiLoading_NetworkSync>(keep);
    ASSERT_TRUE(sync);
    EXPECT_TRUE(sync->HasModel());
    EXPECT_EQ(sync->GetKind(), ui::Base::kKindTips);
    pal::gpu::null::Control* null = pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice());
    ASSERT_NE(null, nullptr);
    // Draws of any kind (the model's are indexed) since the log was cleared.
    const auto draws = [null] {
        int n = 0;
        for (const std::string& line : null->CallLog()) n += line.rfind("Draw", 0) == 0 ? 1 : 0;
        return n;
    };
    // 59 frames stay just short of one second. Clearing the log each time makes the count belong
    // to that single frame.
    for (int i = 0; i < 59; ++i) {
        null->ClearCallLog();
        Frame();
        EXPECT_FALSE(sync->IsVisible()) << i;
        EXPECT_EQ(draws(), 0) << i;
    }
    // The 60th frame lands on the one second mark, where rounding in the summed steps could decide
    // either way, so nothing is checked for it. The log is cleared after it and the 61st frame is
    // measured.
    Frame();
    null->ClearCallLog();
    Frame();
    EXPECT_GT(sync->GetAge(), 1.0f);
    EXPECT_TRUE(sync->IsVisible());
    EXPECT_GT(draws(), 0) << "the model once the second is over";
}

}  // namespace loading_screens_test
