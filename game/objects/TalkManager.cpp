/*
 * Turns tables of a speaker's talk document, or a prepared script, into talks and plays them on a
 * fixed set of channels. A talk is a queue of groups: the lines of the front group count down and
 * sound side by side, and the next group starts once that one is empty. RandomTalk tells the
 * peers, then StartTalk chooses a channel, BuildTalk fills the entry with lines and replies, and
 * Install replaces what the channel held. StepTalk moves the channels on, while Update gathers
 * icons for the sounding lines and DrawIcons draws them. A line ends its own voice when destroyed,
 * so removing lines is what silences them.
 */
#include "game/objects/TalkManager.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <utility>

#include "audio_media/sound/SoundController.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterParts.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/SoldierBase.h"
#include "graphics/deferred/DrawUtility.h"

namespace {

using tpk::mt::Vector;

// A follower chain is short; the bound only guards a broken one.
constexpr int32_t kMaxFollowerDepth = 16;

float TalkDistanceSquared(const Vector& a, const Vector& b) { return tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(a, b)); }

// Null passes through, so the readers below can ask for a field of a missing table or line and
// still get their fallback.
const tpk::TpoValue* At(const tpk::TpoValue* array, int32_t i) { return array ? array->GetElement(i) : nullptr; }

// Numbers of a talk document read whichever of int and float they were
// written as; a missing element gives the fallback.
float FloatAt(const tpk::TpoValue* array, int32_t i, float fallback) {
    const tpk::TpoValue* v = At(array, i);
    if (!v) return fallback;
    if (v->Is(tpk::TpoValueType::Int)) return static_cast<float>(v->GetInt());
    return v->GetFloat(fallback);
}

int32_t IntAt(const tpk::TpoValue* array, int32_t i, int32_t fallback) {
    const tpk::TpoValue* v = At(array, i);
    if (!v) return fallback;
    if (v->Is(tpk::TpoValueType::Float)) {
        const float f = v->GetFloat();
        // Converting a float outside the integer's range is undefined, hence the bound just below
        // 2147483647. Within it the fraction is cut off: 3.7 reads as 3.
        return std::isfinite(f) && std::fabs(f) < 2.0e9f ? static_cast<int32_t>(f) : fallback;
    }
    return v->GetInt(fallback);
}

const char16_t* StringAt(const tpk::TpoValue* array, int32_t i) {
    const tpk::TpoValue* v = At(array, i);
    return v && v->Is(tpk::TpoValueType::String) ? v->GetString() : nullptr;
}

// Null counts as dead, so callers can pass the object of a failed lock directly.
bool IsAlive(const GameObjectBase* object) { return object && object->durability > 0.0f; }

tpk::ut::WeakPtr<xgs::game::SceneObject> WeakOf(GameObjectBase* object) {
    return tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
}

// Depth first: each follower, then its own followers.
void CollectFollowers(GameObjectBase* leader, std::vector<GameObjectBase*>& out, int32_t depth) {
    if (depth >= kMaxFollowerDepth) return;
    for (GameObjectBase* follower : leader->GetFollowers()) {
        // A follower already listed is neither added nor descended into again, so a ring of
        // followers ends here.
        if (std::find(out.begin(), out.end(), follower) != out.end()) continue;
        out.push_back(follower);
        CollectFollowers(follower, out, depth + 1);
    }
}

// Walks every registered object.
template <typename F>
void ForEachObject(F&& visit) {
    struct Visitor final : TeamManager::EnumCallback {
        explicit Visitor(F& f) : f(f) {}
        void Invoke(GameObjectBase* object) override { f(object); }
        F& f;
    } visitor(visit);
    // Without a team manager nothing is visited, and callers see it as an empty world.
    if (TeamManager* teams = TeamManager::GetInstance()) teams->EnumerateAll(visitor);
}

