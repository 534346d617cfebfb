#pragma once
// The spoken chatter of the battlefield: lines characters say when something
// happens to them, the replies of those around them, a squad's
// acknowledgements, the conversations mission scripts stage and the one
// radio voice of a mission. Lines come from each speaker's talk document
// (GameObjectBase::GetTalkDocument): a table per occasion, its line records
// drawn by weight, category bits and campaign progress, voiced from the
// sound controller's voice bank with the speaker's voice letter. Two
// channels hold at most two talks; a talk of higher priority displaces the
// lower one. While the radio plays or a talk above priority 500 runs, music
// and effects are ducked (SoundController::duckingFactor). A talk icon
// floats over every speaker whose voice plays. Online, the chosen table is
// announced to the peers (game event 10); each peer draws the line itself.
//
// One per process (made and deleted at the application's "TalkManager"
// rows, which also step it: Update once a frame, StepTalk at every fixed
// step's end, Reset at scene end, Pause on the pause notice). Main thread
// only, except DrawIcons (render thread, reading the icons the frame's
// Update wrote; the main thread waits for the render thread before the
// next Update). The manager owns its talks and their lines; speakers are
// held weakly. Delays and counts in fixed steps of 1/60 s, distances in
// world units, volumes linear.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "audio_media/sound/SoundBank.h"
#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"

namespace effects {
class EmitterTexture;
}
class GameObjectBase;
namespace tpk {
class SerialStream;
struct TpoValue;
}  // namespace tpk
namespace xgl::gs {
class Context;
}
namespace xgl::ren {
struct ParticleRecord;
}
namespace xgs::game {
class SceneObject;
}

// One line of a talk: waits `delay` steps, then plays its voice (at the
// speaker, or in 2D as a radio line) until the voice ends. Destroying a line
// fades its voice out over 4/60 s.
struct TalkLine {
    TalkLine() = default;
    ~TalkLine();
    TalkLine(const TalkLine&) = delete;
    TalkLine& operator=(const TalkLine&) = delete;

    int32_t delay = 1;  // > 0 while waiting, <= 0 once started
    audio::SoundPlaybackRef sound;
    std::u16string cueName;
    std::u16string appealName;
    tpk::ut::WeakPtr<xgs::game::SceneObject> speaker;
    const xgs::game::SceneObject* speakerId = nullptr;  // identity only, never followed
    int32_t stepsPlayed = 0;
    int32_t is2D = 0;
};

// One talk: groups of lines that play one after the other; the lines of a
// group count down and play side by side.
class TalkEntry {
public:
    using Group = std::vector<std::unique_ptr<TalkLine>>;

    float priority = 0.0f;
    std::list<Group> groups;

    bool HasSpeaker(const xgs::game::SceneObject* speaker) const;
    // Takes the speaker's lines out of every group and erases the first
    // group that this leaves empty.
    void RemoveSpeaker(const xgs::game::SceneObject* speaker);
    // Takes out the lines whose speaker is gone or dead.
    void PruneDeadSpeakers();
    size_t LineCount() const;
};
using TalkEntryHandle = tpk::ut::SmartPtr<TalkEntry>;

// The scripted-conversation builder that a mission script owns and fills
// through its talk natives, then hands to TalkManager::PlayScriptTalk. Delays
// in steps (the script passes seconds times 60), drawn from the builder's
// own generator as min + ((max - min) x (g >> 32) >> 32), min when equal.
// Main thread; holds its candidates strongly until the next gather.
class TalkScript {
public:
    struct LineDescription {
        int32_t delay = 1;
        tpk::ut::WeakPtr<xgs::game::SceneObject> speaker;
        std::u16string cueName;
        std::u16string appealName;
    };
    using Group = std::vector<LineDescription>;
    struct Candidate {
        float key = 0.0f;
        tpk::ut::SmartPtr<xgs::game::SceneObject> speaker;
    };

