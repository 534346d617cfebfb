#pragma once
// The sample data set: a small, complete set of game data in the engine's own
// formats, made from our own content, so that the program runs end to end
// without any original data. The same bytes every time (no clocks, no
// randomness). Single-threaded; used by the sample-data program and by tests,
// never by the game.
#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

// One file of the set, by its path below the data folder ('/' separated).
struct SampleFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// The game archives, in the order the program binds them: "Root.cpk" (text
// tables, menu groups, sound presets, the logo movie, the sample scene),
// "DX11.cpk" (textures), "Chunk01.cpk" (online phrases).
std::vector<SampleFile> BuildArchives();

// Loose folders the program expects beside the archives ("sound/pc").
std::vector<std::string> LooseFolders();

// The loose files of those folders: the sound banks and the settings file.
std::vector<SampleFile> BuildLooseFiles();

// Every file of the set: the archives, then the loose files.
std::vector<SampleFile> BuildSampleFiles();

// What WriteSampleData did.
struct WriteReport {
    int written = 0;    // files created or replaced
    int unchanged = 0;  // files already holding the same bytes
};

// Writes the set below folder, creating the folders it needs. A file that
// already holds the same bytes is left untouched (so a second run changes no
// time stamps); others are written to a temporary name and renamed into
// place, so an interrupted run never leaves a half archive. False, with a
// trace line naming the path, when a folder or file cannot be written.
bool WriteSampleData(const std::string& folder, WriteReport* report = nullptr);

// WriteSampleData with the files already built (BuildSampleFiles), for a
// caller that writes one set more than once.
bool WriteSampleFiles(const std::string& folder, const std::vector<SampleFile>& files,
                      WriteReport* report = nullptr);

}  // namespace sampledata
