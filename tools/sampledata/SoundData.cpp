#include "tools/sampledata/SoundData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/datakit/hca/HcaWriter.h"
#include "tools/datakit/sound/SoundBankWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/TalkData.h"

namespace sampledata {

namespace {

constexpr double kRate = 48000.0;
constexpr const char* kFolder = "sound/pc/";

// Category ids of the settings file; the banks name them in their cues.
constexpr uint32_t kDefaultCategory = 0;
constexpr uint32_t kVoiceCategory = 1;
constexpr uint32_t kMusicCategory = 2;
constexpr datakit::Guid kSettingsIdentity = {0x56, 0x58, 0x52, 0x41, 0x53, 0x4F, 0x55, 0x4E,
                                             0x44, 0x53, 0x45, 0x54, 0x54, 0x49, 0x4E, 0x47};

std::vector<float> Silence(double seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f); }

// Adds a decaying tone with its octave: a plucked note.
void AddNote(std::vector<float>& pcm, double start, double seconds, double hz, double level, double decay) {
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(seconds * kRate);
    for (size_t i = 0; i < count && first + i < pcm.size(); ++i) {
        const double t = i / kRate;
        const double attack = std::min(1.0, t / 0.005);
        const double env = attack * std::exp(-t * decay);
        pcm[first + i] += static_cast<float>(level * env *
                                             (std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t)));
    }
}

// A linear sweep from one frequency to another, shaped by a short fade in
// and out.
std::vector<float> Sweep(double seconds, double fromHz, double toHz, double level) {
    std::vector<float> pcm = Silence(seconds);
    double phase = 0.0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = i / kRate;
        const double hz = fromHz + (toHz - fromHz) * t / seconds;
        phase += 2 * M_PI * hz / kRate;
        const double fade = std::min({1.0, t / 0.005, (seconds - t) / 0.01});
        pcm[i] = static_cast<float>(level * fade * std::sin(phase));
    }
    return pcm;
}

// Noise from a fixed seed, low-passed by `smoothing` (small: dull, 1: white),
// with an exponential decay, added into pcm from `start`.
void AddNoise(std::vector<float>& pcm, double start, double seconds, double decay, double level, double smoothing,
              uint32_t seed) {
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(seconds * kRate);
    uint32_t state = seed;
    double low = 0.0;
    for (size_t i = 0; i < count && first + i < pcm.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double white = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
        low += smoothing * (white - low);
        const double t = i / kRate;
        pcm[first + i] += static_cast<float>(level * std::min(1.0, t / 0.002) * std::exp(-t * decay) * low * 3.0);
    }
}

// Low-passed noise from a fixed seed with an exponential decay.
std::vector<float> Burst(double seconds, double decay, double level) {
    std::vector<float> pcm = Silence(seconds);
    AddNoise(pcm, 0.0, seconds, decay, level, 0.08, 0x2545F491u);
    return pcm;
}

// The ant's walking voice: a dry chitter of four clicks.
std::vector<float> Chitter() {
    std::vector<float> pcm = Silence(0.3);
    for (int i = 0; i < 4; ++i) {
        AddNoise(pcm, i * 0.07, 0.02, 250.0, 0.25, 0.7, 0x1F2E3D4Cu + static_cast<uint32_t>(i));
        AddNote(pcm, i * 0.07, 0.02, 2300.0 - i * 150.0, 0.12, 300.0);
    }
    return pcm;
}

// A rasping screech gliding from one pitch to another: the ant's pain and
// death cries.
std::vector<float> Screech(double seconds, double fromHz, double toHz, double level) {
    std::vector<float> pcm = Silence(seconds);
    double phase = 0.0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = i / kRate;
        const double hz = fromHz + (toHz - fromHz) * t / seconds;
        phase += 2 * M_PI * hz / kRate;
        const double rasp = 0.6 + 0.4 * std::sin(2 * M_PI * 55.0 * t);
        const double fade = std::min({1.0, t / 0.01, (seconds - t) / 0.08});
        pcm[i] = static_cast<float>(level * fade * rasp *
                                    (std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase)) / 1.65);
    }
    return pcm;
}

// Wings beating: a buzzing saw tone with a fast flutter, fading in and out.
std::vector<float> Buzz(double seconds, double hz, double level) {
    std::vector<float> pcm = Silence(seconds);
    double phase = 0.0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = i / kRate;
        phase += hz * (1.0 + 0.03 * std::sin(2 * M_PI * 7.0 * t)) / kRate;
        const double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
        const double flutter = 0.7 + 0.3 * std::sin(2 * M_PI * 38.0 * t);
        const double fade = std::min({1.0, t / 0.05, (seconds - t) / 0.1});
        pcm[i] = static_cast<float>(level * fade * flutter * saw);
    }
    return pcm;
}

// The jaws closing: two sharp snaps.
std::vector<float> Snap() {
    std::vector<float> pcm = Silence(0.2);
    AddNoise(pcm, 0.0, 0.04, 120.0, 0.45, 0.9, 0x5EEDC0DEu);
    AddNoise(pcm, 0.09, 0.04, 120.0, 0.35, 0.9, 0x5EEDC0DFu);
    AddNote(pcm, 0.0, 0.05, 700.0, 0.2, 80.0);
    return pcm;
}

// A thread being wound in: a steady ratchet of soft clicks over a low,
// stretched creak, two seconds long.
std::vector<float> Reel() {
    std::vector<float> pcm = Silence(2.0);
    for (int i = 0; i < 20; ++i)
        AddNoise(pcm, i * 0.1, 0.03, 200.0, 0.2, 0.6, 0x7E1A0000u + static_cast<uint32_t>(i));
    AddNote(pcm, 0.0, 2.0, 140.0, 0.12, 0.5);
    return pcm;
}

// A bright hiss that fades: acid eating into what it struck.
std::vector<float> Hiss(double seconds, double level) {
    std::vector<float> pcm = Silence(seconds);
    AddNoise(pcm, 0.0, seconds, 5.0, level, 0.85, 0xAC1DAC1Du);
    return pcm;
}

// A jet's roar: steady, darker noise that barely fades.
std::vector<float> Jet(double seconds, double level) {
    std::vector<float> pcm = Silence(seconds);
    AddNoise(pcm, 0.0, seconds, 0.2, level, 0.3, 0x7E7E7E7Eu);
    return pcm;
}

// A low rumble of moving earth: a nest stirring.
std::vector<float> Rumble(double seconds, double level) {
    std::vector<float> pcm = Silence(seconds);
    AddNoise(pcm, 0.0, seconds, 1.5, level, 0.01, 0xEA27EA27u);
    AddNote(pcm, 0.0, seconds, 45.0, level * 0.5, 1.5);
    return pcm;
}

// A voice-like line: a falling glide with a slow vibrato and two formants.
std::vector<float> VoiceLine(double baseHz) {
    std::vector<float> pcm = Silence(0.9);
    double phase = 0.0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = i / kRate;
        const double hz = baseHz * (1.2 - 0.3 * t) * (1.0 + 0.02 * std::sin(2 * M_PI * 5.5 * t));
        phase += 2 * M_PI * hz / kRate;
        const double env = std::min({1.0, t / 0.03, (0.9 - t) / 0.1});
        pcm[i] = static_cast<float>(0.4 * env * (std::sin(phase) + 0.5 * std::sin(3 * phase) + 0.25 * std::sin(5 * phase)));
    }
    return pcm;
}

// A short spoken line of the talk: shape 0 a falling glide, 1 a quick
// rising call, 2 two cheering bursts.
std::vector<float> TalkLine(double baseHz, int32_t shape) {
    const double seconds = shape == 1 ? 0.35 : 0.5;
    std::vector<float> pcm = Silence(seconds);
    double phase = 0.0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = i / kRate;
        const double glide = shape == 0 ? 1.15 - 0.4 * t : shape == 1 ? 0.9 + 1.2 * t : 1.3;
        phase += 2 * M_PI * baseHz * glide / kRate;
        double env = std::min({1.0, t / 0.02, (seconds - t) / 0.06});
        if (shape == 2 && t > 0.2 && t < 0.28) env = 0.0;
        pcm[i] = static_cast<float>(0.35 * env * (std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(4 * phase)));
    }
    return pcm;
}

// A vehicle engine: a low throb of a fundamental and its harmonics, two
// seconds that loop without a seam (whole cycles of every partial).
std::vector<float> Engine(double hz, double level) {
    std::vector<float> pcm = Silence(2.0);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = i / kRate;
        const double throb = 0.75 + 0.25 * std::sin(2 * M_PI * 8.0 * t);
        pcm[i] = static_cast<float>(level * throb *
                                    (std::sin(2 * M_PI * hz * t) + 0.5 * std::sin(4 * M_PI * hz * t) +
                                     0.25 * std::sin(6 * M_PI * hz * t)) /
                                    1.75);
    }
    return pcm;
}