    // Candidates: every object of talk category 0 or 1 within 100 of the
    // point, except a Daze Vaver, nearest first with a random spread of up
    // to 30 (the generator is reseeded from the global state).
    void GatherSpeakers(const tpk::mt::Vector& point);
    void AddLine(GameObjectBase* human, int32_t minDelay, int32_t maxDelay, const char16_t* pattern,
                 const char16_t* appeal);
    // False when n is not below the number of candidates.
    bool AddSpeakerLine(int32_t n, int32_t minDelay, int32_t maxDelay, const char16_t* pattern,
                        const char16_t* appeal);
    // A group in which the first count candidates (count drawn in
    // [minCount, maxCount)) each speak a line with its own delay.
    void AddChorus(int32_t minCount, int32_t maxCount, int32_t minDelay, int32_t maxDelay, const char16_t* pattern,
                   const char16_t* appeal);
    // The same over the leader's followers in their list order.
    bool AddFollowerLine(GameObjectBase* leader, int32_t n, int32_t minDelay, int32_t maxDelay,
                         const char16_t* pattern, const char16_t* appeal);
    void AddFollowerChorus(GameObjectBase* leader, int32_t minCount, int32_t maxCount, int32_t minDelay,
                           int32_t maxDelay, const char16_t* pattern, const char16_t* appeal);
    static std::vector<GameObjectBase*> ListFollowers(GameObjectBase* leader);

    const std::vector<Candidate>& Candidates() const { return m_candidates; }

    std::vector<Group> groups;
    uint64_t generator = 1977;

private:
    int32_t Draw(int32_t lo, int32_t hi);
    LineDescription Describe(GameObjectBase* speaker, int32_t minDelay, int32_t maxDelay, const char16_t* pattern,
                             const char16_t* appeal);
    void Chorus(const std::vector<GameObjectBase*>& speakers, int32_t minCount, int32_t maxCount, int32_t minDelay,
                int32_t maxDelay, const char16_t* pattern, const char16_t* appeal);

    std::vector<Candidate> m_candidates;
};

class TalkManager : public tpk::ut::Singleton<TalkManager> {
public:
    static constexpr const char* kJournalName = "TalkManager";
    static constexpr int32_t kChannelCount = 2;
    static constexpr int32_t kMaxIcons = 32;
    static constexpr int32_t kIconCells = 4;       // the icon texture is a 2 x 2 grid
    static constexpr int32_t kIconCellSteps = 8;   // steps per icon cell
    static constexpr float kTalkRangeSquared = 10000.0f;  // 100 from a camera
    static constexpr float kDuckPriority = 500.0f;
    static constexpr float kLoudPriority = 100.0f;  // talks at least this loud are not ducked
    static constexpr float kDuckedVolume = 0.3f;
    static constexpr float kDuckDown = 0.05f;
    static constexpr float kDuckUp = 0.02f;
    static constexpr float kSquadPriority = 100.0f;
    static constexpr float kVoiceRange = 400.0f;
    static constexpr float kVoiceCullFactor = 4.0f;
    static constexpr int32_t kFadeFrames = 4;
    static constexpr int32_t kMaxVoices = 8;  // voice letters "A" to "H"
    // Replies of replies stop here: a table that names one already in its
    // chain would otherwise recurse for ever.
    static constexpr int32_t kMaxReplyDepth = 8;
    static constexpr int32_t kEventKind = 10;
    static constexpr const char16_t* kIconTexture = u"会話.dds";

    // What PickLine chose: the line record and the table's radio flag.
    struct Pick {
        const tpk::TpoValue* line = nullptr;
        bool radio = false;
    };

    TalkManager();
    ~TalkManager() override;
    TalkManager(const TalkManager&) = delete;
    TalkManager& operator=(const TalkManager&) = delete;

    // The common entry (soldiers, civilians, weapons, the mission script,
    // the console): the installed talk or null.
    TalkEntryHandle RandomTalk(GameObjectBase* human, const char16_t* tableName);
    // A squad's acknowledgements: the soldier's followers (and theirs) reply
    // from the table, at most maxRepliers of them, lines drawn with the
    // generator set to the 16-bit seed.
    void SquadTalk(GameObjectBase* soldier, const char16_t* tableName, int32_t maxRepliers, float baseDelay,
                   uint16_t seed);
    // The script's groups as a talk of the largest priority; the script's
    // generator goes back to 1977.
    void PlayScriptTalk(TalkScript& script);
    // Stops the radio voice at once and plays the cue in 2D in its place.
    void PlayRadioVoice(const char16_t* cueName);
    bool IsRadioPlaying() const;

