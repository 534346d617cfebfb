/*
 * Plays a script of key presses and waits, so that a run can walk through the game's screens
 * without a person. KeyScriptCommand reads the file, has ParseKeyScript turn the whole text into
 * KeySteps and hands them to KeyScriptModule, whose Update works on the front step each frame
 * until it is done or its time runs out. Steps name screens by their index in kScreens and keys by
 * virtual-key code. The module's two counters belong to the front step and start again at 0 for
 * the next. A script that cannot be read or parsed leaves the one already playing untouched.
 */
#include "devtools/console/KeyScript.h"

#include <deque>
#include <sstream>

#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "devtools/console/OpenScreens.h"
#include "devtools/console/BatchRun.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "net/screens/UiOnlineLobby_CreateRoom.h"
#include "net/screens/UiOnlineLobby_Main.h"
#include "net/screens/UiOnlineLobby_RoomList.h"
#include "net/screens/UiOnlineRoom_Main.h"
#include "net/sync/Network.h"
#include "script/mission/MissionMgr.h"
#include "script/mission/MissionScript.h"
#include "ui/screens/UiLoading.h"
#include "ui/screens/UiMissionResult_Main.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiPause.h"
#include "ui/screens/UiSlotSelect_Main.h"
#include "ui/screens/UiTitle.h"

namespace db {

namespace {

// Frames a screen stands before keys go to it (its opening slide), a key is
// held and let go.
constexpr int32_t kSettleFrames = 20;
constexpr int32_t kHoldFrames = 4;
constexpr int32_t kReleaseFrames = 16;
constexpr int32_t kDefaultWaitFrames = 3600;
// A press that should open a screen is pressed again only after the
// screen it went to had time to play its decide and close.
constexpr int32_t kRepeatFrames = 150;


// The test is a plain function pointer, so the lambdas in kScreens must capture nothing.
struct ScreenName {
    const char* name;
    bool (*open)();
};

// A mission runs and its loading screen has gone: the player has it.
bool MissionPlayed() {
    const MissionMgr* missions = MissionMgr::GetInstance();
    const MissionScript* mission = missions ? missions->GetMission() : nullptr;
    return mission && mission->GetState() == MissionScript::kRunning && !NewestOpenScreen<UiLoading_Main>();
}

// A step keeps its screen as an index into this table. FindKeyScreen compares the names exactly,
// so a script has to write them in lower case.
const ScreenName kScreens[] = {
    {"title", [] { return NewestOpenScreen<UiTitle_Text>() != nullptr; }},
    {"slotselect", [] { return NewestOpenScreen<UiSlotSelect_Main>() != nullptr; }},
    {"modeselect", [] { return NewestOpenScreen<UiModeSelect_Main>() != nullptr; }},
    {"onlinemodeselect", [] { return NewestOpenScreen<UiOnlineModeSelect_Main>() != nullptr; }},
    {"lobby", [] { return NewestOpenScreen<netscreens::UiOnlineLobby_Main>() != nullptr; }},
    {"createroom", [] { return NewestOpenScreen<netscreens::UiOnlineLobby_CreateRoom>() != nullptr; }},
    {"room", [] { return NewestOpenScreen<netscreens::UiOnlineRoom_Main>() != nullptr; }},
    {"result", [] { return NewestOpenScreen<UiMissionResult_Main>() != nullptr; }},
    {"mission", &MissionPlayed},
    {"pause", [] { return NewestOpenScreen<UiPause_Base>() != nullptr; }},
};

struct KeyName {
    const char* name;
    // Must not be 0, which ParseKeyScript takes for a key name it did not find.
    uint32_t key;
};

// Virtual-key codes.
constexpr KeyName kKeys[] = {{"return", 0x0D}, {"escape", 0x1B}, {"space", 0x20}, {"left", 0x25},
                             {"up", 0x26},     {"right", 0x27},  {"down", 0x28}};

// Rows without a room do not count, and a closed list counts as 0, so a rooms step simply goes on
// waiting.
int32_t RoomsListed() {
    const auto* list = NewestOpenScreen<netscreens::UiOnlineLobby_RoomList>();
    if (!list) return 0;
    int32_t rooms = 0;
    for (const netscreens::RoomRow& row : list->GetRows()) rooms += row.room ? 1 : 0;
    return rooms;
}

// Counts only members that are present. Without a network or a valid session the answer is 0,
// which no members step accepts, since its count is at least 1.
int32_t RoomMembers() {
    net::Network* network = net::Network::GetInstance();
    const net::Network::RoomSession room = network ? network->GetRoomSession() : net::Network::RoomSession();
    if (!room.IsValid()) return 0;
    net::Users::UserList members;
    room->GetUsers(members);
    int32_t present = 0;
    for (const net::Users::UserPtr& member : members) present += member && member->IsPresent() ? 1 : 0;
    return present;
}

// Each listed room as the lobby shows it: its name and its members.
void TraceRooms() {
    const auto* list = NewestOpenScreen<netscreens::UiOnlineLobby_RoomList>();
    if (!list) return;
    for (const netscreens::RoomRow& row : list->GetRows())
        if (row.room)
            tpk::DebugPrint(u"key_script : room \"%ls\" %ls\n", row.cells[netscreens::kCellRoomName].c_str(),
                            row.cells[netscreens::kCellMembers].c_str());
}


int32_t FindKeyScreen(const std::string& name) {
    for (size_t i = 0; i < std::size(kScreens); ++i)
        if (name == kScreens[i].name) return static_cast<int32_t>(i);
    return -1;
}

bool KeyInRange(long long value, long long low, long long high) { return value >= low && value <= high; }

class KeyScriptModule final : public xgs::debug::System::Module {
public:
    KeyScriptModule() : Module(u"KeyScript") { s_instance = this; }
    ~KeyScriptModule() override {
        // A newer module may have taken the place already, and destroying the older one must not
        // unregister it.
        if (s_instance == this) s_instance = nullptr;
    }
    static KeyScriptModule* Get() { return s_instance; }