bool IsHuman(const GameObjectBase* object) { return dynamic_cast<const HumanBase*>(object) != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Lines and talks

TalkLine::~TalkLine() {
    // Erasing a line, clearing a group or replacing a talk all end here, so the voice fades out
    // without the caller stopping it.
    if (sound) sound->Stop(TalkManager::kFadeFrames);
}

// Compares the stored address as an identity only; the line's speaker may already be gone, so
// speakerId is not to be followed.
bool TalkEntry::HasSpeaker(const xgs::game::SceneObject* speaker) const {
    if (!speaker) return false;
    for (const Group& group : groups)
        for (const auto& line : group)
            if (line->speakerId == speaker) return true;
    return false;
}

// Takes the speaker's lines out of every group but erases just the first group this empties. With
// groups {A}, {A, B}, {A}, removing A leaves {B} and an empty group, which StepChannel drops when
// it reaches the front.
void TalkEntry::RemoveSpeaker(const xgs::game::SceneObject* speaker) {
    bool erased = false;
    for (auto it = groups.begin(); it != groups.end();) {
        const size_t before = it->size();
        std::erase_if(*it, [&](const std::unique_ptr<TalkLine>& line) { return line->speakerId == speaker; });
        if (!erased && before != 0 && it->empty()) {
            erased = true;
            it = groups.erase(it);
        } else {
            ++it;
        }
    }
}

// A speaker that can no longer be locked counts as dead. Emptied groups stay in the queue, so the
// caller still has to pop the front one.
void TalkEntry::PruneDeadSpeakers() {
    for (Group& group : groups) {
        std::erase_if(group, [](const std::unique_ptr<TalkLine>& line) {
            const LockedGameObject speaker = LockGameObject(line->speaker);
            return !IsAlive(speaker.object);
        });
    }
}

size_t TalkEntry::LineCount() const {
    size_t n = 0;
    for (const Group& group : groups) n += group.size();
    return n;
}

// ---------------------------------------------------------------------------
// The scripted conversation builder

int32_t TalkScript::Draw(int32_t lo, int32_t hi) { return tpk::mt::RandomInt(generator, lo, hi); }

// The cue name is settled now from the speaker's voice letter, while the speaker is held weakly
// and is looked up again in PlayScriptTalk. A null appeal becomes the empty name, which sends no
// appeal.
TalkScript::LineDescription TalkScript::Describe(GameObjectBase* speaker, int32_t minDelay, int32_t maxDelay,
                                                 const char16_t* pattern, const char16_t* appeal) {
    LineDescription line;
    line.delay = Draw(minDelay, maxDelay);
    line.speaker = WeakOf(speaker);
    line.cueName = TalkManager::MakeCueName(pattern, *speaker);
    line.appealName = appeal ? appeal : u"";
    return line;
}

// Rebuilds the candidate list and reseeds this script's generator, so call it before
// AddSpeakerLine or AddChorus. Delays and counts drawn afterwards follow from the new seed.
void TalkScript::GatherSpeakers(const Vector& point) {
    const uint64_t global = tpk::mt::RandomStep(xgs::GlobalRandomSeed()) >> 32;
    // Scales the upper 32 bits of the global draw to 0..0xFFFFFE: 0x80000000, for instance, gives
    // 0x7FFFFF.
    generator = (global * 0xFFFFFFull) >> 32;
    m_candidates.clear();
    ForEachObject([&](GameObjectBase* object) {
        if (object->talkCategory != 0 && object->talkCategory != 1) return;
        const float d2 = TalkDistanceSquared(object->GetPosition(), point);
        // Written as a negated test so that a distance that is not a number is refused too; a
        // speaker exactly at the range is out.
        if (!(d2 < TalkManager::kTalkRangeSquared)) return;
        if (const auto* soldier = dynamic_cast<const SoldierBase*>(object);
            soldier && soldier->GetSoldierClass() == kSoldierPaleWing)
            return;
        Candidate candidate;
        // Orders speakers roughly by nearness. One at distance 10 with a draw of 0.9 gets key 37,
        // one at 25 with a draw of 0.2 gets 31 and comes first.
        candidate.key = std::sqrt(d2) + tpk::mt::RandomFloat(generator) * 30.0f;
        candidate.speaker = object->LockSelf();
        if (candidate.speaker) m_candidates.push_back(std::move(candidate));
    });
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
}

void TalkScript::AddLine(GameObjectBase* human, int32_t minDelay, int32_t maxDelay, const char16_t* pattern,
                         const char16_t* appeal) {
    if (!human) return;
    // Each call makes a group of its own, so lines added this way follow one another, and a delay
    // counts from the end of the line before.
    groups.push_back({Describe(human, minDelay, maxDelay, pattern, appeal)});
}

bool TalkScript::AddSpeakerLine(int32_t n, int32_t minDelay, int32_t maxDelay, const char16_t* pattern,
                                const char16_t* appeal) {
    // The number is zero-based in the key order of GatherSpeakers. When it is out of range the
    // script and its generator stay as they were.
    if (n < 0 || static_cast<size_t>(n) >= m_candidates.size()) return false;
    auto* speaker = dynamic_cast<GameObjectBase*>(m_candidates[static_cast<size_t>(n)].speaker.Get());
    if (!speaker) return false;
    AddLine(speaker, minDelay, maxDelay, pattern, appeal);
    return true;
}

// Puts the lines into one group, so they overlap, each after its own delay. A count of 3 with two
// speakers gives two lines. With no speakers but a positive count an empty group is queued, which
// takes one step to pass.
void TalkScript::Chorus(const std::vector<GameObjectBase*>& speakers, int32_t minCount, int32_t maxCount,
                        int32_t minDelay, int32_t maxDelay, const char16_t* pattern, const char16_t* appeal) {
    const int32_t count = Draw(minCount, maxCount);
    if (count <= 0) return;
    Group group;
    for (size_t i = 0; i < speakers.size() && i < static_cast<size_t>(count); ++i)
        group.push_back(Describe(speakers[i], minDelay, maxDelay, pattern, appeal));
    groups.push_back(std::move(group));
}

void TalkScript::AddChorus(int32_t minCount, int32_t maxCount, int32_t minDelay, int32_t maxDelay,
                           const char16_t* pattern, const char16_t* appeal) {
    std::vector<GameObjectBase*> speakers;
    // Keeps the key order, so a chorus takes the same front candidates that AddSpeakerLine numbers
    // from 0.
    for (const Candidate& candidate : m_candidates)
        if (auto* object = dynamic_cast<GameObjectBase*>(candidate.speaker.Get())) speakers.push_back(object);
    Chorus(speakers, minCount, maxCount, minDelay, maxDelay, pattern, appeal);
}

// Copies the direct followers only; unlike CollectFollowers it does not go down to followers of
// followers.
std::vector<GameObjectBase*> TalkScript::ListFollowers(GameObjectBase* leader) {
    if (!leader) return {};
    return {leader->GetFollowers().begin(), leader->GetFollowers().end()};
}

bool TalkScript::AddFollowerLine(GameObjectBase* leader, int32_t n, int32_t minDelay, int32_t maxDelay,
                                 const char16_t* pattern, const char16_t* appeal) {
    const std::vector<GameObjectBase*> followers = ListFollowers(leader);
    if (n < 0 || static_cast<size_t>(n) >= followers.size()) return false;
    AddLine(followers[static_cast<size_t>(n)], minDelay, maxDelay, pattern, appeal);
    return true;
}

void TalkScript::AddFollowerChorus(GameObjectBase* leader, int32_t minCount, int32_t maxCount, int32_t minDelay,
                                   int32_t maxDelay, const char16_t* pattern, const char16_t* appeal) {
    Chorus(ListFollowers(leader), minCount, maxCount, minDelay, maxDelay, pattern, appeal);
}

// ---------------------------------------------------------------------------
// The manager

struct TalkManager::Icons {
    // Only the first m_iconCount records belong to the latest Update; those behind them are left
    // over from earlier ones.
    xgl::ren::ParticleRecord records[kMaxIcons] = {};
};

TalkManager::TalkManager() : m_icon(std::make_unique<effects::EmitterTexture>()), m_icons(std::make_unique<Icons>()) {
    // Every channel holds an entry from here on, idle or not. The rest of the class dereferences
    // the channels without a null test, so Reset empties entries in place rather than dropping
    // them.
    for (TalkEntryHandle& channel : m_channels) channel = tpk::ut::MakeShared<TalkEntry>();
    xgl::gs::TextureFile texture;
    // The texture is fetched only here. Without the effects utility it is set up empty, and
    // DrawIcons relies on HasIconTexture to leave the drawing out.
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) texture = effects->GetTexture(kIconTexture);
    m_icon->Setup(texture, nullptr);
}

