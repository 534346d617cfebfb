#pragma once
// The scene of the talk tests: the sample data written into a temporary
// folder that becomes the working folder (its voice bank holds the sample
// talk cues "VO_<letter>_<WORD>"), the program's path mappings with the
// game file system plus "app:/talktest/" for the files a test writes, the
// audio system with the kit in the user thread model and the capture sink,
// the sound controller, a scene system with a camera at the origin in view
// 0, the team manager, the talk manager and a recording online link.
// Speakers are humans made from parameter files whose talk setting names a
// talk document the test writes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "audio_media/sound/AudioSystem.h"
#include "audio_media/sound/SoundController.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/TalkManager.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/HumanBase.h"
#include "platform/soundkit/SoundKit.h"
#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/SampleData.h"

namespace talkrig {

using datakit::TpoNode;
using tpk::mt::Vector;

// A human that records the appeals its talk lines send it.
class TalkHuman : public HumanBase {
public:
    struct InitParam : HumanBase::InitParam {};
    explicit TalkHuman(InitParam& param) : HumanBase(param) {}
    bool OnMessage(uint32_t code, void* payload) override {
        if (code == GameObjectMessage::Appeal && payload) {
            const auto* appeal = static_cast<const AppealInfo*>(payload);
            appeals.emplace_back(appeal->kind, appeal->name ? appeal->name : u"");
            return true;
        }
        return HumanBase::OnMessage(code, payload);
    }
    std::vector<std::pair<int32_t, std::u16string>> appeals;
};

class Camera : public xgs::game::SceneCamera {
public:
    explicit Camera(InitParamBase& param) : SceneCamera(param) {}
};

// Keys for objects, a session flag, and the game events sent.
class RecordingNetwork : public GameNetworkLink {
public:
    struct Event {
        int32_t kind;
        std::vector<uint8_t> bytes;
    };
    bool HasGameSession() const override { return session; }
    int32_t GetObjectKey(const GameObjectBase* object) const override {
        for (const auto& [key, value] : objects)
            if (value == object) return key;
        return -1;
    }
    GameObjectBase* FindObjectByKey(int32_t key) const override {
        auto it = objects.find(key);
        return it == objects.end() ? nullptr : it->second;
    }
    void SendGameEvent(int32_t kind, const uint8_t* bytes, uint64_t size) override {
        events.push_back({kind, std::vector<uint8_t>(bytes, bytes + size)});
    }
    // An event naming an object waits, as online, until KeysCame writes it
    // with the key the object has by then.
    void SendGameEventNaming(int32_t kind, GameObjectBase& named, const NamingWriter& write) override {
        waiting.push_back({kind, &named, write});
    }
    void KeysCame() {
        for (const Naming& w : waiting) GameNetworkLink::SendGameEventNaming(w.kind, *w.named, w.write);
        waiting.clear();
    }
    struct Naming {
        int32_t kind;
        GameObjectBase* named;
        NamingWriter write;
    };
    std::vector<Naming> waiting;
    bool session = false;
    std::map<int32_t, GameObjectBase*> objects;
    std::vector<Event> events;
};

class TalkScene : public ::testing::Test {
public:
    // A line record: pattern, appeal, weight, category bits, delay range in
    // seconds, reply (none when empty), responder mode, reply delay,
    // repliers, progress range.
    struct LineSpec {
        std::u16string pattern = u"VO_%s_CALM";
        float weight = 1.0f;
        int32_t bits = -1;
        float minDelay = 0.0f, maxDelay = 0.0f;
        std::u16string reply;
        int32_t mode = 0;
        float replyDelay = 0.0f;
        int32_t minRepliers = 0, maxRepliers = 0;
        float lowest = 0.0f, highest = 1.0f;
        std::u16string appeal;
    };
    static TpoNode Line(const LineSpec& l) {
        return TpoNode::Array({TpoNode::String(l.pattern), TpoNode::String(l.appeal), TpoNode::Float(l.weight),
                               TpoNode::Int(l.bits), TpoNode::Float(l.minDelay), TpoNode::Float(l.maxDelay),
                               l.reply.empty() ? TpoNode::Int(0) : TpoNode::String(l.reply), TpoNode::Int(l.mode),
                               TpoNode::Float(l.replyDelay), TpoNode::Int(l.minRepliers),
                               TpoNode::Int(l.maxRepliers), TpoNode::Float(l.lowest), TpoNode::Float(l.highest)});
    }
    // A table: priority, line draw (1: the manager's generator), radio flag, lines.
    static TpoNode Table(float priority, std::vector<LineSpec> lines, int32_t ownGenerator = 1, float radio = 0.0f) {
        std::vector<TpoNode> records;
        for (const LineSpec& l : lines) records.push_back(Line(l));
        return TpoNode::Array({TpoNode::Int(0), TpoNode::Float(priority), TpoNode::Int(ownGenerator),
                               TpoNode::Float(radio), TpoNode::Array(std::move(records))});
    }

protected:
    static constexpr const char16_t* kTalkFile = u"app:/talktest/talk.tpo";
    // Steps the sample voices last: a calm line 0.5 s, an alarmed one 0.35 s.
    static constexpr int kCalmSteps = 30;

    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.Path()));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        // Before the program's mappings, which would send "app:/" to the
        // archives. Paths arrive upper-cased; the files are written so.
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/TALKTEST/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/TALKTEST/"));
        converter->AddStartupMappings();
        ASSERT_TRUE(tpk::fs::StartGameFileSystem());
        audio::System::OverrideKitOutput(pal::soundkit::kThreadModelUser, pal::soundkit::Sink::Capture);
        audio::System::CreateInstance();
        m_sound = audio::SoundController::CreateInstance();
        m_scene = xgs::game::System::CreateInstance();
        m_scene->BeginScene();
        m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<TalkHuman>>(u"TalkHuman"));
        TeamManager::CreateInstance();
        SetGameNetworkLink(&m_net);
        m_talk = TalkManager::CreateInstance();
        xgs::game::SceneCamera::InitParamBase param;
        param.viewIndex = 0;
        param.world = tpk::mt::kIdentityMatrix;
        param.cell = m_scene->GetCell();
        new Camera(param);
        m_scene->RegisterView(param.self);
        m_scene->ActivatePending();
    }
    void TearDown() override {
        TalkManager::DestroyInstance();
        SetGameNetworkLink(nullptr);
        if (m_scene) m_scene->EndScene();
        TeamManager::DestroyInstance();
        xgs::game::System::DestroyInstance();
        audio::SoundController::DestroyInstance();
        audio::System::DestroyInstance();
        audio::System::ClearKitOutputOverride();
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }

    void WriteTalk(const datakit::TpoWriter& writer, const std::string& name = "talk.tpo") {
        ASSERT_TRUE(m_dir.Write("TALKTEST/" + Upper(name), writer.Write(datakit::Endian::Little)));
    }

    struct SpeakerSpec {
        Vector at{0.0f, 0.0f, 5.0f, 1.0f};
        int32_t team = 2;
        int32_t category = 0;
        int32_t voices = 1;
        int32_t talkSet = 1;
        const char16_t* document = kTalkFile;
    };
    TalkHuman* Speaker(const SpeakerSpec& spec) {
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", TpoNode::String(u"TalkHuman"));
        writer.Add(u"game_object_talk_setting",
                   TpoNode::Array({TpoNode::String(spec.document), TpoNode::Int(spec.talkSet),
                                   TpoNode::Int(spec.category), TpoNode::Int(spec.voices)}));
        const std::string name = "human" + std::to_string(m_made++) + ".tpo";
        EXPECT_TRUE(m_dir.Write("TALKTEST/" + Upper(name), writer.Write(datakit::Endian::Little)));
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, spec.at);
        TalkHuman::InitParam param;
        const std::u16string path = u"app:/talktest/" + std::u16string(name.begin(), name.end());
        auto* human = dynamic_cast<TalkHuman*>(m_scene->CreateSceneObjectFromParameters(&world, path.c_str(), param));
        if (human && spec.team >= 0) human->SetTeam(spec.team, true);
        return human;
    }
    // The talk document of one calm table "a" of priority 10 and its speaker 5 ahead.
    TalkHuman* OneCalmTable() {
        datakit::TpoWriter writer;
        writer.Add(u"a", Table(10.0f, {{}}));
        WriteTalk(writer);
        return Speaker(Vector{0, 0, 5, 1});
    }
    TalkHuman* Speaker(const Vector& at) {
        SpeakerSpec spec;
        spec.at = at;
        return Speaker(spec);
    }

    static std::string Upper(std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }

    // n fixed steps: the talk, the audio system's frame and 1/60 s of mix.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            m_talk->StepTalk();
            audio::System::GetInstance()->Update(1.0f / 60.0f);
            pal::soundkit::ExecuteServer();
            pal::soundkit::RenderCapture(800);
            pal::soundkit::TakeCapture();
        }
    }

    // The cue names of a talk's groups, group by group.
    static std::vector<std::vector<std::u16string>> Cues(const TalkEntry& talk) {
        std::vector<std::vector<std::u16string>> out;
        for (const TalkEntry::Group& group : talk.groups) {
            out.emplace_back();
            for (const auto& line : group) out.back().push_back(line->cueName);
        }
        return out;
    }

    testsupport::TempDir m_dir;
    std::string m_previousFolder;
    audio::SoundController* m_sound = nullptr;
    xgs::game::System* m_scene = nullptr;
    TalkManager* m_talk = nullptr;
    RecordingNetwork m_net;
    int m_made = 0;
};

}  // namespace talkrig