// A turret's motor: a thin whine over a hum, one second looping seamlessly.
std::vector<float> Motor() {
    std::vector<float> pcm = Silence(1.0);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = i / kRate;
        pcm[i] = static_cast<float>(0.12 * std::sin(2 * M_PI * 620.0 * t) + 0.1 * std::sin(2 * M_PI * 100.0 * t));
    }
    return pcm;
}

// Tyres sliding on the ground: a wavering squeal over a gritty hiss, one
// second looping without a seam (whole cycles of the tone and its waver).
std::vector<float> Squeal() {
    std::vector<float> pcm = Silence(1.0);
    AddNoise(pcm, 0.0, 1.0, 0.0, 0.12, 0.6, 0x5C1Du);
    double phase = 0.0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = i / kRate;
        phase += 2 * M_PI * (1100.0 + 60.0 * std::sin(2 * M_PI * 9.0 * t)) / kRate;
        pcm[i] += static_cast<float>(0.16 * (0.8 + 0.2 * std::sin(2 * M_PI * 13.0 * t)) * std::sin(phase));
    }
    return pcm;
}

// Two dull knocks: a door shut, or a turret coming to rest.
std::vector<float> Clunk(double hz) {
    std::vector<float> pcm = Silence(0.25);
    AddNoise(pcm, 0.0, 0.05, 60.0, 0.4, 0.15, 0xD00Du);
    AddNote(pcm, 0.0, 0.12, hz, 0.3, 35.0);
    AddNoise(pcm, 0.09, 0.05, 70.0, 0.25, 0.15, 0xD00Eu);
    return pcm;
}

// Water: a churning, steadily looping hiss, or a short slosh.
std::vector<float> Water(double seconds, double decay, double level, uint32_t seed) {
    std::vector<float> pcm = Silence(seconds);
    AddNoise(pcm, 0.0, seconds, decay, level, 0.35, seed);
    return pcm;
}

// Interleaves two sides into stereo, each held within full scale.
std::vector<float> StereoOf(const std::vector<float>& left, const std::vector<float>& right) {
    std::vector<float> stereo(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        stereo[2 * i] = std::clamp(left[i], -1.0f, 1.0f);
        stereo[2 * i + 1] = std::clamp(right[i], -1.0f, 1.0f);
    }
    return stereo;
}

// The title music: eight seconds of a pentatonic arpeggio over a slow bass,
// the two sides a little apart. It loops whole.
std::vector<float> TitleMusic() {
    constexpr double kSeconds = 8.0;
    std::vector<float> left = Silence(kSeconds), right = Silence(kSeconds);
    static const double kScale[] = {261.63, 293.66, 329.63, 392.00, 440.00, 523.25, 587.33};
    static const int kPattern[] = {0, 2, 4, 5, 4, 2, 3, 1};
    for (int step = 0; step < 32; ++step) {
        const double hz = kScale[(kPattern[step % 8] + step / 8) % 7];
        AddNote(left, step * 0.25, 0.6, hz, 0.18, 5.0);
        AddNote(right, step * 0.25 + 0.012, 0.6, hz * 1.002, 0.18, 5.0);
    }
    for (int bar = 0; bar < 4; ++bar) {
        const double hz = kScale[(bar * 3) % 7] / 2.0;
        AddNote(left, bar * 2.0, 2.0, hz, 0.2, 1.2);
        AddNote(right, bar * 2.0, 2.0, hz, 0.2, 1.2);
    }
    return StereoOf(left, right);
}

// The endings' music (the ending's telop and the staff roll): `seconds` of
// a slow arpeggio of the pattern's steps of a major scale from `root` (Hz),
// a note every `step` seconds, over a bass that changes every two seconds;
// the sides a little apart. It loops whole.
std::vector<float> EndingMusic(double seconds, double root, double step, const int (&pattern)[8]) {
    static const double kMajor[] = {1.0, 9.0 / 8.0, 5.0 / 4.0, 4.0 / 3.0, 3.0 / 2.0, 5.0 / 3.0, 15.0 / 8.0, 2.0};
    std::vector<float> left = Silence(seconds), right = Silence(seconds);
    const int notes = static_cast<int>(seconds / step);
    for (int n = 0; n < notes; ++n) {
        const double hz = root * kMajor[pattern[n % 8] % 8];
        AddNote(left, n * step, 3.0 * step, hz, 0.17, 3.0);
        AddNote(right, n * step + 0.015, 3.0 * step, hz * 1.003, 0.17, 3.0);
    }
    static const int kBass[] = {0, 5, 3, 4};
    for (int bar = 0; bar < static_cast<int>(seconds / 2.0); ++bar) {
        const double hz = root * kMajor[kBass[bar % 4]] / 2.0;
        AddNote(left, bar * 2.0, 2.0, hz, 0.2, 0.8);
        AddNote(right, bar * 2.0, 2.0, hz, 0.2, 0.8);
    }
    return StereoOf(left, right);
}

// The online campaign's last jingle: a rising fanfare of four notes and a
// held chord, three seconds.
std::vector<float> FinalJingle() {
    std::vector<float> left = Silence(3.0), right = Silence(3.0);
    static const double kRise[] = {392.00, 523.25, 659.25, 783.99};
    for (int n = 0; n < 4; ++n) {
        AddNote(left, n * 0.18, 0.5, kRise[n], 0.2, 6.0);
        AddNote(right, n * 0.18 + 0.01, 0.5, kRise[n], 0.2, 6.0);
    }
    for (double hz : {523.25, 659.25, 783.99}) {
        AddNote(left, 0.72, 2.2, hz, 0.14, 1.2);
        AddNote(right, 0.73, 2.2, hz * 1.002, 0.14, 1.2);
    }
    return StereoOf(left, right);
}

std::vector<uint8_t> Encode(const std::vector<float>& pcm, uint32_t channels, bool loop) {
    datakit::HcaEncodeOptions options;
    options.channels = channels;
    const size_t frames = pcm.size() / channels;
    if (loop) {
        options.loop = true;
        options.loopStart = 0;
        options.loopEnd = static_cast<uint32_t>(frames);
    }
    return datakit::EncodeHca(pcm.data(), frames, options);
}

// A bank whose cues each play one waveform through a synth that names the
// cue's category.
struct Cue {
    const char* name;
    std::vector<float> pcm;
    bool loop = false;  // loops whole even in a sheet of one-shots
};

datakit::AcbSpec CueSheet(const std::string& name, const std::vector<Cue>& cues, uint32_t category,
                          std::vector<datakit::WaveEntry>* waves, uint8_t encoding, uint8_t channels, bool loop,
                          bool streaming) {
    datakit::AcbSpec spec;
    spec.name = name;
    spec.settingsIdentity = kSettingsIdentity;
    spec.commands = {datakit::CategoryCommand({category})};
    for (size_t i = 0; i < cues.size(); ++i) {
        const auto index = static_cast<uint16_t>(i);
        spec.cues.push_back({static_cast<uint32_t>(i), cues[i].name, 2, index});
        spec.synths.push_back({0, {{1, index}}, 0});
        const bool loops = loop || cues[i].loop;
        spec.waveforms.push_back({index, encoding, streaming, channels, loops, 48000,
                                  static_cast<uint32_t>(cues[i].pcm.size() / channels)});
        waves->push_back({index, Encode(cues[i].pcm, channels, loops)});
    }
    return spec;
}

std::vector<uint8_t> Settings() {
    datakit::AcfSpec acf;
    acf.identity = kSettingsIdentity;
    acf.name = "ZIVODED";
    acf.categories = {{kDefaultCategory, 0, "Default"}, {kVoiceCategory, 1, "Voice"}, {kMusicCategory, 2, "Music"}};
    acf.buses = {{0, "MasterOut"}};
    acf.dspSettings = {"DspBusSetting_0"};
    return datakit::WriteAcf(acf);
}