TalkManager::~TalkManager() {
    Reset();
    m_icon->Release();
}

bool TalkManager::HasIconTexture() const { return static_cast<bool>(m_icon->Texture().Handle()); }

const xgl::ren::ParticleRecord* TalkManager::GetIcons() const { return m_icons->records; }

char16_t TalkManager::VoiceLetter(const GameObjectBase& speaker) {
    // Index 0 gives A and 2 gives C. An index outside the voices is clamped to the nearest one, so
    // a negative index also speaks as A.
    return static_cast<char16_t>(u'A' + std::clamp(speaker.voiceIndex, 0, kMaxVoices - 1));
}

std::u16string TalkManager::MakeCueName(const char16_t* pattern, const GameObjectBase& speaker) {
    std::u16string out;
    if (!pattern) return out;
    const char16_t letter = VoiceLetter(speaker);
    for (const char16_t* p = pattern; *p; ++p) {
        // Only the pair %s is replaced; any other percent sign is copied as it stands. Pattern
        // "Hello%s01" with voice index 1 gives "HelloB01". At the last character p[1] is the
        // terminator, so looking ahead stays inside the string.
        if (p[0] == u'%' && p[1] == u's') {
            out.push_back(letter);
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

// Takes the smallest distance over the active cameras of all views. Without a scene or a camera
// the result is FLT_MAX, which fails the callers' range test, so no talk starts.
float TalkManager::NearestCameraDistanceSquared(const Vector& point) {
    float best = FLT_MAX;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return best;
    for (uint32_t k = 0; k < xgs::game::SceneCamera::kViewCount; ++k) {
        const auto camera = scene->GetView(k).LockActive();
        if (camera) best = std::min(best, TalkDistanceSquared(camera->GetWorld().GetRow(3), point));
    }
    return best;
}

TalkEntryHandle TalkManager::RandomTalk(GameObjectBase* human, const char16_t* tableName) {
    // A remote copy does not start talks by itself; its talks arrive through ReceiveTalkEvent.
    if (!human || human->team == kNoTeam || human->IsRemoteCopy()) return {};
    const tpk::TpoDocument& document = human->GetTalkDocument();
    if (!document.IsAttached()) return {};
    const int32_t index = tableName ? document.FindIndex(tableName) : -1;
    if (index < 0) {
        tpk::DebugPrint(u"TalkManager::RandomTalk(テーブルが見つからない : %ls)\n", tableName ? tableName : u"");
        return {};
    }
    // Sent before the range test, because a peer's camera may be near the speaker when none of
    // this machine's is. Peers are told even if the talk then finds no channel here.
    if (GetGameNetwork().HasGameSession()) SendTalkEvent(human, index);
    if (NearestCameraDistanceSquared(human->GetPosition()) > kTalkRangeSquared) return {};
    return StartTalk(human, index);
}

// Writes the human's key and then the table index, the order ReceiveTalkEvent reads them in. The
// chosen lines are not sent, so each peer makes its own draws. The index is captured by value
// because the writer may run after this call has returned.
void TalkManager::SendTalkEvent(GameObjectBase* human, int32_t tableIndex) {
    if (!human) return;
    // A guest's human may talk before the host's key of it came: the line
    // then waits for the key, written with it when it goes.
    GetGameNetwork().SendGameEventNaming(kEventKind, *human, [tableIndex](tpk::SerialStream& stream, int32_t key) {
        if (!stream.WriteInt(key) || !stream.WriteInt(tableIndex))
            tpk::DebugPrint("TalkManager::SendTalkEvent( event not written )\n");
    });
}

void TalkManager::ReceiveTalkEvent(tpk::SerialStream& stream) {
    const int64_t key = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("TalkManager::ReceiveTalkEvent( broken event )\n");
        return;
    }
    // The range is tested before narrowing: 4294967297 would otherwise become key 1 and could name
    // another object.
    GameObjectBase* human = key >= INT32_MIN && key <= INT32_MAX
                                ? GetGameNetwork().FindObjectByKey(static_cast<int32_t>(key))
                                : nullptr;
    if (!human) return;
    const int64_t index = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("TalkManager::ReceiveTalkEvent( broken event )\n");
        return;
    }
    const tpk::TpoDocument& document = human->GetTalkDocument();
    // The index comes from a peer: it must name a table of this copy's document.
    if (index < 0 || index >= document.GetValueCount() || !document.FindName(static_cast<int32_t>(index))) {
        tpk::DebugPrint("TalkManager::ReceiveTalkEvent( no table %lld in the talk document )\n",
                        static_cast<long long>(index));
        return;
    }
    // Goes straight to StartTalk instead of RandomTalk, so a received event is not sent on again.
    if (NearestCameraDistanceSquared(human->GetPosition()) > kTalkRangeSquared) return;
    StartTalk(human, static_cast<int32_t>(index));
}

TalkEntryHandle TalkManager::StartTalk(GameObjectBase* human, int32_t tableIndex) {
    if (!human) return {};
    const tpk::TpoDocument& document = human->GetTalkDocument();
    const tpk::TpoValue* table = document.GetValue(tableIndex);
    const char16_t* name = document.FindName(tableIndex);
    if (!table || !name) return {};
    const float priority = FloatAt(table, 1, 0.0f);
    // Chosen before anything is built, so a refused talk uses up no random draws and takes no
    // speakers from another talk.
    const int32_t channel = ChooseChannel(priority, human);
    if (channel < 0) return {};
    TalkEntryHandle entry = tpk::ut::MakeShared<TalkEntry>();
    entry->priority = priority;
    BuildTalk(*entry, {human}, name, human, 0.0f, 0);
    // With no lines built, the channel keeps the talk it has.
    if (entry->groups.empty()) return {};
    Install(channel, entry);
    return entry;
}

// Finds the channel of lowest priority among those strictly below the new talk, by lowering the
// bar with each choice. Priority 5 against channels at 3 and 1 takes the first, lowers the bar to
// 3, then takes the second. An equal priority does not displace a talk, so priority 0 finds no
// place even on an idle channel.
int32_t TalkManager::ChooseChannel(float priority, const GameObjectBase* speaker) const {
    int32_t choice = -1;
    for (int32_t c = 0; c < kChannelCount; ++c) {
        const TalkEntry& talk = *m_channels[c];
        if (priority > talk.priority) {
            choice = c;
            priority = talk.priority;
        } else if (IsAlive(speaker) && talk.HasSpeaker(speaker)) {
            return -1;
        }
    }
    return choice;
}

// Looks at the first channel other than the entry's own that has groups. A talk of strictly higher
// priority takes the speaker's lines out of that one; otherwise a speaker busy there is refused.
// The call can therefore change the other talk, and is not a plain query.
bool TalkManager::CanJoin(const TalkEntry* entry, GameObjectBase* speaker) {
    TalkEntry* other = nullptr;
    for (TalkEntryHandle& channel : m_channels) {
        if (channel.Get() != entry && !channel->groups.empty()) {
            other = channel.Get();
            break;
        }
    }
    if (!other) return true;
    if (entry && entry->priority > other->priority) {
        other->RemoveSpeaker(speaker);
        return true;
    }
    return !other->HasSpeaker(speaker);
}

// Draws one line by weight from the table. In a table, element 2 selects the kind of draw, 3 the
// radio flag and 4 the lines. In a line, 2 is the weight, 3 the category bits, and 11 and 12 the
// progress limits. BuildTalk reads the other elements.
TalkManager::Pick TalkManager::PickLine(GameObjectBase* human, const char16_t* tableName, uint64_t seed) {
    const tpk::TpoDocument& document = human->GetTalkDocument();
    const tpk::TpoValue* table = document.IsAttached() ? document.FindValue(tableName) : nullptr;
    if (!table) return {};
    const tpk::TpoValue* lines = At(table, 4);
    const int32_t category = human->talkCategory;
    // A category outside 0..2 gets an empty mask and is left with only the lines that carry no
    // category bits.
    const uint8_t mask = category >= 0 && category < 3 ? categoryMasks[category] : 0;
    std::vector<std::pair<const tpk::TpoValue*, float>> candidates;
    float total = 0.0f;
    for (int32_t i = 0; lines && i < lines->GetArrayCount(); ++i) {
        const tpk::TpoValue* line = lines->GetElement(i);
        const int32_t bits = IntAt(line, 3, -1);
        // Missing or negative bits admit everyone. With mask 5 a line with bits 4 passes and one
        // with bits 2 does not; bits 0 match no mask.
        if (bits >= 0 && (bits & 0xFF & mask) == 0) continue;
        // A missing limit leaves that end open; both limits are inclusive.
        if (!(FloatAt(line, 11, -FLT_MAX) <= progress && progress <= FloatAt(line, 12, FLT_MAX))) continue;
        const float weight = FloatAt(line, 2, 0.0f);
        candidates.emplace_back(line, weight);
        total += weight;
    }
    // With 1 in element 2 each participant gets a fresh draw from the shared generator. Otherwise
    // the draw depends only on the seed, so participants with the same candidate lines say the
    // same one, and the generator does not move.
    const uint64_t d = IntAt(table, 2, 0) == 1 ? tpk::mt::RandomStep(generator) >> 32
                                                : (seed * tpk::mt::kRandomMultiplier + tpk::mt::kRandomIncrement) >> 32;
    float r = static_cast<float>((d * tpk::mt::kRandomUnitSteps) >> 32) * tpk::mt::kRandomUnitStep * total;
    for (const auto& [line, weight] : candidates) {
        // Walks the weights until the draw is used up. Weights 1 and 3 with a draw of 2.5 leave
        // 1.5 after the first line and -1.5 after the second, which is taken.
        r -= weight;
        if (r <= 0.0f) return {line, FloatAt(table, 3, 0.0f) != 0.0f};
    }
    return {};
}

// Adds one group for the participants and then calls itself for the reply table that the first
// chosen line names. The context stays the same through the whole chain and supplies the team and
// centre for finding responders.
void TalkManager::BuildTalk(TalkEntry& entry, const std::vector<GameObjectBase*>& participants,
                            const char16_t* tableName, GameObjectBase* context, float baseDelay, int32_t depth) {
    uint64_t& global = xgs::GlobalRandomSeed();
    // One 16-bit seed serves all participants of this group, which is what lets PickLine give them
    // a common line.
    const uint64_t seed = tpk::mt::RandomStep(global) >> 48;
    TalkEntry::Group group;
    const tpk::TpoValue* first = nullptr;
    for (GameObjectBase* participant : participants) {
        const Pick pick = PickLine(participant, tableName, seed);
        const char16_t* pattern = StringAt(pick.line, 0);
        // An empty pick carries a null line, which reads as a missing pattern; that participant
        // simply stays silent.
        if (!pattern || !*pattern) continue;
        auto line = std::make_unique<TalkLine>();
        line->cueName = MakeCueName(pattern, *participant);
        const char16_t* appeal = StringAt(pick.line, 1);
        line->appealName = appeal ? appeal : u"";
        const float lo = FloatAt(pick.line, 4, 0.0f), hi = FloatAt(pick.line, 5, 0.0f);
        const float u = tpk::mt::RandomFloat(global);
        // The line's limits are multiplied by 60, while baseDelay is already in steps. Limits 0.5
        // and 1.5 with a draw of 0.5 and a base of 10 give 30 + 30 + 10 = 70 steps.
        const float steps = u * (hi - lo) * 60.0f + lo * 60.0f + baseDelay;
        // Delays from data: anything not a sane count of steps starts at once.
        line->delay = std::isfinite(steps) && steps < 1.0e9f ? std::max(static_cast<int32_t>(steps), 1) : 1;
        line->is2D = pick.radio ? 1 : 0;
        line->speaker = WeakOf(participant);
        line->speakerId = participant;
        group.push_back(std::move(line));
        // Only the first participant that got a line decides the reply; the reply fields of the
        // others' lines are not read.
        if (!first) first = pick.line;
    }
    if (!group.empty()) entry.groups.push_back(std::move(group));
    const char16_t* reply = StringAt(first, 6);
    if (!reply) return;
    // The cap keeps hi + 1 below from overflowing when the data holds the largest integer.
    const int32_t lo = IntAt(first, 9, 0), hi = std::min(IntAt(first, 10, 0), INT32_MAX - 1);
    const int32_t count = tpk::mt::RandomIntOf(tpk::mt::RandomStep(generator), lo, hi + 1);
    if (count <= 0) return;
    // Reply tables may name each other in a circle, so the depth limit is what ends the recursion.
    if (depth + 1 >= kMaxReplyDepth) {
        tpk::DebugPrint(u"TalkManager::BuildTalk( reply chain deeper than %d : %ls )\n", kMaxReplyDepth, reply);
        return;
    }
    // Only this group's participants are passed on, so a speaker of an earlier group may answer
    // again and two can talk back and forth.
    std::vector<GameObjectBase*> responders = SelectResponders(entry, IntAt(first, 7, 0), context, participants);
    if (responders.empty()) return;
    // Shuffled before the cut, so that the responders kept are a random choice and not the first
    // ones enumerated.
    Shuffle(responders);
    if (responders.size() > static_cast<size_t>(count)) responders.resize(static_cast<size_t>(count));
    BuildTalk(entry, responders, reply, context, FloatAt(first, 8, 0.0f), depth + 1);
}

// Gives each object a random key and sorts by it, using one draw of the shared generator per
// object.
void TalkManager::Shuffle(std::vector<GameObjectBase*>& list) {
    std::vector<std::pair<float, GameObjectBase*>> keyed;
    keyed.reserve(list.size());
    for (GameObjectBase* object : list) keyed.emplace_back(tpk::mt::RandomFloat(generator), object);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = keyed[i].second;
}

// Modes 0 to 3 search the context's team within talk range, 4 takes the first participant's
// formation leader, and 5 the direct followers of the participants, the last two without a range
// test. Any other mode gives nobody.
std::vector<GameObjectBase*> TalkManager::SelectResponders(const TalkEntry& entry, int32_t mode,
                                                           GameObjectBase* context,
                                                           const std::vector<GameObjectBase*>& participants) {
    std::vector<GameObjectBase*> candidates;
    if (!context || context->team == kNoTeam) return candidates;
    if (mode >= 0 && mode <= 3) {
        struct Near final : TeamManager::EnumCallback {
            void Invoke(GameObjectBase* object) override {
                if (!(TalkDistanceSquared(object->GetPosition(), centre) < kTalkRangeSquared)) return;
                if (std::find(participants->begin(), participants->end(), object) != participants->end()) return;
                // Indexed by mode: 1 wants category 0, 2 wants category 2 and 3 wants category 1.
                // Mode 0 does not use its entry and accepts anyone with a talk document attached.
                static constexpr int32_t kCategoryOfMode[4] = {-1, 0, 2, 1};
                if (mode == 0 ? !object->GetTalkDocument().IsAttached() : object->talkCategory != kCategoryOfMode[mode])
                    return;
                found.push_back(object);
            }
            Vector centre;
            int32_t mode = 0;
            const std::vector<GameObjectBase*>* participants = nullptr;
            std::vector<GameObjectBase*> found;
        } near;
        near.centre = context->GetPosition();
        near.mode = mode;
        near.participants = &participants;
        if (TeamManager* teams = TeamManager::GetInstance()) teams->EnumerateTeam(context->team, near);
        candidates = std::move(near.found);
    } else if (mode == 4) {
        if (!participants.empty() && participants.front()->GetFormationLeader())
            candidates.push_back(participants.front()->GetFormationLeader());
    } else if (mode == 5) {
        for (GameObjectBase* participant : participants)
            for (GameObjectBase* follower : participant->GetFollowers()) candidates.push_back(follower);
    }
    // Applies to all modes: candidates busy in a talk that this one does not outrank are dropped.
    std::erase_if(candidates, [&](GameObjectBase* candidate) { return !CanJoin(&entry, candidate); });
    return candidates;
}

void TalkManager::Install(int32_t channel, const TalkEntryHandle& entry) {
    // The old talk's lines fade out now, even while a caller still holds it.
    m_channels[channel]->groups.clear();
    m_channels[channel] = entry;
}

// Lets the followers speak, at any depth, but not the soldier itself, who serves as the context
// for replies. A negative maxRepliers sets no limit; 0 leaves no participants and so no talk.
void TalkManager::SquadTalk(GameObjectBase* soldier, const char16_t* tableName, int32_t maxRepliers, float baseDelay,
                            uint16_t seed) {
    if (!soldier) return;
    const int32_t channel = ChooseChannel(kSquadPriority, soldier);
    if (channel < 0) return;
    std::vector<GameObjectBase*> participants;
    CollectFollowers(soldier, participants, 0);
    if (participants.empty()) return;
    Shuffle(participants);
    if (maxRepliers >= 0 && participants.size() > static_cast<size_t>(maxRepliers))
        participants.resize(static_cast<size_t>(maxRepliers));
    TalkEntryHandle entry = tpk::ut::MakeShared<TalkEntry>();
    entry->priority = kSquadPriority;
    // The caller's seed steers the draws BuildTalk takes from this generator, such as reply counts
    // and shuffles. The old state is put back so that later talks are not tied to that seed; draws
    // from the global seed are unaffected.
    const uint64_t saved = generator;
    generator = seed;
    BuildTalk(*entry, participants, tableName, soldier, baseDelay, 0);
    generator = saved;
    if (!entry->groups.empty()) Install(channel, entry);
}

void TalkManager::PlayScriptTalk(TalkScript& script) {
    // FLT_MAX outranks every other talk, so this fails only when each channel already holds a talk
    // at that priority. The null speaker leaves out the busy test, which is made for each line
    // below instead.
    const int32_t channel = ChooseChannel(FLT_MAX, nullptr);
    if (channel >= 0) {
        TalkEntryHandle entry = tpk::ut::MakeShared<TalkEntry>();
        entry->priority = FLT_MAX;
        for (const TalkScript::Group& described : script.groups) {
            TalkEntry::Group group;
            for (const TalkScript::LineDescription& d : described) {
                const LockedGameObject speaker = LockGameObject(d.speaker);
                // Pulls the speaker out of a lesser talk, or drops the line if the speaker is gone
                // or busy in another script talk.
                if (!speaker.object || !CanJoin(entry.Get(), speaker.object)) continue;
                auto line = std::make_unique<TalkLine>();
                // At least 1, because StepChannel starts a voice when the count reaches 0 and
                // takes a line already at 0 without a sound as finished.
                line->delay = std::max(d.delay, 1);
                line->cueName = d.cueName;
                line->appealName = d.appealName;
                line->speaker = d.speaker;
                line->speakerId = speaker.object;
                group.push_back(std::move(line));
            }
            entry->groups.push_back(std::move(group));
        }
        Install(channel, entry);
    }
    // Done even when no channel was free. Draws of a reused script repeat from this fixed state
    // unless GatherSpeakers reseeds it.
    script.generator = 1977;
}

void TalkManager::PlayRadioVoice(const char16_t* cueName) {
    // There is one radio voice at a time: the old one is stopped before the new request is looked
    // at, so a null cue name just ends it.
    if (m_radio) m_radio->Stop(0);
    m_radio.Reset();
    audio::SoundController* sound = audio::SoundController::GetInstance();
    if (!sound || !cueName) return;
    const std::string narrow = tpk::ut::ch::Utf16ToShiftJis(cueName);
    sound->VoiceBank().Play(narrow.c_str(), 1.0f, 1.0f, &m_radio);
}

bool TalkManager::IsRadioPlaying() const { return m_radio && m_radio->IsPlaying(); }

// ---------------------------------------------------------------------------
// Steps and frames

void TalkManager::StepTalk() {
    bool ducking = IsRadioPlaying();
    // Decided once before any channel is stepped, so all channels see the same answer in a step,
    // whatever ends or starts during it.
    for (const TalkEntryHandle& channel : m_channels) ducking = ducking || channel->priority > kDuckPriority;
    for (int32_t c = 0; c < kChannelCount; ++c) StepChannel(c, ducking);
    // Moves by a fixed amount per step and stops at its bounds, so the other sounds sink and
    // return gradually instead of jumping.
    duckVolume = ducking ? std::max(duckVolume - kDuckDown, kDuckedVolume) : std::min(duckVolume + kDuckUp, 1.0f);
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->duckingFactor = duckVolume;
}

// Called once per line, when its delay runs out. A failure is only traced: the line is left
// without a playing sound and StepChannel removes it on the next step.
void TalkManager::StartVoice(TalkLine& line) {
    const LockedGameObject speaker = LockGameObject(line.speaker);
    audio::SoundController* sound = audio::SoundController::GetInstance();
    const std::string narrow = tpk::ut::ch::Utf16ToShiftJis(line.cueName);
    if (sound && speaker.object) {
        // A radio line ignores the position but still needs a speaker that can be locked.
        if (line.is2D) {
            sound->VoiceBank().Play(narrow.c_str(), 1.0f, 1.0f, &line.sound);
        } else {
            const Vector p = speaker.object->GetPosition();
            audio::SoundPosition at;
            at.x = p.x;
            at.y = p.y;
            at.z = p.z;
            at.interiorDistance = 0.0f;
            at.range = kVoiceRange;
            at.cullFactor = kVoiceCullFactor;
            sound->VoiceBank().Play3D(narrow.c_str(), at, 1.0f, 1.0f, &line.sound);
        }
    }
    if (!line.sound || !line.sound->IsPlaying()) tpk::DebugPrint("TalkManager(再生できない:%s)", narrow.c_str());
}

void TalkManager::StepChannel(int32_t channel, bool ducking) {
    // Hold the talk: a line's appeal message may lead back here.
    const TalkEntryHandle talk = m_channels[channel];
    if (talk->groups.empty()) {
        // An idle channel drops to 0 so that any positive priority can take it again. This happens
        // on the step after the last group was removed.
        talk->priority = 0.0f;
        return;
    }
    talk->PruneDeadSpeakers();
    // A talk at or above kLoudPriority keeps its full volume while the others are held down.
    const float volume = ducking && talk->priority < kLoudPriority ? kDuckedVolume : 1.0f;
    // Appeals go out once the group is stepped: a speaker's answer may start
    // a talk of its own, which could replace this one.
    std::vector<std::pair<tpk::ut::WeakPtr<xgs::game::SceneObject>, std::u16string>> appeals;
    TalkEntry::Group& group = talk->groups.front();
    // The index moves on only when the line stays, since erasing brings the next line to the same
    // place.
    for (size_t i = 0; i < group.size();) {
        TalkLine& line = *group[i];
        // Above 0 a line is still waiting; at 0 it has been started, and a missing or ended sound
        // means it is done.
        if (line.delay <= 0) {
            if (!line.sound || !line.sound->IsPlaying()) {
                group.erase(group.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (!line.is2D) {
                // The voice follows a moving speaker.
                if (const LockedGameObject speaker = LockGameObject(line.speaker); speaker.object) {
                    const Vector p = speaker.object->GetPosition();
                    line.sound->position.x = p.x;
                    line.sound->position.y = p.y;
                    line.sound->position.z = p.z;
                    line.sound->dirty = 1;
                }
            }
            if (line.sound->volume != volume) {
                line.sound->volume = volume;
                line.sound->dirty = 1;
            }
            // Counts only while the voice sounds; Update takes the icon's animation cell from it.
            ++line.stepsPlayed;
        } else if (--line.delay == 0) {
            StartVoice(line);
            if (line.sound && line.sound->volume != volume) {
                line.sound->volume = volume;
                line.sound->dirty = 1;
            }
            // Queued even when the voice could not be played, so an answer does not depend on the
            // sound.
            if (!line.appealName.empty()) appeals.emplace_back(line.speaker, line.appealName);
        }
        ++i;
    }
    // The next group begins counting its delays on the following step, not in this one.
    if (!talk->groups.empty() && talk->groups.front().empty()) talk->groups.pop_front();
    for (const auto& [speaker, name] : appeals) {
        // Locked again for each appeal, because an earlier one may have removed this speaker.
        const LockedGameObject held = LockGameObject(speaker);
        if (!held.object) continue;
        AppealInfo appeal;
        appeal.kind = 1;
        // Points into the local list, so the text is valid only during the delivery; a receiver
        // that needs it longer must copy it.
        appeal.name = name.c_str();
        held.object->DeliverMessage(GameObjectMessage::Appeal, &appeal);
    }
}

void TalkManager::Update() {
    m_iconCount = 0;
    for (const TalkEntryHandle& channel : m_channels) {
        if (channel->groups.empty()) continue;
        // Only the front group can have sounding lines; the groups behind it are still waiting.
        for (const auto& line : channel->groups.front()) {
            if (m_iconCount >= kMaxIcons) return;
            const LockedGameObject speaker = LockGameObject(line->speaker);
            if (!IsAlive(speaker.object) || !line->sound || !line->sound->IsPlaying()) continue;
            xgl::ren::ParticleRecord& icon = m_icons->records[m_iconCount++];
            icon = xgl::ren::ParticleRecord{};
            const Vector p = speaker.object->GetPosition();
            icon.position[0] = p.x;
            icon.position[1] = p.y + 2.5f;
            icon.position[2] = p.z;
            icon.color[0] = icon.color[1] = icon.color[2] = 0.5f;
            icon.color[3] = 1.0f;
            icon.angle = -0.7853982f;
            icon.size = 0.5f;
            // Cycles through three cells, each held for kIconCellSteps steps: after four such
            // spans the cell is 4 % 3 = 1.
            icon.frame = static_cast<uint8_t>((line->stepsPlayed / kIconCellSteps) % 3);
        }
    }
}

void TalkManager::DrawIcons(xgl::gs::Context& context) {
    // Draws what the latest Update gathered, so Update has to run first for the icons to match the
    // voices.
    if (m_iconCount == 0 || !HasIconTexture()) return;
    m_icon->Bind(context);
    xgl::ren::DrawUtility::SetStates(0, 1, 2);
    xgl::ren::DrawUtility::DrawBillboards(context, tpk::mt::kIdentityMatrix, m_icons->records,
                                          static_cast<uint32_t>(m_iconCount), kIconCells);
}

void TalkManager::Pause(bool paused) {
    if (IsRadioPlaying()) m_radio->Pause(paused);
    for (const TalkEntryHandle& channel : m_channels)
        for (const TalkEntry::Group& group : channel->groups)
            for (const auto& line : group)
                if (line->sound && line->sound->IsPlaying()) line->sound->Pause(paused);
}

// Empties the entries in place, so a caller holding a talk's handle sees it lose its lines. Those
// voices fade, while the radio stops at once. The duck volume is not touched and recovers through
// later steps.
void TalkManager::Reset() {
    for (const TalkEntryHandle& channel : m_channels) {
        channel->priority = 0.0f;
        channel->groups.clear();
    }
    if (m_radio) m_radio->Stop(0);
    m_radio.Reset();
}

// ---------------------------------------------------------------------------
// Console

GameObjectBase* TalkManager::FindTalkSet(int32_t talkSetId) {
    // The enumeration runs to its end; the test on found keeps the first match.
    GameObjectBase* found = nullptr;
    ForEachObject([&](GameObjectBase* object) {
        if (!found && IsHuman(object) && object->talkSetId == talkSetId && object->GetTalkDocument().IsAttached())
            found = object;
    });
    return found;
}

void TalkManager::ListTables(int32_t talkSetId) {
    GameObjectBase* human = FindTalkSet(talkSetId);
    if (!human) return;
    const tpk::TpoDocument& document = human->GetTalkDocument();
    // The number printed is the n that TestTalk takes.
    for (int32_t i = 0; i < document.GetValueCount(); ++i)
        if (const char16_t* name = document.FindName(i)) tpk::DebugPrint(u"%d:%ls\n", i, name);
}

// Uses n only to get a table name from the first human of the set. TalkNear then looks that name
// up in the document of the human nearest to the point, who may be another one.
void TalkManager::TestTalk(const Vector& point, int32_t talkSetId, int32_t n) {
    GameObjectBase* human = FindTalkSet(talkSetId);
    if (!human) return;
    if (const char16_t* name = human->GetTalkDocument().FindName(n)) {
        // The name lives in that human's document, which the reset does not touch.
        TalkNear(point, talkSetId, name);
    }
}

void TalkManager::TalkNear(const Vector& point, int32_t talkSetId, const char16_t* tableName) {
    // Clears the channels first, so that no running talk can outrank the new one or hold its
    // speaker.
    Reset();
    GameObjectBase* nearest = nullptr;
    // Starting at the talk range leaves out humans at or beyond it. RandomTalk still applies its
    // own tests, the camera distance among them.
    float best = kTalkRangeSquared;
    ForEachObject([&](GameObjectBase* object) {
        if (!IsHuman(object) || object->talkSetId != talkSetId) return;
        const float d2 = TalkDistanceSquared(object->GetPosition(), point);
        if (d2 < best) {
            best = d2;
            nearest = object;
        }
    });
    if (nearest) RandomTalk(nearest, tableName);
}

void TalkManager::SetAllCategoryMasks(int32_t value) {
    // Keeps the low four bits: 31 and -1 both give 15. With 0, only lines without category bits
    // can be picked.
    for (uint8_t& mask : categoryMasks) mask = static_cast<uint8_t>(value & 0xF);
}
