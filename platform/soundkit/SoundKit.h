#pragma once
// Our own sound kit: players that start cues of the loaded cue sheets (or
// single waves of a wave bank) on voices taken from voice pools, a mixer that
// decodes HCA streams (from memory or piece by piece from wave-bank files),
// resamples by pitch, pans by angle and interior distance into a stereo or
// 5.1 mix and applies player, category and fade gains (waves of the mixing
// variant go through the HCA-MX mixers of the format library, whose mix is
// added to the kit's; they play at their mixer's rate, without pitch, and
// fade by blocks of 128 samples), and an output: SDL2
// audio on its own callback thread, a null sink that keeps time, or a capture
// sink that keeps the mix in memory for tests. The bank and codec formats
// are the format library's (formats/).
//
// Threads: Initialize, Finalize and the pool, player and bank set-up belong
// to one thread (the engine's main thread); player parameters, starts, stops
// and queries may come from any thread and take the kit's lock. With the
// kit's own threads (thread model 0) a server thread refills streamed waves,
// runs the HCA-MX mixers' frame and asks raw-PCM players for data 60 times a
// second, and the output thread
// mixes; with the user thread model nothing runs unless the owner calls
// ExecuteServer / RenderCapture (deterministic tests). Every call on an
// empty or stale handle does nothing (the engine does not check results
// during set-up). Volumes are linear factors, pitches cents, angles degrees,
// rates Hz, times milliseconds unless named.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/HcaMx.h"

namespace audio {
class CueSheetBank;
class WaveBank;
class SoundFileAccess;
}  // namespace audio