std::vector<uint8_t> Presets() {
    using datakit::TpoNode;
    struct Preset {
        const char16_t* name;
        const char16_t* cue;
        float volume, pitch, interior, range, cull;
    } const kPresets[] = {
        {u"決定", u"SE_Decide", 1.0f, 1.0f, 1.0f, 1000.0f, 4.0f},
        {u"キャンセル", u"SE_Cancel", 1.0f, 1.0f, 1.0f, 1000.0f, 4.0f},
        {u"カーソル移動", u"SE_Cursor", 0.8f, 1.0f, 1.0f, 1000.0f, 4.0f},
        // The pause menu opening: the decide tone, lower.
        {u"ポーズ", u"SE_Decide", 1.0f, 0.7f, 1.0f, 1000.0f, 4.0f},
        {u"爆発", u"SE_Explosion", 1.0f, 1.0f, 10.0f, 80.0f, 4.0f},
        {u"実弾着弾A", u"SE_BulletHit", 0.6f, 1.0f, 2.0f, 60.0f, 4.0f},
        {u"実弾着弾B", u"SE_BulletHit", 0.6f, 1.1f, 2.0f, 60.0f, 4.0f},
        {u"実弾着弾C", u"SE_BulletHit", 0.6f, 0.9f, 2.0f, 60.0f, 4.0f},
        {u"実弾着弾D", u"SE_BulletHit", 0.6f, 1.2f, 2.0f, 60.0f, 4.0f},
        {u"実弾着弾ガラス", u"SE_BulletHit", 0.7f, 1.6f, 2.0f, 60.0f, 4.0f},
        {u"実弾着弾金属", u"SE_BulletHit", 0.7f, 1.4f, 2.0f, 60.0f, 4.0f},
        {u"実弾着弾地面", u"SE_BulletHit", 0.6f, 0.8f, 2.0f, 60.0f, 4.0f},
        {u"蜂針着弾人に", u"SE_BulletHit", 0.7f, 1.8f, 2.0f, 60.0f, 4.0f},
        {u"ガード", u"SE_Decide", 1.0f, 1.0f, 1.0f, 1000.0f, 4.0f},
        {u"救助", u"SE_Decide", 1.0f, 0.8f, 1.0f, 1000.0f, 4.0f},
        {u"乗り物搭乗", u"SE_Cursor", 1.0f, 1.0f, 1.0f, 1000.0f, 4.0f},
        {u"武器切り替え", u"SE_Cursor", 0.8f, 1.2f, 1.0f, 1000.0f, 4.0f},
        {u"武器起動", u"SE_BombBeep", 0.8f, 0.8f, 1.0f, 1000.0f, 4.0f},
        {u"ＳＲスナイプモードＯＦＦ", u"SE_Cancel", 1.0f, 1.0f, 1.0f, 1000.0f, 4.0f},
        {u"スポット", u"SE_Spot", 0.8f, 1.0f, 1.0f, 1000.0f, 4.0f},
        // An item picked up from the ground: the decide tone, brighter.
        {u"アイテム取得", u"SE_Decide", 0.9f, 1.5f, 1.0f, 1000.0f, 4.0f},
        // The Dorozo's impact hammer: a thud as it strikes, a rising tone per charge level.
        {u"ドロゾハンマー発動", u"SE_NestHit", 1.0f, 0.7f, 2.0f, 80.0f, 4.0f},
        {u"ドロゾハンマーチャージLv1", u"SE_Decide", 0.7f, 0.8f, 1.0f, 60.0f, 4.0f},
        {u"ドロゾハンマーチャージLv2", u"SE_Decide", 0.7f, 1.0f, 1.0f, 60.0f, 4.0f},
        {u"ドロゾハンマーチャージLv3", u"SE_Decide", 0.8f, 1.25f, 1.0f, 60.0f, 4.0f},
        // The gatling's barrels whirring while they spin.
        {u"ガトリング回転", u"SE_GatlingSpin", 0.7f, 1.0f, 2.0f, 60.0f, 4.0f},
        // A lock-on weapon's search tone and its lock chime.
        {u"ロックオンサーチ", u"SE_Cursor", 0.8f, 1.5f, 1.0f, 1000.0f, 4.0f},
        {u"ロックオン完了", u"SE_Decide", 1.0f, 1.3f, 1.0f, 1000.0f, 4.0f},
        // The giant ant, its acid and its nests.
        {u"ant_walk", u"SE_AntWalk", 0.5f, 1.0f, 2.0f, 60.0f, 4.0f},
        {u"ant_damage", u"SE_AntScreech", 0.8f, 1.0f, 2.0f, 100.0f, 4.0f},
        {u"ant_dead", u"SE_AntDeath", 1.0f, 1.0f, 2.0f, 120.0f, 4.0f},
        {u"ant_hit", u"SE_BulletHit", 0.6f, 0.7f, 2.0f, 60.0f, 4.0f},
        {u"ant_blood", u"SE_AntBlood", 0.8f, 1.0f, 2.0f, 80.0f, 4.0f},
        {u"ant_capture", u"SE_AntSnap", 1.0f, 1.0f, 2.0f, 80.0f, 4.0f},
        {u"ant_fall", u"SE_NestHit", 0.6f, 1.4f, 2.0f, 60.0f, 4.0f},
        {u"蟻酸着弾", u"SE_AcidHit", 0.6f, 1.0f, 2.0f, 60.0f, 4.0f},
        {u"女王蟻酸着弾", u"SE_AcidHit", 0.8f, 0.8f, 2.0f, 80.0f, 4.0f},
        {u"anthill_run", u"SE_NestRumble", 0.8f, 1.0f, 5.0f, 150.0f, 4.0f},
        {u"anthill_hit", u"SE_NestHit", 0.7f, 1.0f, 2.0f, 80.0f, 4.0f},
        // The giant bee and its needles.
        {u"bee_fly", u"SE_BeeBuzz", 0.7f, 1.0f, 3.0f, 100.0f, 4.0f},
        {u"bee_damage", u"SE_BeeScreech", 0.8f, 1.0f, 2.0f, 100.0f, 4.0f},
        {u"bee_dead", u"SE_BeeDeath", 1.0f, 1.0f, 2.0f, 120.0f, 4.0f},
        {u"bee_dead_blood", u"SE_AntBlood", 0.8f, 1.2f, 2.0f, 80.0f, 4.0f},
        {u"bee_hit", u"SE_BulletHit", 0.6f, 0.8f, 2.0f, 60.0f, 4.0f},
        {u"bee_fall", u"SE_NestHit", 0.5f, 1.6f, 2.0f, 60.0f, 4.0f},
        {u"蜂針着弾", u"SE_BulletHit", 0.6f, 1.6f, 2.0f, 60.0f, 4.0f},
        // The giant spider: a deeper chitter and screech than the ant's.
        {u"spider_walk", u"SE_AntWalk", 0.5f, 0.75f, 2.0f, 60.0f, 4.0f},
        {u"spider_damage", u"SE_AntScreech", 0.8f, 0.7f, 2.0f, 100.0f, 4.0f},
        {u"spider_dead", u"SE_AntDeath", 1.0f, 0.75f, 2.0f, 120.0f, 4.0f},
        {u"spider_dead_blood", u"SE_AntBlood", 0.8f, 0.9f, 2.0f, 80.0f, 4.0f},
        {u"spider_hit", u"SE_BulletHit", 0.6f, 0.7f, 2.0f, 60.0f, 4.0f},
        {u"spider_fall", u"SE_NestHit", 0.6f, 1.2f, 2.0f, 60.0f, 4.0f},
        // The small dragon: a low growl, a roaring flame, its jaws.
        {u"dragon_damage", u"SE_AntScreech", 0.9f, 0.55f, 2.0f, 120.0f, 4.0f},
        {u"dragon_blood", u"SE_AntBlood", 0.8f, 0.8f, 2.0f, 80.0f, 4.0f},
        {u"dragon_dead", u"SE_AntDeath", 1.0f, 0.5f, 3.0f, 150.0f, 4.0f},
        {u"dragon_dead_blood", u"SE_AntBlood", 0.9f, 0.7f, 2.0f, 80.0f, 4.0f},
        {u"dragon_flame", u"SE_Burn", 1.0f, 0.8f, 3.0f, 120.0f, 4.0f},
        {u"dragon_flame_hit", u"SE_AcidHit", 0.7f, 0.7f, 2.0f, 60.0f, 4.0f},
        {u"dragon_grab", u"SE_AntSnap", 1.0f, 0.7f, 2.0f, 80.0f, 4.0f},
        {u"dragon_hold", u"SE_AntSnap", 0.8f, 0.9f, 2.0f, 80.0f, 4.0f},
        {u"dragon_carry", u"SE_BeeBuzz", 0.6f, 0.4f, 3.0f, 100.0f, 4.0f},
        {u"dragon_fall", u"SE_NestHit", 0.7f, 1.0f, 2.0f, 80.0f, 4.0f},
        // The four-legged tank: its barrier ringing, a hit on its core, its footfall.
        {u"４足歩行メカバリア", u"SE_BulletHit", 0.8f, 1.8f, 3.0f, 150.0f, 4.0f},
        {u"４足歩行メカダメージ", u"SE_Explosion", 0.8f, 1.3f, 5.0f, 200.0f, 4.0f},
        {u"４足歩行メカ足音", u"SE_NestHit", 1.0f, 0.45f, 5.0f, 250.0f, 4.0f},
        // Its weapons: the pods' lasers, the gatling's spin, stop and shots,
        // the main gun, a part breaking and blowing up, a beam's impact.
        {u"４足歩行メカレーザー", u"SE_LaserHum", 0.6f, 1.6f, 3.0f, 200.0f, 4.0f},
        {u"４足歩行メカガトリング回転", u"SE_GatlingSpin", 0.8f, 0.7f, 3.0f, 200.0f, 4.0f},
        {u"４足歩行メカガトリング停止", u"SE_GatlingSpin", 0.6f, 0.4f, 3.0f, 200.0f, 4.0f},
        {u"４足歩行メカガトリング発射", u"SE_BulletHit", 0.7f, 0.8f, 3.0f, 250.0f, 4.0f},
        {u"４足歩行メカ主砲発射", u"SE_Explosion", 1.0f, 0.6f, 5.0f, 300.0f, 4.0f},
        {u"４足歩行メカ部位破損", u"SE_Burn", 0.8f, 1.0f, 3.0f, 150.0f, 4.0f},
        {u"４足歩行メカ部位爆発", u"SE_Explosion", 0.9f, 1.1f, 4.0f, 200.0f, 4.0f},
        {u"４足歩行メカ砲弾爆発", u"SE_BombThud", 0.8f, 1.0f, 4.0f, 200.0f, 4.0f},
        // Mothership 301: its deep flight drone, the hull's exhaust as it
        // opens, a hit on its weak point, the blasts before its fall and the fall.
        {u"母船UFO飛行", u"SE_Rotor", 0.9f, 0.3f, 50.0f, 2000.0f, 4.0f},
        {u"母船UFO排気", u"SE_Vernier", 0.8f, 0.5f, 50.0f, 1500.0f, 4.0f},
        {u"母船UFOダメージ", u"SE_Explosion", 0.9f, 0.8f, 20.0f, 1000.0f, 4.0f},
        {u"母船UFO本体墜落前爆発", u"SE_Explosion", 1.0f, 0.45f, 50.0f, 2000.0f, 4.0f},
        {u"母船UFO本体墜落", u"SE_Collapse", 1.0f, 0.4f, 50.0f, 2500.0f, 4.0f},
        // The alien trailer: a clank on its hull, its collapse (a crash, the
        // fire taking hold, the warning pips before it blows, the small
        // blasts and the last one) and its barrier domes (the hum while the
        // large one is up, the drop when it goes down, a hit ringing on it).
        {u"トレイラーダメージ小", u"SE_VehicleHit", 0.7f, 1.1f, 3.0f, 150.0f, 4.0f},
        {u"トレイラーダウン", u"SE_Collapse", 1.0f, 0.7f, 5.0f, 300.0f, 4.0f},
        {u"トレイラー爆発中", u"SE_Burn", 0.8f, 0.7f, 4.0f, 200.0f, 4.0f},
        {u"トレイラーダウンシグナル", u"SE_BombBeep", 0.9f, 0.7f, 4.0f, 250.0f, 4.0f},
        {u"トレイラー爆発小", u"SE_Explosion", 0.8f, 1.3f, 4.0f, 200.0f, 4.0f},
        {u"トレイラー爆発", u"SE_Explosion", 1.0f, 0.55f, 8.0f, 350.0f, 4.0f},
        {u"トレイラーバリア開始", u"SE_LaserHum", 0.7f, 0.6f, 4.0f, 200.0f, 4.0f},
        {u"トレイラーバリア終了", u"SE_LaserHum", 0.6f, 0.4f, 4.0f, 200.0f, 4.0f},
        {u"トレイラーバリアインパクト", u"SE_BulletHit", 0.6f, 1.6f, 3.0f, 150.0f, 4.0f},
        // The two-legged walker: a clank on its hull, its beeps, its arms
        // coming up, its death and burning; its weapons' charge, shots, loops
        // and impacts.
        {u"varu被弾", u"SE_VehicleHit", 0.7f, 1.2f, 3.0f, 150.0f, 4.0f},
        {u"varu電子音", u"SE_BombBeep", 0.5f, 1.4f, 2.0f, 120.0f, 4.0f},
        {u"varu構え", u"SE_Cursor", 0.8f, 0.6f, 2.0f, 150.0f, 4.0f},
        {u"varu死亡", u"SE_Collapse", 1.0f, 0.9f, 5.0f, 250.0f, 4.0f},
        {u"varu爆発小", u"SE_Explosion", 0.7f, 1.4f, 3.0f, 150.0f, 4.0f},
        {u"varu爆発", u"SE_Explosion", 1.0f, 0.6f, 8.0f, 300.0f, 4.0f},
        {u"varuキャノンチャージ", u"SE_LaserHum", 0.7f, 0.8f, 3.0f, 200.0f, 4.0f},
        {u"varuキャノン発射", u"SE_BombThud", 0.9f, 1.2f, 4.0f, 250.0f, 4.0f},
        {u"varuキャノン着弾", u"SE_Explosion", 0.8f, 1.2f, 4.0f, 200.0f, 4.0f},
        {u"varuマシンガン", u"SE_GatlingSpin", 0.7f, 1.3f, 3.0f, 200.0f, 4.0f},
        {u"varuマシンガン着弾", u"SE_BulletHit", 0.5f, 1.3f, 2.0f, 60.0f, 4.0f},
        {u"varuビーム発射", u"SE_LaserHum", 0.7f, 1.5f, 3.0f, 200.0f, 4.0f},
        {u"varuビーム着弾", u"SE_BombThud", 0.8f, 1.1f, 3.0f, 150.0f, 4.0f},
        {u"varuカノン発射", u"SE_Explosion", 1.0f, 0.8f, 5.0f, 300.0f, 4.0f},
        {u"varuカノン着弾", u"SE_Explosion", 1.0f, 0.7f, 6.0f, 300.0f, 4.0f},
        {u"varuガトリング発射", u"SE_BulletHit", 0.7f, 0.9f, 3.0f, 250.0f, 4.0f},
        {u"varuガトリング駆動", u"SE_GatlingSpin", 0.6f, 0.8f, 3.0f, 200.0f, 4.0f},
        {u"varuガトリング着弾", u"SE_BulletHit", 0.5f, 1.1f, 2.0f, 60.0f, 4.0f},
        // The long-legged walker: its body, its legs and its parts.
        {u"dozo被弾", u"SE_VehicleHit", 0.7f, 1.0f, 3.0f, 150.0f, 4.0f},
        {u"dozo死亡", u"SE_Collapse", 1.0f, 0.7f, 5.0f, 300.0f, 4.0f},
        {u"dozoプラズマキャノンチャージ", u"SE_LaserHum", 0.7f, 0.6f, 3.0f, 200.0f, 4.0f},
        {u"dozoプラズマキャノン発射", u"SE_BombThud", 0.9f, 0.9f, 4.0f, 250.0f, 4.0f},
        {u"dozoプラズマキャノン着弾", u"SE_Explosion", 0.9f, 1.0f, 5.0f, 250.0f, 4.0f},
        {u"dozo動作音", u"SE_TurretMotor", 0.5f, 0.6f, 3.0f, 150.0f, 4.0f},
        {u"dozo攻撃予兆音", u"SE_BombBeep", 0.7f, 0.7f, 3.0f, 200.0f, 4.0f},
        {u"dozo歩きイン", u"SE_TurretMotor", 0.5f, 1.2f, 2.0f, 120.0f, 4.0f},
        {u"dozo歩き接地", u"SE_Clunk", 0.8f, 0.7f, 3.0f, 200.0f, 4.0f},
        {u"dozo串刺しイン", u"SE_Skid", 0.7f, 1.4f, 3.0f, 150.0f, 4.0f},
        {u"dozo串刺しヒット", u"SE_NestHit", 0.9f, 0.9f, 3.0f, 200.0f, 4.0f},
        {u"dozoパーツ被弾", u"SE_BulletHit", 0.6f, 0.9f, 2.0f, 100.0f, 4.0f},
        {u"dozoパーツ破壊", u"SE_Explosion", 0.8f, 1.3f, 3.0f, 200.0f, 4.0f},
        {u"dozoレーザーチャージ", u"SE_LaserHum", 0.6f, 1.2f, 3.0f, 200.0f, 4.0f},
        {u"dozoレーザー照射", u"SE_LaserHum", 0.8f, 1.6f, 3.0f, 250.0f, 4.0f},
        // The big dragon: deeper and louder than the small one.
        {u"bigdragon_blood", u"SE_AntBlood", 0.9f, 0.6f, 3.0f, 120.0f, 4.0f},
        {u"bigdragon_dead", u"SE_AntDeath", 1.0f, 0.35f, 5.0f, 250.0f, 4.0f},
        {u"bigdragon_dead_fall", u"SE_NestHit", 1.0f, 0.6f, 5.0f, 200.0f, 4.0f},
        {u"bigdragon_roar", u"SE_AntScreech", 1.0f, 0.4f, 5.0f, 250.0f, 4.0f},
        {u"bigdragon_flame_hit", u"SE_Burn", 0.8f, 0.6f, 3.0f, 120.0f, 4.0f},
        // The giant monster: its damage cries by strength and the thud of a shot.
        {u"rodar被ダメ小", u"SE_AntScreech", 0.8f, 0.35f, 5.0f, 250.0f, 4.0f},
        {u"rodar被ダメ中", u"SE_AntScreech", 0.9f, 0.3f, 5.0f, 250.0f, 4.0f},
        {u"rodar被ダメ大", u"SE_AntDeath", 1.0f, 0.3f, 5.0f, 300.0f, 4.0f},
        {u"rodarヒットエフェクト", u"SE_BulletHit", 0.6f, 0.5f, 3.0f, 120.0f, 4.0f},
        // The large spider on its web: a deep screech, its strings leaving
        // the spinnerets, its fall, and the web's shudder and tearing.
        {u"女郎蜘蛛ダメージ", u"SE_AntScreech", 0.9f, 0.6f, 2.0f, 120.0f, 4.0f},
        {u"女郎蜘蛛ヒットエフェクト", u"SE_BulletHit", 0.6f, 0.6f, 2.0f, 60.0f, 4.0f},
        {u"女郎蜘蛛死亡", u"SE_AntDeath", 1.0f, 0.6f, 3.0f, 150.0f, 4.0f},
        {u"女郎蜘蛛糸発射", u"SE_Reel", 0.8f, 1.4f, 2.0f, 100.0f, 4.0f},
        {u"敵共通血しぶき小", u"SE_AntBlood", 0.8f, 1.0f, 2.0f, 80.0f, 4.0f},
        {u"nephila_fall", u"SE_NestHit", 0.7f, 0.9f, 2.0f, 80.0f, 4.0f},
        {u"spider_net_hit", u"SE_Reel", 0.5f, 0.7f, 2.0f, 60.0f, 4.0f},
        {u"spider_net_break", u"SE_NestHit", 0.8f, 1.3f, 2.0f, 100.0f, 4.0f},
        // A spider's thread winding a prisoner in.
        {u"女郎蜘蛛糸巻中", u"SE_Reel", 0.8f, 1.0f, 2.0f, 80.0f, 4.0f},
        {u"bignest_run", u"SE_NestRumble", 1.0f, 0.7f, 8.0f, 200.0f, 4.0f},
        {u"bignest_hit", u"SE_NestHit", 0.8f, 0.8f, 2.0f, 100.0f, 4.0f},
        // A vehicle set down by a smoke candle.
        {u"ビークルポップ", u"SE_NestHit", 1.0f, 0.6f, 2.0f, 120.0f, 4.0f},
        // The Daze Vaver's wing unit: the jets' roar, the overheated wings,
        // their warning pips and the chime when the reserve is full again.
        {u"ヴェイバーウィングバーニア", u"SE_Vernier", 0.7f, 1.0f, 2.0f, 100.0f, 4.0f},
        {u"ヴェイバーウィングヒート", u"SE_Burn", 0.6f, 0.6f, 2.0f, 80.0f, 4.0f},
        {u"ヴェイバーウィングヒートアラート", u"SE_BombBeep", 0.6f, 2.0f, 1.0f, 1000.0f, 4.0f},
        {u"ヴェイバーチャージ完了", u"SE_Decide", 1.0f, 1.5f, 1.0f, 1000.0f, 4.0f},
        // Bombs and mines: landing, armed, triggered, bouncing.
        {u"bomb_land", u"SE_BombThud", 0.7f, 1.0f, 2.0f, 60.0f, 4.0f},
        {u"bomb_beep", u"SE_BombBeep", 0.6f, 1.0f, 2.0f, 60.0f, 4.0f},
        {u"bomb_trigger", u"SE_BombBeep", 0.8f, 1.5f, 2.0f, 80.0f, 4.0f},
        {u"bomb_bounce", u"SE_BombThud", 0.5f, 1.4f, 2.0f, 60.0f, 4.0f},
        // A house breaking apart.
        {u"house_collapse", u"SE_Collapse", 1.0f, 0.8f, 4.0f, 300.0f, 4.0f},
        // The stone tower coming down, and its walls breaking out.
        {u"tower_collapse", u"SE_Collapse", 1.0f, 0.6f, 4.0f, 300.0f, 4.0f},
        {u"tower_wall_break", u"SE_Collapse", 0.8f, 1.3f, 3.0f, 200.0f, 4.0f},
        {u"tower_wall_crack", u"SE_NestHit", 0.8f, 0.8f, 3.0f, 200.0f, 4.0f},
        // A pine of the sample map falling over.
        {u"tree_fall", u"SE_NestHit", 0.8f, 0.6f, 2.0f, 100.0f, 4.0f},
        // The held-back pieces of a collapse coming down in a second wave.
        {u"倒壊第２波", u"SE_Collapse", 0.9f, 1.1f, 4.0f, 300.0f, 4.0f},
        // The laser markers' beams humming while on.
        {u"レーザーマーカー照射", u"SE_LaserHum", 0.5f, 1.0f, 2.0f, 60.0f, 4.0f},
        // The vehicles' sound tables: engines, tracks, impacts, the wreck's
        // bursts and flames, doors, water and the turret's motor.
        {u"vehicle_engine_idle", u"SE_EngineIdle", 0.6f, 1.0f, 3.0f, 120.0f, 4.0f},
        {u"vehicle_engine_drive", u"SE_EngineDrive", 0.7f, 1.0f, 3.0f, 150.0f, 4.0f},
        {u"vehicle_track", u"SE_Track", 0.5f, 1.0f, 3.0f, 100.0f, 4.0f},
        {u"vehicle_hit_light", u"SE_VehicleHit", 0.6f, 1.3f, 2.0f, 80.0f, 4.0f},
        {u"vehicle_hit_heavy", u"SE_VehicleHit", 1.0f, 0.8f, 3.0f, 120.0f, 4.0f},
        {u"vehicle_wreck_blast", u"SE_Explosion", 1.0f, 0.8f, 10.0f, 150.0f, 4.0f},
        {u"vehicle_wreck_fire", u"SE_Burn", 0.7f, 0.8f, 3.0f, 80.0f, 4.0f},
        {u"vehicle_wreck_blast2", u"SE_Explosion", 1.0f, 0.65f, 10.0f, 200.0f, 4.0f},
        {u"vehicle_door_in", u"SE_Clunk", 0.8f, 1.0f, 2.0f, 60.0f, 4.0f},
        {u"vehicle_door_out", u"SE_Clunk", 0.8f, 1.2f, 2.0f, 60.0f, 4.0f},
        {u"vehicle_wade", u"SE_Wade", 0.6f, 1.0f, 3.0f, 80.0f, 4.0f},
        {u"vehicle_water_exit", u"SE_Splash", 0.5f, 1.4f, 2.0f, 60.0f, 4.0f},
        {u"vehicle_splash", u"SE_Splash", 1.0f, 0.9f, 3.0f, 100.0f, 4.0f},
        {u"turret_motor", u"SE_TurretMotor", 0.5f, 1.0f, 2.0f, 60.0f, 4.0f},
        {u"vehicle_cannon_fire", u"SE_Explosion", 0.8f, 1.6f, 5.0f, 200.0f, 4.0f},
        {u"vehicle_mg_fire", u"SE_TurretShot", 0.6f, 1.2f, 2.0f, 120.0f, 4.0f},
        {u"turret_motor_stop", u"SE_TurretStop", 0.7f, 1.0f, 2.0f, 60.0f, 4.0f},
        // The rescue vehicle: its siren's high whine while driven, the soft
        // hum while it heals its passengers.
        {u"rescue_siren", u"SE_LaserHum", 0.7f, 2.2f, 4.0f, 150.0f, 4.0f},
        {u"rescue_heal", u"SE_LaserHum", 0.4f, 0.7f, 2.0f, 40.0f, 4.0f},
        // The walking robot: its feet landing, its boosters' roar and cut-off, its power rising and falling, its rocket pod.
        {u"walkrobo_landing", u"SE_BombThud", 1.0f, 0.5f, 3.0f, 120.0f, 4.0f},
        {u"walkrobo_boost", u"SE_Vernier", 0.8f, 0.8f, 3.0f, 150.0f, 4.0f},
        {u"walkrobo_boost_stop", u"SE_TurretStop", 0.7f, 0.6f, 2.0f, 80.0f, 4.0f},
        {u"walkrobo_power_up", u"SE_NestRumble", 0.7f, 1.6f, 2.0f, 80.0f, 4.0f},
        {u"walkrobo_power_down", u"SE_NestRumble", 0.7f, 0.8f, 2.0f, 80.0f, 4.0f},
        {u"walkrobo_launcher", u"SE_Clunk", 0.6f, 0.7f, 2.0f, 60.0f, 4.0f},
        // The wheeled cars: tyres squealing, the bike's lighter engine and
        // its gun's quicker motor.
        {u"car_skid", u"SE_Skid", 0.6f, 1.0f, 2.0f, 100.0f, 4.0f},
        {u"bike_engine_idle", u"SE_EngineIdle", 0.5f, 1.7f, 2.0f, 80.0f, 4.0f},
        {u"bike_engine", u"SE_EngineDrive", 0.6f, 1.6f, 2.0f, 120.0f, 4.0f},
        {u"bike_gun_motor", u"SE_TurretMotor", 0.4f, 1.4f, 2.0f, 50.0f, 4.0f},
        // The helicopters: the rotor's chop idling and flying, a landing's
        // thud, a blade striking, the gatling's whir.
        {u"heli_rotor_idle", u"SE_Rotor", 0.6f, 0.8f, 3.0f, 150.0f, 4.0f},
        {u"heli_rotor", u"SE_Rotor", 0.8f, 1.0f, 4.0f, 250.0f, 4.0f},
        {u"heli_landing", u"SE_BombThud", 0.9f, 0.6f, 3.0f, 100.0f, 4.0f},
        {u"heli_rotor_strike", u"SE_VehicleHit", 0.8f, 1.6f, 2.0f, 100.0f, 4.0f},
        {u"heli_gatling_spin", u"SE_GatlingSpin", 0.6f, 1.0f, 2.0f, 100.0f, 4.0f},
        // The fortress robot: its armour struck lightly, hard and very hard,
        // its wreck's first blast, small bursts and final explosion, and its
        // hatch closing and opening.
        {u"vod被ダメ小", u"SE_VehicleHit", 0.7f, 1.1f, 3.0f, 150.0f, 4.0f},
        {u"vod被ダメ中", u"SE_VehicleHit", 0.9f, 0.8f, 4.0f, 200.0f, 4.0f},
        {u"vod被ダメ大", u"SE_VehicleHit", 1.0f, 0.6f, 5.0f, 250.0f, 4.0f},
        {u"vod爆発小", u"SE_Explosion", 1.0f, 0.9f, 10.0f, 250.0f, 4.0f},
        {u"vod爆発極小", u"SE_Explosion", 0.7f, 1.4f, 6.0f, 200.0f, 4.0f},
        {u"vod爆発大", u"SE_Explosion", 1.0f, 0.5f, 20.0f, 400.0f, 4.0f},
        {u"vod搭乗", u"SE_Clunk", 0.9f, 0.7f, 3.0f, 100.0f, 4.0f},
        {u"vod降車", u"SE_Clunk", 0.9f, 0.85f, 3.0f, 100.0f, 4.0f},
        // Its servos straining as it rises and stomps.
        {u"vod駆動", u"SE_TurretMotor", 0.7f, 0.5f, 4.0f, 200.0f, 4.0f},
        // The transforming robot: its flight hum, a hit, its two deaths, its
        // beams charging, firing and striking, and the buster's report.
        {u"ロボ飛行音", u"SE_Rotor", 0.6f, 0.55f, 4.0f, 250.0f, 4.0f},
        {u"ロボ被弾", u"SE_VehicleHit", 0.8f, 1.2f, 3.0f, 150.0f, 4.0f},
        {u"ロボ歩行形態爆発", u"SE_Explosion", 1.0f, 0.5f, 20.0f, 400.0f, 4.0f},
        {u"ロボ飛行形態爆発", u"SE_Explosion", 1.0f, 0.6f, 20.0f, 400.0f, 4.0f},
        {u"ロボ小ビームチャージ", u"SE_LaserHum", 0.5f, 1.6f, 2.0f, 120.0f, 4.0f},
        {u"ロボ小ビーム発射", u"SE_Zap", 0.6f, 1.8f, 2.0f, 150.0f, 4.0f},
        {u"ロボビーム着弾小", u"SE_BulletHit", 0.6f, 1.3f, 2.0f, 80.0f, 4.0f},
        {u"ロボ飛行形態中型キャノンチャージ", u"SE_LaserHum", 0.7f, 0.9f, 3.0f, 150.0f, 4.0f},
        {u"ロボ肩ビーム発射", u"SE_Zap", 0.8f, 1.0f, 3.0f, 200.0f, 4.0f},
        {u"ロボビーム着弾中", u"SE_Explosion", 0.8f, 1.4f, 6.0f, 200.0f, 4.0f},
        {u"ロボバスター砲発射", u"SE_Explosion", 1.0f, 0.7f, 10.0f, 300.0f, 4.0f},
        {u"ロボビーム着弾大", u"SE_Explosion", 1.0f, 0.6f, 15.0f, 300.0f, 4.0f},
        {u"ロボ飛行形態バスター砲チャージ", u"SE_LaserHum", 0.9f, 0.6f, 6.0f, 250.0f, 4.0f},
        // The small saucer: its hum, launch, hits, crash, final blast,
        // volley and its bullets' impact.
        {u"ufo_hover", u"SE_LaserHum", 0.5f, 0.5f, 4.0f, 200.0f, 4.0f},
        {u"ufo_launch", u"SE_LaserHum", 0.7f, 1.2f, 4.0f, 200.0f, 4.0f},
        {u"ufo_hit", u"SE_VehicleHit", 0.7f, 1.4f, 3.0f, 150.0f, 4.0f},
        {u"ufo_destroyed", u"SE_Explosion", 0.9f, 1.3f, 8.0f, 250.0f, 4.0f},
        {u"ufo_explosion", u"SE_Explosion", 1.0f, 0.8f, 12.0f, 300.0f, 4.0f},
        {u"ufo_volley", u"SE_LaserHum", 0.7f, 1.8f, 3.0f, 200.0f, 4.0f},
        {u"ufo_bullet_hit", u"SE_BulletHit", 0.6f, 1.5f, 2.0f, 60.0f, 4.0f},
        // The strafing saucer's single turret shot.
        {u"ufo10_shot", u"SE_Zap", 0.8f, 1.6f, 3.0f, 200.0f, 4.0f},
        // Mothership 401: its hum; a plate waking, docking, dissolving,
        // burning, blowing up and taking a hit; the core's death (the wait,
        // the series down its length, the final blasts).
        {u"母船401飛行", u"SE_Rotor", 0.9f, 0.25f, 50.0f, 2500.0f, 4.0f},
        {u"母船401パネル起動", u"SE_Vernier", 0.8f, 0.7f, 30.0f, 1500.0f, 4.0f},
        {u"母船401パネル接続", u"SE_Clunk", 0.8f, 0.6f, 20.0f, 1000.0f, 4.0f},
        {u"母船401パネル離脱", u"SE_LaserHum", 0.7f, 0.5f, 20.0f, 1000.0f, 4.0f},
        {u"母船401パネル炎上", u"SE_Burn", 0.8f, 0.8f, 20.0f, 1000.0f, 4.0f},
        {u"母船401パネル爆発", u"SE_Explosion", 0.9f, 0.7f, 30.0f, 1500.0f, 4.0f},
        {u"母船401パネルダメージ", u"SE_VehicleHit", 0.8f, 0.9f, 20.0f, 1000.0f, 4.0f},
        {u"母船401コア破壊", u"SE_Burn", 1.0f, 0.5f, 50.0f, 2000.0f, 4.0f},
        {u"母船401コア連続爆発", u"SE_Explosion", 1.0f, 0.6f, 50.0f, 2000.0f, 4.0f},
        {u"母船401コア最終爆発", u"SE_Explosion", 1.0f, 0.4f, 50.0f, 2500.0f, 4.0f},
        // Its big cannon charging and pouring its beam; the final cannon's
        // lightning (charge, salvo, strike) and genocide shot (charge, shot, blast).
        {u"母船401大砲台チャージ", u"SE_LaserHum", 1.0f, 0.35f, 50.0f, 2000.0f, 4.0f},
        {u"母船401大砲台発射", u"SE_LaserHum", 1.0f, 0.2f, 80.0f, 3000.0f, 4.0f},
        {u"母船401最終砲台雷チャージ", u"SE_LaserHum", 0.9f, 1.3f, 40.0f, 2000.0f, 4.0f},
        {u"母船401最終砲台雷発射", u"SE_Zap", 1.0f, 0.6f, 40.0f, 2000.0f, 4.0f},
        {u"母船401最終砲台雷着弾", u"SE_Zap", 0.8f, 1.0f, 5.0f, 400.0f, 4.0f},
        {u"母船401最終砲台ジェノサイドチャージ", u"SE_LaserHum", 1.0f, 0.25f, 60.0f, 2500.0f, 4.0f},
        {u"母船401最終砲台ジェノサイド発射", u"SE_Explosion", 1.0f, 0.3f, 60.0f, 2500.0f, 4.0f},
        {u"母船401最終砲台ジェノサイド着弾", u"SE_Explosion", 1.0f, 0.25f, 80.0f, 3000.0f, 4.0f},
        // The carrier saucers: their hum, hits, crash and blasts; the 401's warp.
        {u"Q7キャリア301飛行", u"SE_Rotor", 0.8f, 0.45f, 30.0f, 1500.0f, 4.0f},
        {u"Q7キャリア301ダメージ", u"SE_VehicleHit", 0.9f, 0.7f, 10.0f, 800.0f, 4.0f},
        {u"Q7キャリア301墜落開始", u"SE_Explosion", 1.0f, 0.6f, 30.0f, 1500.0f, 4.0f},
        {u"Q7キャリア301爆発", u"SE_Explosion", 1.0f, 0.5f, 40.0f, 2000.0f, 4.0f},
        {u"Q7キャリア301墜落衝突", u"SE_Collapse", 1.0f, 0.5f, 40.0f, 2000.0f, 4.0f},
        {u"Q7キャリア飛行", u"SE_Rotor", 0.8f, 0.55f, 30.0f, 1500.0f, 4.0f},
        {u"Q7キャリアダメージ", u"SE_VehicleHit", 0.9f, 0.8f, 10.0f, 800.0f, 4.0f},
        {u"Q7キャリア墜落", u"SE_Explosion", 1.0f, 0.65f, 30.0f, 1500.0f, 4.0f},
        {u"Q7キャリア爆発", u"SE_Explosion", 1.0f, 0.45f, 40.0f, 2000.0f, 4.0f},
        {u"Q7キャリアワープアウト開始", u"SE_LaserHum", 0.9f, 0.4f, 30.0f, 1500.0f, 4.0f},
        {u"Q7キャリアワープアウト出現", u"SE_Zap", 1.0f, 0.5f, 30.0f, 1500.0f, 4.0f},
        // The chat wheel's step to a new direction; a chat line that has no voice.
        {u"チャットショートカット", u"SE_Cursor", 0.8f, 1.3f, 1.0f, 1000.0f, 4.0f},
        {u"音声無しチャット", u"SE_Decide", 0.8f, 1.5f, 1.0f, 1000.0f, 4.0f},
        // Mothership 301's parts. The big cannon: its rising charge hum, the
        // charged ping, the sweep's roar, its breaking, blasts, fall, hits.
        {u"母船UFO砲台チャージ", u"SE_LaserHum", 1.0f, 0.4f, 50.0f, 2000.0f, 4.0f},
        {u"母船UFO砲台チャージ完了", u"SE_Zap", 1.0f, 0.5f, 50.0f, 2000.0f, 4.0f},
        {u"母船UFO砲台発射", u"SE_LaserHum", 1.0f, 0.25f, 80.0f, 3000.0f, 4.0f},
        {u"母船UFO砲台破壊", u"SE_Explosion", 1.0f, 0.6f, 50.0f, 2000.0f, 4.0f},
        {u"母船UFO砲台爆発", u"SE_Explosion", 1.0f, 0.4f, 80.0f, 3000.0f, 4.0f},
        {u"母船UFO砲台ダメージ", u"SE_VehicleHit", 0.9f, 0.6f, 20.0f, 1000.0f, 4.0f},
        {u"母船UFO砲台墜落", u"SE_Collapse", 1.0f, 0.5f, 50.0f, 2500.0f, 4.0f},
        {u"母船UFO砲台命中", u"SE_Explosion", 0.9f, 0.9f, 20.0f, 800.0f, 4.0f},
        // The cannons: charge, the heavy shot, the beam guns and their hits,
        // breaking, the chain of blasts, the fall, hits on them.
        {u"母船UFO中型砲台チャージ", u"SE_LaserHum", 0.9f, 0.7f, 20.0f, 1200.0f, 4.0f},
        {u"母船UFO中型砲台発射", u"SE_TurretShot", 1.0f, 0.6f, 30.0f, 1500.0f, 4.0f},
        {u"母船UFO中型砲台ビーム", u"SE_Zap", 0.7f, 1.3f, 10.0f, 800.0f, 4.0f},
        {u"母船UFO中型砲台ビーム着弾", u"SE_BulletHit", 0.6f, 1.2f, 2.0f, 80.0f, 4.0f},
        {u"母船UFO中型砲台着弾", u"SE_BombThud", 0.9f, 0.8f, 10.0f, 500.0f, 4.0f},
        {u"母船UFO中型砲台破壊", u"SE_Explosion", 0.9f, 0.9f, 20.0f, 1200.0f, 4.0f},
        {u"母船UFO中型砲台爆発", u"SE_Explosion", 0.9f, 1.0f, 20.0f, 1200.0f, 4.0f},
        {u"母船UFO中型砲台ダメージ", u"SE_VehicleHit", 0.8f, 0.9f, 10.0f, 800.0f, 4.0f},
        {u"母船UFO中型砲台墜落", u"SE_Collapse", 0.9f, 0.8f, 20.0f, 1500.0f, 4.0f},
        // The panels: starting up, the laser and cannon shots, the cannon
        // shot's hit, breaking and the last blast.
        {u"母船UFOパネル起動", u"SE_TurretMotor", 0.9f, 0.6f, 30.0f, 1500.0f, 4.0f},
        {u"母船UFOパネルレーザー", u"SE_Zap", 0.7f, 1.6f, 10.0f, 800.0f, 4.0f},
        {u"母船UFOパネルキャノン", u"SE_TurretShot", 0.8f, 1.0f, 10.0f, 1000.0f, 4.0f},
        {u"母船UFOパネルキャノン命中", u"SE_BombThud", 0.8f, 1.1f, 5.0f, 400.0f, 4.0f},
        {u"母船UFOパネル破壊", u"SE_Explosion", 0.9f, 1.1f, 20.0f, 1000.0f, 4.0f},
        {u"母船UFOパネル爆発", u"SE_Explosion", 1.0f, 0.9f, 20.0f, 1200.0f, 4.0f},
        // Mothership 401's gun batteries: a hit, breaking, the last blast;
        // the laser's shot and the shots' hits; the rapid cannon's charge,
        // its burst and its marked bullets' hits.
        {u"母船401砲台ダメージ", u"SE_VehicleHit", 0.7f, 1.3f, 10.0f, 800.0f, 4.0f},
        {u"母船401砲台破壊", u"SE_Explosion", 0.8f, 1.3f, 15.0f, 1000.0f, 4.0f},
        {u"母船401砲台爆発", u"SE_Explosion", 0.9f, 1.1f, 20.0f, 1200.0f, 4.0f},
        {u"母船401砲台レーザー発射", u"SE_Zap", 0.6f, 1.7f, 10.0f, 900.0f, 4.0f},
        {u"母船401砲台着弾", u"SE_BulletHit", 0.6f, 1.3f, 2.0f, 80.0f, 4.0f},
        {u"母船401砲台プラズマ着弾", u"SE_Explosion", 0.8f, 1.2f, 8.0f, 400.0f, 4.0f},
        {u"母船401砲台連射チャージ", u"SE_LaserHum", 0.7f, 1.2f, 10.0f, 900.0f, 4.0f},
        {u"母船401砲台連射", u"SE_GatlingSpin", 0.7f, 1.5f, 10.0f, 900.0f, 4.0f},
        {u"母船401砲台連射着弾", u"SE_BulletHit", 0.5f, 1.6f, 2.0f, 60.0f, 4.0f},
        // A bombing plane's roar as it passes over, heard far off.
        {u"空爆機体通過", u"SE_Vernier", 1.0f, 0.5f, 50.0f, 1500.0f, 4.0f},
        // The transport ships' rotors and the delivery container knocking down.
        {u"ポーターズ飛行", u"SE_Rotor", 0.9f, 0.7f, 30.0f, 1500.0f, 4.0f},
        {u"コンテナ衝突", u"SE_BombThud", 0.9f, 0.7f, 10.0f, 600.0f, 4.0f},
        // Mothership 401's final generator: the hum while it releases, the release.
        {u"母船401排出ループ", u"SE_LaserHum", 0.8f, 0.45f, 40.0f, 2000.0f, 4.0f},
        {u"母船401排出", u"SE_Vernier", 0.8f, 0.5f, 30.0f, 1500.0f, 4.0f},
    };
    datakit::TpoWriter writer;
    for (const Preset& p : kPresets) {
        writer.Add(p.name, TpoNode::Array({TpoNode::String(p.cue), TpoNode::Float(p.volume), TpoNode::Float(p.pitch),
                                           TpoNode::Float(p.interior), TpoNode::Float(p.range),
                                           TpoNode::Float(p.cull)}));
    }
    return writer.Write(datakit::Endian::Big);
}