    void StepTalk();
    void Update();
    // Render thread, from the player camera's world overlay.
    void DrawIcons(xgl::gs::Context& context);
    void Pause(bool paused);
    void Reset();
    // Game event 10: {object key, table index}. A key no object has is
    // ignored; a table index the object's document lacks is refused with a
    // trace line.
    void ReceiveTalkEvent(tpk::SerialStream& stream);

    // Console: "%d:%ls\n" per table of the first human with the set id;
    // the n-th table of that human, or a named one, said by the nearest
    // human of the set id within 100 of the point after a reset.
    void ListTables(int32_t talkSetId);
    void TestTalk(const tpk::mt::Vector& point, int32_t talkSetId, int32_t n);
    void TalkNear(const tpk::mt::Vector& point, int32_t talkSetId, const char16_t* tableName);
    // The first human with the set id and a talk document; null when none.
    static GameObjectBase* FindTalkSet(int32_t talkSetId);
    void SetAllCategoryMasks(int32_t value);

    // ---- The algorithms' steps (the entries above use them) ----
    TalkEntryHandle StartTalk(GameObjectBase* human, int32_t tableIndex);
    // The lowest-priority channel the priority beats; -1 when none does or
    // when the speaker already talks in a channel it does not beat.
    int32_t ChooseChannel(float priority, const GameObjectBase* speaker) const;
    bool CanJoin(const TalkEntry* entry, GameObjectBase* speaker);
    Pick PickLine(GameObjectBase* human, const char16_t* tableName, uint64_t seed);
    // The pattern with every "%s" replaced by the speaker's voice letter;
    // the pattern is never used as a format.
    static std::u16string MakeCueName(const char16_t* pattern, const GameObjectBase& speaker);
    // "A" to "H" by the voice index (clamped to the eight letters).
    static char16_t VoiceLetter(const GameObjectBase& speaker);
    // The smallest squared distance from the point to a camera of the
    // scene's four views; the largest float when none holds one.
    static float NearestCameraDistanceSquared(const tpk::mt::Vector& point);

    const TalkEntryHandle& Channel(int32_t index) const { return m_channels[index == 1 ? 1 : 0]; }
    int32_t GetIconCount() const { return m_iconCount; }
    // The billboard records of the icons (DrawUtility's particle records).
    const xgl::ren::ParticleRecord* GetIcons() const;
    const audio::SoundPlaybackRef& RadioVoice() const { return m_radio; }
    bool HasIconTexture() const;

    bool enabled = true;
    uint8_t categoryMasks[3] = {1, 1, 1};
    float progress = 0.0f;
    float duckVolume = 1.0f;
    uint64_t generator = 1977;

private:
    struct Icons;

    void SendTalkEvent(GameObjectBase* human, int32_t tableIndex);
    void BuildTalk(TalkEntry& entry, const std::vector<GameObjectBase*>& participants, const char16_t* tableName,
                   GameObjectBase* context, float baseDelay, int32_t depth);
    std::vector<GameObjectBase*> SelectResponders(const TalkEntry& entry, int32_t mode, GameObjectBase* context,
                                                  const std::vector<GameObjectBase*>& participants);
    void Shuffle(std::vector<GameObjectBase*>& list);
    void Install(int32_t channel, const TalkEntryHandle& entry);
    void StepChannel(int32_t channel, bool ducking);
    void StartVoice(TalkLine& line);

    TalkEntryHandle m_channels[kChannelCount];
    audio::SoundPlaybackRef m_radio;
    std::unique_ptr<effects::EmitterTexture> m_icon;
    int32_t m_iconCount = 0;
    std::unique_ptr<Icons> m_icons;
};