namespace pal::soundkit {

// Where the mix goes.
enum class Sink {
    Default,  // VEXARA_AUDIO: "sdl" or "null"; unset: SDL where a device opens, else null
    Sdl,
    Null,
    Capture,  // kept in memory; RenderCapture makes more in the user thread model
};

constexpr int32_t kThreadModelOwn = 0;   // the kit's server and output threads
constexpr int32_t kThreadModelUser = 1;  // the owner drives the kit

// The mixing variant's configuration (defaults as the kit documents them).
// Its mixers' output channels go to the mix's channels of the same number.
using HcaMxConfig = audio::HcaMxConfig;

struct Config {
    int32_t threadModel = kThreadModelOwn;
    float serverFrequency = 60.0f;
    int32_t maxVirtualVoices = 142;
    float maxPitch = 1200.0f;            // cents either way
    int32_t outputChannels = 6;          // 2 or 6 (L, R, C, LFE, Ls, Rs)
    int32_t outputSamplingRate = 48000;
    HcaMxConfig hcaMx;
    Sink sink = Sink::Default;
    int32_t maxCategories = 64;
    int32_t maxCategoryGroups = 16;
    int32_t categoriesPerPlayback = 4;
};

// Messages go to the error callback as finished texts with the result code.
using ErrorCallback = void (*)(const char* message, uint32_t param1, uint32_t param2);
using AllocateFn = void* (*)(void* user, uint32_t size);
using FreeFn = void (*)(void* user, void* memory);

void SetErrorCallback(ErrorCallback callback);
// Kept for the owner's allocations; the kit's own memory comes from the C++ runtime.
void SetAllocator(AllocateFn allocate, FreeFn free, void* user);
// The files the bank library reads (wave banks, the settings file); null:
// loose files by path. Set before Initialize.
void SetFileAccess(audio::SoundFileAccess* files);
// The message text of a message and its parameter words: a bare code gets
// its result code's text appended.
std::string FormatMessage(const char* message, uint32_t param1, uint32_t param2);

// False (with the kit's message) for a configuration the kit refuses; a
// second call without Finalize is refused too.
bool Initialize(const Config& config);
void Finalize();
bool IsInitialized();
// The sink in use ("sdl", "null" or "capture"); empty before Initialize.
std::string SinkName();
// Why the mix goes to the null sink although sound was wanted (no SDL audio,
// or no device opens, with SDL's reason); empty while a device plays, or when
// the null or capture sink was asked for.
std::string SilentReason();
const Config& GetConfig();

// One step of the server's work (refill streamed waves, raw-PCM data
// requests); the user thread model calls it, the own thread model may.
void ExecuteServer();
// The main thread's once-a-frame work: playbacks that ended are forgotten.
void ExecuteMain();

// Streaming buffers: an id (-1 on failure) and its removal.
int32_t CreateStreamingBuffer(int32_t maxStreams, int32_t maxBitsPerSecond);
void DestroyStreamingBuffer(int32_t id);

// Voice pools. A player takes voices from the pools that carry its pool
// identifier and can play the wave's format.
enum class VoiceFormat : int32_t { Hca = 0, HcaMx = 1, RawPcm = 2 };
struct VoicePoolConfig {
    uint32_t identifier = 0;
    int32_t numVoices = 8;
    int32_t maxChannels = 2;
    int32_t maxSamplingRate = 48000;
    bool streaming = false;
    int32_t rawPcmFormat = 0;  // 0: 16-bit signed samples
};
struct VoicePool;
VoicePool* AllocateHcaVoicePool(const VoicePoolConfig& config);
VoicePool* AllocateHcaMxVoicePool(const VoicePoolConfig& config);
VoicePool* AllocateRawPcmVoicePool(const VoicePoolConfig& config);
void FreeVoicePool(VoicePool* pool);
// Voices of the pool now playing (diagnostics and tests).
int32_t ActiveVoiceCount(const VoicePool* pool);

// Global settings, through the bank library; categories by name and their volumes.
bool RegisterSettingsFile(const char* path);
void UnregisterSettings();
void AttachDspBusSetting(const char* name);
void DetachDspBusSetting();
// The category id of a name, or 0xFFFFFFFF.
uint32_t CategoryIdFromName(const char* name);
void SetCategoryVolume(uint32_t categoryId, float volume);
float GetCategoryVolume(uint32_t categoryId);

// Players.
struct Player;
struct PlayerConfig {
    uint32_t voicePoolIdentifier = 0;
};
Player* CreatePlayer(const PlayerConfig& config);
void DestroyPlayer(Player* player);
void SetVoicePoolIdentifier(Player* player, uint32_t identifier);

// Parameters applied at the next start or playback update.
void ResetParameters(Player* player);
void SetPanType(Player* player, int32_t type);
void SetVolume(Player* player, float volume);
void SetPitch(Player* player, float cents);
void SetPan3dAngle(Player* player, float degrees);       // + turns towards the left
void SetPan3dInteriorDistance(Player* player, float distance);  // 0 centred .. 1 fully panned
void SetCategoryById(Player* player, uint32_t categoryId);
void UnsetCategories(Player* player);
void SetVoicePriority(Player* player, int32_t priority);  // -255 .. 255
void SetReleaseTime(Player* player, float milliseconds);   // of Stop with release
// What the next start plays: a cue of a cue sheet, or one wave of a wave bank.
void SetCueIndex(Player* player, audio::CueSheetBank* bank, int32_t index);
void SetWaveId(Player* player, audio::WaveBank* bank, int32_t waveId);
void SetFormat(Player* player, VoiceFormat format);
void SetNumChannels(Player* player, int32_t channels);
void SetSamplingRate(Player* player, int32_t rate);

// Playbacks: ids from 0 up; -1 when nothing started.
constexpr int32_t kPlaybackStop = 0;
constexpr int32_t kPlaybackPrep = 1;
constexpr int32_t kPlaybackPlaying = 2;
constexpr int32_t kPlaybackRemoved = 3;  // ended, stopped or never known

int32_t Start(Player* player);
void UpdatePlayback(Player* player, int32_t playbackId);
int32_t GetPlaybackStatus(int32_t playbackId);
void StopPlayback(int32_t playbackId);  // fades out over the player's release time
void StopPlaybackWithoutReleaseTime(int32_t playbackId);
// Holds a playback where it is (it stays playing but mixes nothing) or lets
// it go on.
void PausePlayback(int32_t playbackId, bool paused);
// Stops every playback of a player, or every playback when null.
void StopAll(Player* player);
// Samples played of a playback at its wave's rate (diagnostics and tests).
int64_t GetPlaybackSamples(int32_t playbackId);

// Raw-PCM players (voice chat): 16-bit mono samples handed in by the owner.
// The data request comes on the server thread, without the kit's lock held;
// inside it the owner may call SetData or DeferCallback.
using DataRequestCallback = void (*)(void* user, Player* player);
void SetDataRequestCallback(Player* player, DataRequestCallback callback, void* user);
void SetData(Player* player, const int16_t* samples, size_t count);
void DeferCallback(Player* player);
// 0 stop, 1 prep, 2 playing, 3 ended, 4 error.
int32_t GetPlayerStatus(Player* player);

// The capture sink: renders `frames` more frames (user thread model) and
// hands out what was captured so far, interleaved at the output's channels.
// Before each piece of 256 frames the server steps `serverSteps` times, as
// often as it would in their time and more; with 0 the output outruns it.
void RenderCapture(size_t frames, int serverSteps = 4);
std::vector<float> TakeCapture();

// The number of sound-input devices (microphones) SDL's audio reports; 0
// while SDL's audio is not started. Main thread. Tests set the answer with
// SetInputDeviceCountOverride (a negative count restores SDL's).
int32_t CountInputDevices();
void SetInputDeviceCountOverride(int32_t count);

}  // namespace pal::soundkit