    // Replaces whatever was playing. The counters are reset too, or the new first step would
    // inherit the time the old one had used.
    void Play(std::vector<KeyStep> steps) {
        m_steps.assign(steps.begin(), steps.end());
        m_frames = 0;
        m_stood = 0;
    }

    void Update(const xgs::game::UpdateContext&) override {
        // A finished step hands over within the same frame, so the next step's first frame is the
        // one in which the last ended. When RunOut clears the script, Step returns false, so
        // pop_front never meets an empty queue.
        while (!m_steps.empty() && Step(m_steps.front())) {
            m_steps.pop_front();
            m_frames = 0;
            m_stood = 0;
            if (m_steps.empty()) tpk::DebugPrint("key_script : done\n");
        }
    }

private:
    // True once the step is done; a wait that ran out clears the script.
    bool Step(const KeyStep& step) {
        // Counted before the step is looked at, so the first frame is number 1 and "frames 1" is
        // done at once.
        ++m_frames;
        switch (step.kind) {
            case KeyStep::kUntil:
                // Counts frames in a row: one frame with the screen closed starts it again at 0. A
                // wait limit below kSettleFrames therefore runs out even if the screen is open
                // from the start.
                m_stood = kScreens[step.screen].open() ? m_stood + 1 : 0;
                if (m_stood >= kSettleFrames) {
                    tpk::DebugPrint("key_script : %s open\n", kScreens[step.screen].name);
                    return true;
                }
                return RunOut(step);
            case KeyStep::kRooms:
                if (RoomsListed() >= step.count) {
                    tpk::DebugPrint("key_script : %d rooms listed\n", step.count);
                    TraceRooms();
                    return true;
                }
                return RunOut(step);
            case KeyStep::kMembers:
                // The number must match exactly, whereas a rooms step is content with more than it
                // asked for.
                if (RoomMembers() == step.count) {
                    tpk::DebugPrint("key_script : %d members in the room\n", step.count);
                    return true;
                }
                return RunOut(step);
            case KeyStep::kPress: {
                // Each press: held, then let go, before the next one. With a
                // screen to reach, pressed again until it opens, as a person
                // presses again when nothing happened (a screen still
                // loading takes no key), and never once it is there.
                const int32_t press = step.screen >= 0 ? kRepeatFrames : kHoldFrames + kReleaseFrames;
                // The place within the current press. With a count, a press takes 20 frames: down
                // on frames 1, 21 and 41, up on 5, 25 and 45, so a count of 3 is done on frame 60.
                // With a screen to reach, presses start on frames 1, 151, 301 and so on.
                const int32_t at = (m_frames - 1) % press;
                const bool reached = step.screen >= 0 && kScreens[step.screen].open();
                if (at == 0 && !reached) InjectVirtualKey(pal::window::EventType::kKeyDown, step.key);
                // Sent even if the screen opened while the key was down, or the key would stay
                // held. The screen must stand 20 frames and a key is held for 4, so the step
                // cannot succeed with the key still down.
                if (at == kHoldFrames) InjectVirtualKey(pal::window::EventType::kKeyUp, step.key);
                if (step.screen >= 0) {
                    m_stood = reached ? m_stood + 1 : 0;
                    if (m_stood < kSettleFrames) return RunOut(step);
                } else if (m_frames < press * step.count) {
                    return false;
                }
                tpk::DebugPrint("key_script : %s\n", step.text.c_str());
                return true;
            }
            case KeyStep::kFrames:
                return m_frames >= step.count;
        }
        return true;
    }

    // Returns false either way, so a step can return it directly. The trace has to come before the
    // clear, because step refers to an element of m_steps.
    bool RunOut(const KeyStep& step) {
        if (m_frames < step.frames) return false;
        tpk::DebugPrint("key_script : \"%s\" ran out after %d frames, the script ends\n", step.text.c_str(),
                        step.frames);
        m_steps.clear();
        return false;
    }

