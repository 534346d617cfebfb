#pragma once
// Writes a map's placement file ("map.mapb", "MAPB" version 2) and object
// table ("map.mapo", "MAPO" version 0) in either byte order: every table and
// record the map loader reads. Names are UTF-16 little-endian in either
// order (the loader's conversion leaves strings alone); environment blobs
// are written as given. Pure; any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

struct MapbClassSpec {
    int32_t kind = 0;
    std::optional<std::vector<uint8_t>> params;  // a tpo blob; none: offset 0
    std::u16string name;                         // empty: offset 0
    float durability = 100.0f;
    float radius = 1.0f;
    uint32_t collision = 0;  // non-zero: the model has a collision resource
    // Up to three LOD models {name (empty: offset 0), switch distance}.
    std::vector<std::pair<std::u16string, float>> lods;
};

struct MapbEntrySpec {
    int32_t classIndex = 0;  // -1: no class record
    float position[3] = {};
    float angles[3] = {};  // degrees about x, y, z
    uint32_t seed = 0;
    std::optional<std::vector<uint32_t>> links;  // placement indices; none: offset 0
    uint32_t key[4] = {};
};

struct MapbGrassKindSpec {
    std::u16string name;
    std::vector<std::array<uint16_t, 4>> elements;
};

struct MapbCablePointSpec {
    float position[3] = {};
    uint32_t word = 0;
};

struct MapbSpec {
    std::vector<uint16_t> halfWords;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::vector<MapbClassSpec> classes;
    std::vector<MapbEntrySpec> entries;
    // Up to ten environment tables (the first nine the weather variants); an
    // empty blob is written as absent.
    std::vector<std::vector<uint8_t>> environments;
    std::vector<uint8_t> sharedEnvironment;  // empty: absent
    bool grass = false;
    std::vector<std::array<float, 3>> grassPoints;
    std::vector<MapbGrassKindSpec> grassKinds;
    bool cable = false;
    std::vector<MapbCablePointSpec> cablePoints;
    std::vector<std::array<uint16_t, 2>> cablePairs;
    std::vector<uint32_t> cableValues;
    // When given, the value table becomes the kind-name table: one offset
    // per name, counted from its own entry, to the name (UTF-16 little-endian,
    // zero-ended) written after the table; cableValues is then ignored.
    std::vector<std::u16string> cableKindNames;
    uint32_t version = 2;
};

std::vector<uint8_t> WriteMapb(const MapbSpec& spec, Endian endian = Endian::Little);

// The cable section alone, as a placement file with these points, pairs and
// kind names holds it (little-endian).
std::vector<uint8_t> WriteCableSection(const std::vector<MapbCablePointSpec>& points,
                                       const std::vector<std::array<uint16_t, 2>>& pairs,
                                       const std::vector<std::u16string>& names);
// A cable kind's ".erb" parameter file: "strings" holds an unused name and
// the texture, "rules" the texture's index 1, the wire width, one offset a
// wire and the standard probe's three numbers.
std::vector<uint8_t> WriteCableKind(const std::u16string& texture, float width, const std::vector<float>& offsets);

// One crash piece record of an object record (56 bytes; names and vectors
// written after the tables). Empty names and absent vectors write offset 0.
// A structure's parts are such records too: kind 0 stands with the core, 1 is
// an effect piece, 3 (or 2 and above with flags 1 or 2) breaks on its own.
struct MapoPieceSpec {
    uint8_t kind = 0;  // 1: an effect piece of the fixed remainder
    uint8_t flags = 0;
    std::u16string collision;  // the effect piece's static collision ("<model>.hkt")
    bool hasRotation = false;
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};
    bool hasPosition = false;
    std::array<float, 3> position{};
    bool hasTint = false;
    std::array<float, 4> tint{1.0f, 1.0f, 1.0f, 1.0f};
    std::u16string debrisModel;      // the falling pieces' model
    std::u16string debrisCollision;  // their bodies, one per node
    float distance = 0.0f;
    std::u16string model;  // the effect piece's drawn model
    float lod1Distance = 0.0f;
    std::u16string lod1Model;
    float lod2Distance = 0.0f;
    std::u16string lod2Model;
    std::u16string sound;  // the part's crash sound key in the map's "Sound" parameters
};

// What a placement's object record says about its collapse: words 1 to 5 of
// its seven-word record (the piece list and its count, the radius, the
// remainder's model and collision) and, for a structure with a second part
// list, word 6: the offset of that list's header {offset of its elements
// from the header, count, view distance}. The other words stay as given.
struct MapoObjectSpec {
    uint32_t record = 0;  // index in `records`
    float radius = 0.0f;  // a structure's view distance
    std::u16string model;
    std::u16string collision;
    std::vector<MapoPieceSpec> pieces;
    bool secondList = false;
    float secondViewDistance = 0.0f;
    std::vector<MapoPieceSpec> secondPieces;
};

struct MapoSpec {
    // One seven-word record per placement entry.
    std::vector<std::array<uint32_t, 7>> records;
    std::vector<MapoObjectSpec> objects;
    std::vector<std::array<uint32_t, 3>> triples;
    std::vector<std::array<uint32_t, 14>> wide;  // 56-byte records; word 0 is kept as stored
    std::vector<uint32_t> values;
    std::vector<std::array<uint32_t, 3>> triples2;
    std::vector<std::array<float, 4>> vectors;
    std::vector<std::array<float, 4>> vectors2;
    std::vector<uint16_t> halfWords;
    std::vector<std::array<uint32_t, 7>> tail;  // three words and a vector
    uint32_t version = 0;
};

std::vector<uint8_t> WriteMapo(const MapoSpec& spec, Endian endian = Endian::Little);

}  // namespace datakit