std::vector<SampleFile> MakeSoundFiles() {
    std::vector<SampleFile> files;
    auto add = [&](const std::string& name, std::vector<uint8_t> bytes) {
        files.push_back({kFolder + name, std::move(bytes)});
    };
    add("ZIVODED.ACF", Settings());

    // Music, streamed from its wave bank, the bank's header copied into the
    // cue sheet.
    std::vector<datakit::WaveEntry> musicWaves;
    static const int kTelop[8] = {0, 2, 4, 7, 4, 2, 1, 4};
    static const int kStaffRoll[8] = {4, 2, 0, 2, 5, 4, 2, 0};
    datakit::AcbSpec music = CueSheet("ZIVODED_MUSIC",
                                      {{kTitleMusicCue, TitleMusic()},
                                       {kEndingMusicCue, EndingMusic(6.0, 220.0, 0.5, kTelop)},
                                       {kStaffRollMusicCue, EndingMusic(6.0, 261.63, 0.375, kStaffRoll)},
                                       {kOnlineEndingJingleCue, FinalJingle()}},
                                      kMusicCategory, &musicWaves, 6, 2, true, true);
    const std::vector<uint8_t> musicBank = datakit::WriteAfs2(musicWaves);
    music.streamBank = true;
    music.streamHeaderCopy = datakit::Afs2HeaderOf(musicBank);
    add("ZIVODED_MUSIC.ACB", datakit::WriteAcb(music));
    add("ZIVODED_MUSIC.AWB", musicBank);

    // Effects, in the cue sheet's own wave bank.
    std::vector<datakit::WaveEntry> effectWaves;
    std::vector<float> decide = Silence(0.12), cursor = Silence(0.04), spot = Silence(0.1);
    std::vector<float> shellCase = Silence(0.08);
    AddNote(decide, 0.0, 0.12, 988.0, 0.45, 30.0);
    AddNote(cursor, 0.0, 0.04, 1500.0, 0.35, 80.0);
    // The spot marker's beep: a short high pip.
    AddNote(spot, 0.0, 0.1, 2093.0, 0.3, 25.0);
    // A placed bomb's beep: two short mid pips.
    std::vector<float> bombBeep = Silence(0.2);
    AddNote(bombBeep, 0.0, 0.06, 1760.0, 0.3, 40.0);
    AddNote(bombBeep, 0.1, 0.06, 1760.0, 0.3, 40.0);
    // A spent case on the ground: two bright, quickly dying metallic pings.
    AddNote(shellCase, 0.0, 0.08, 3100.0, 0.25, 70.0);
    AddNote(shellCase, 0.0, 0.08, 4650.0, 0.15, 90.0);
    datakit::AcbSpec effects = CueSheet("ZIVODED_SE",
                                        {{kDecideCue, decide},
                                         {"SE_Cancel", Sweep(0.12, 660.0, 440.0, 0.4)},
                                         {"SE_Cursor", cursor},
                                         {"SE_Explosion", Burst(0.7, 6.0, 0.6)},
                                         {"SE_BulletHit", Burst(0.08, 40.0, 0.4)},
                                         {"SE_Spot", spot},
                                         {kShellCaseCue, shellCase},
                                         {"SE_AntWalk", Chitter()},
                                         {"SE_AntScreech", Screech(0.35, 900.0, 600.0, 0.35)},
                                         {"SE_AntDeath", Screech(0.8, 700.0, 180.0, 0.4)},
                                         {"SE_AntBlood", Burst(0.3, 12.0, 0.45)},
                                         {"SE_AntSnap", Snap()},
                                         {"SE_AcidHit", Hiss(0.45, 0.3)},
                                         {"SE_Burn", Hiss(1.5, 0.25)},
                                         // A jet's steady roar, long enough for a flight's burst.
                                         {"SE_Vernier", Jet(4.0, 0.5)},
                                         {"SE_Flare", Hiss(2.0, 0.2)},
                                         {"SE_BombBeep", bombBeep},
                                         {"SE_BombThud", Burst(0.15, 25.0, 0.5)},
                                         {"SE_NestRumble", Rumble(1.2, 0.5)},
                                         {"SE_NestHit", Burst(0.25, 18.0, 0.6)},
                                         {"SE_Collapse", Rumble(1.8, 0.7)},
                                         {"SE_BeeBuzz", Buzz(1.2, 180.0, 0.3)},
                                         {"SE_BeeScreech", Screech(0.3, 1400.0, 1000.0, 0.3)},
                                         {"SE_BeeDeath", Screech(0.7, 1200.0, 300.0, 0.35)},
                                         {"SE_Reel", Reel()},
                                         // A lightning bolt's crackle and a pile's heavy thud.
                                         {"SE_Zap", Buzz(0.2, 110.0, 0.35)},
                                         {"SE_PileStrike", Burst(0.35, 9.0, 0.8)},
                                         // The gatling's whir: a buzz long enough to restart unheard.
                                         {"SE_GatlingSpin", Buzz(2.0, 140.0, 0.25)},
                                         // A sentry turret's sharp report.
                                         {"SE_TurretShot", Burst(0.1, 30.0, 0.55)},
                                         // The laser markers' hum, restarted when it ends.
                                         {"SE_LaserHum", Buzz(2.0, 240.0, 0.15)},
                                         // Vehicles: engines, tracks, knocks, water and the
                                         // turret's motor.
                                         {"SE_EngineIdle", Engine(30.0, 0.35), true},
                                         {"SE_EngineDrive", Engine(55.0, 0.4), true},
                                         {"SE_Track", Water(2.0, 0.0, 0.2, 0x7AC7u), true},
                                         {"SE_VehicleHit", Burst(0.3, 14.0, 0.7)},
                                         {"SE_Clunk", Clunk(180.0)},
                                         {"SE_Wade", Water(2.0, 0.0, 0.25, 0xAA7Eu), true},
                                         {"SE_Splash", Water(0.6, 6.0, 0.6, 0x5B1Au)},
                                         {"SE_TurretMotor", Motor(), true},
                                         {"SE_TurretStop", Clunk(120.0)},
                                         {"SE_Skid", Squeal(), true},
                                         {"SE_Rotor", Engine(11.0, 0.45), true}},
                                        kDefaultCategory, &effectWaves, 2, 1, false, false);
    effects.memoryWaveBank = datakit::WriteAfs2(effectWaves);
    add("ZIVODED_SE.ACB", datakit::WriteAcb(effects));

    // Voices: the shared radio cue sheet and one wave-name list a language.
    std::vector<datakit::WaveEntry> radioWaves;
    std::vector<float> radio = Silence(0.4);
    AddNote(radio, 0.0, 0.12, 1200.0, 0.35, 10.0);
    AddNote(radio, 0.2, 0.12, 1200.0, 0.35, 10.0);
    datakit::AcbSpec radioSheet =
        CueSheet("VELTRA4_VOICE_MUSEN", {{kRadioCue, radio}}, kVoiceCategory, &radioWaves, 2, 1, false, false);
    radioSheet.memoryWaveBank = datakit::WriteAfs2(radioWaves);
    add("VELTRA4_VOICE_MUSEN.ACB", datakit::WriteAcb(radioSheet));
    struct Language {
        const char* list;
        const char* bank;
        double hz;
    } const kLanguages[] = {{"VELTRA4_VOICE_LIST.AWE", "VELTRA4_VOICE.AWB", 180.0},
                            {"VELTRA4_VOICE_LIST_EN.AWE", "VELTRA4_VOICE_EN.AWB", 140.0}};
    for (const Language& language : kLanguages) {
        std::vector<datakit::WaveName> names = {{kVoiceLine, 0}};
        // The versus menus' calls and the create-room greetings share the
        // mission-start line.
        for (const char* cue : {"E110_34", "E110_35", "E110_36", "E110_44", "E110_45"}) names.push_back({cue, 0});
        std::vector<datakit::WaveEntry> waves = {{0, Encode(VoiceLine(language.hz), 1, false)}};
        // The soldiers' talk: each voice letter a pitch, each kind of line a
        // shape; every cue of the talk document names one of these.
        for (int32_t letter = 0; letter < kSoldierVoices; ++letter) {
            for (int32_t shape = 0; shape < kTalkShapes; ++shape) {
                const auto id = static_cast<uint16_t>(1 + letter * kTalkShapes + shape);
                waves.push_back({id, Encode(TalkLine(language.hz * (1.0 + 0.35 * letter), shape), 1, false)});
            }
        }
        for (const TalkCue& cue : TalkCues())
            names.push_back({cue.name, static_cast<uint16_t>(1 + cue.letter * kTalkShapes + cue.shape)});
        add(language.list, datakit::WriteWaveNameList(names, datakit::Endian::Big));
        add(language.bank, datakit::WriteAfs2(waves));
    }
    return files;
}

}  // namespace

std::vector<SampleFile> SoundFiles() {
    // Encoding is the slow part of the sample data; the bytes never change,
    // so they are made once a process.
    static const std::vector<SampleFile> kFiles = MakeSoundFiles();
    return kFiles;
}

std::vector<datakit::CpkFileSpec> SoundArchiveEntries() {
    return {ArchiveEntry("Sound", "SEPRESET.TPO", Presets())};
}

}  // namespace sampledata