    static inline KeyScriptModule* s_instance = nullptr;
    std::deque<KeyStep> m_steps;
    int32_t m_frames = 0;
    int32_t m_stood = 0;
};

}  // namespace

bool ParseKeyScript(std::u16string_view text, std::vector<KeyStep>& steps, std::string& error) {
    steps.clear();
    std::istringstream lines(tpk::ut::ch::Utf16ToUtf8(text));
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number in an error matches the line in the
        // file.
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        std::istringstream fields(line);
        std::string word, name;
        if (!(fields >> word)) continue;  // blank or comment
        const std::string where = "line " + std::to_string(number);
        KeyStep step;
        step.text = line;
        long long count = 1, frames = kDefaultWaitFrames;
        if (word == "until") {
            step.kind = KeyStep::kUntil;
            if (!(fields >> name)) {
                error = where + ": a screen expected";
                return false;
            }
            step.screen = FindKeyScreen(name);
            if (step.screen < 0) {
                error = where + ": no screen \"" + name + "\"";
                return false;
            }
            // A failed read can leave 0 in frames, so the default has to be written again.
            if (!(fields >> frames)) frames = kDefaultWaitFrames;
        } else if (word == "rooms") {
            step.kind = KeyStep::kRooms;
            if (!(fields >> count)) {
                error = where + ": a count expected";
                return false;
            }
            if (!(fields >> frames)) frames = kDefaultWaitFrames;
        } else if (word == "members") {
            step.kind = KeyStep::kMembers;
            if (!(fields >> count)) {
                error = where + ": a count expected";
                return false;
            }
            if (!(fields >> frames)) frames = kDefaultWaitFrames;
        } else if (word == "press") {
            step.kind = KeyStep::kPress;
            if (!(fields >> name)) {
                error = where + ": a key expected";
                return false;
            }
            for (const KeyName& key : kKeys)
                if (name == key.name) step.key = key.key;
            if (step.key == 0) {
                error = where + ": no key \"" + name + "\"";
                return false;
            }
            std::string until;
            // With nothing after the key the count stays 1. The eof test refuses a word like "3x",
            // which the extraction alone would read as 3.
            if (fields >> until && until != "until") {
                std::istringstream number(until);
                if (!(number >> count) || !number.eof()) {
                    error = where + ": a count or \"until SCREEN\" expected after the key";
                    return false;
                }
            } else if (until == "until") {
                if (!(fields >> name) || (step.screen = FindKeyScreen(name)) < 0) {
                    error = where + ": \"until SCREEN\" expected after the key";
                    return false;
                }
                if (!(fields >> frames)) frames = kDefaultWaitFrames;
            }
        } else if (word == "frames") {
            step.kind = KeyStep::kFrames;
            if (!(fields >> count)) {
                error = where + ": a count expected";
                return false;
            }
        } else {
            error = where + ": no step \"" + word + "\"";
            return false;
        }
        // Checked while still long long, before the casts below could cut a large number down to
        // one that looks valid. A count or limit of 0 is refused as well.
        if (!KeyInRange(count, 1, kMaxKeyFrames) || !KeyInRange(frames, 1, kMaxKeyFrames)) {
            error = where + ": a value out of range";
            return false;
        }
        if (steps.size() >= kMaxKeySteps) {
            error = where + ": the script is longer than allowed";
            return false;
        }
        step.count = static_cast<int32_t>(count);
        step.frames = static_cast<int32_t>(frames);
        steps.push_back(std::move(step));
    }
    if (steps.empty()) {
        error = "no step";
        return false;
    }
    return true;
}

bool KeyScriptCommand(const xgs::debug::CommandArgs& args) {
    if (args.Empty() || !args[0].text) return false;
    const std::u16string path = std::u16string(kBatchFolder) + args[0].text;
    tpk::ut::Buffer<uint8_t> bytes;
    if (!devtools::ReadBatchBytes(path, bytes)) {
        tpk::DebugPrint(u"key_script : %ls cannot be read\n", path.c_str());
        return false;
    }
    std::vector<KeyStep> steps;
    std::string error;
    if (!ParseKeyScript(devtools::DecodeBatch(bytes), steps, error)) {
        tpk::DebugPrint(u"key_script : %ls refused (%ls)\n", path.c_str(), tpk::ut::ch::Utf8ToUtf16(error).c_str());
        return false;
    }
    KeyScriptModule* module = KeyScriptModule::Get();
    if (!module) {
        tpk::DebugPrint("key_script : no key script module\n");
        return false;
    }
    // Printed before the move, after which the size of steps can no longer be relied on.
    tpk::DebugPrint(u"key_script : %ls, %d steps\n", path.c_str(), static_cast<int32_t>(steps.size()));
    module->Play(std::move(steps));
    return true;
}

// The constructor registers the module, so KeyScriptCommand finds it for as long as a holder of
// the returned pointer keeps it alive.
tpk::ut::SmartPtr<xgs::debug::System::Module> MakeKeyScriptModule() {
    return tpk::ut::SmartPtr<xgs::debug::System::Module>(new KeyScriptModule);
}

}  // namespace db
