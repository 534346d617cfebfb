// One arbitrary parameter file (".tpo") handed to the factory of one row of
// the game's creation-by-name table that binds a class, as the console's
// `object` line or a generator would make it, whatever class the file names:
// the input's first byte picks the row (among those that make objects,
// modulo their number), the rest is the file. The constructor reads the keys
// it knows (models, controllers, bundles, ragdolls and the files they name,
// which the sample data's object files name and the folder holds), then the
// object steps a few times and goes. Every key is read, defaulted or
// refused, never a crash. The sample data's object files, each given to its
// own class's row, are the first corpus entries; one object of each of
// their classes stays for the whole run, so that an input pays for its own
// object and not for preparing the same files again.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/fs/FileBufferCache.h"
#include "fuzz/MemoryFiles.h"
#include "fuzz/ModelFuzzScene.h"
#include "fuzz/SeedFiles.h"
#include "framework/scene/System.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameObjectStartup.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "graphics/model/ResourceArchive.h"
#include "tools/sampledata/GiantAntData.h"
#include "tools/sampledata/NestData.h"
#include "tools/sampledata/SoldierData.h"

namespace {

struct Scene {
    xgs::game::PhysicsWorld holder;
    xgs::game::System* system = nullptr;
    // Held for the whole run, so that objects find their models read.
    std::vector<tpm::res::ResourceArchive> archives;
    // The rows whose class is built: the first byte of an input picks one.
    std::vector<const SceneObjectFactoryRow*> rows;
    std::vector<xgs::game::SceneObjectHandle> keepers;
};
Scene* g_scene = nullptr;

// The made row of the class a parameter file names; -1 when none.
int RowOfFile(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> storage((bytes.size() + 3) / 4);
    if (!bytes.empty()) std::memcpy(storage.data(), bytes.data(), bytes.size());
    tpk::TpoDocument document;
    if (!document.Attach(storage.data(), bytes.size())) return -1;
    const char16_t* name = document.GetString(u"xgs_scene_object_class");
    if (!name) return -1;
    for (size_t i = 0; i < g_scene->rows.size(); ++i)
        if (std::u16string(g_scene->rows[i]->name) == name) return static_cast<int>(i);
    return -1;
}

// Creates what the row's factory makes of the file at the x position given;
// an empty handle when it makes nothing.
xgs::game::SceneObjectHandle Make(const SceneObjectFactoryRow& row, tpk::fs::FileBufferHandle& file, float x) {
    xgs::game::SceneObject::FactoryBase* factory = g_scene->system->GetSceneObjectFactory(row.name);
    xgs::game::SceneObjectHandle object;
    if (!factory || !file.Data()) return object;
    // As the scene system's creation from a parameter file does, with the
    // row's factory in place of the class the file names.
    const void* blob = file.Data();
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(3, {x, 0.0f, 0.0f, 1.0f});
    xgs::game::SceneObject::InitParamBase param;
    param.world = &world;
    param.source = &file;
    param.params = &blob;
    param.selfHolder = &object;
    factory->Create(param);
    if (object) g_scene->system->AddPending(object);
    return object;
}

bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool MakeScene() {
    // The sample objects' files, where their parameter files look for them.
    std::vector<datakit::CpkFileSpec> objectFiles;
    for (const auto& entries : {sampledata::GiantAntEntries(), sampledata::NestEntries(), sampledata::SoldierEntries()}) {
        for (const datakit::CpkFileSpec& entry : entries) {
            const std::string path = entry.directory.empty() ? entry.name : entry.directory + "/" + entry.name;
            modelfuzz::WriteFile(Upper(path), entry.data);
            if (EndsWith(entry.name, ".tpo")) objectFiles.push_back(entry);
        }
    }
    g_scene = new Scene;
    for (const auto& entries : {sampledata::GiantAntEntries(), sampledata::NestEntries(), sampledata::SoldierEntries()}) {
        for (const datakit::CpkFileSpec& entry : entries) {
            if (!EndsWith(entry.name, ".rab") && !EndsWith(entry.name, ".mrab")) continue;
            const std::string path = "app:/" + entry.directory + "/" + entry.name;
            tpm::res::ResourceArchive& archive = g_scene->archives.emplace_back();
            archive.Open(tpk::text::Utf8ToUtf16(path).c_str());
        }
    }
    xgs::game::PhysicsWorld::SetScene(&g_scene->holder);
    g_scene->system = xgs::game::System::CreateInstance();
    g_scene->system->SetPhysicsWorld(&g_scene->holder);
    CollisionFilter::CreateInstance();
    TeamManager::CreateInstance();
    AttackTargetManager::CreateInstance();
    InstallGameObjects();
    RegisterSceneObjectFactories(*g_scene->system);
    g_scene->system->BeginScene();
    fuzzfiles::InstallMemoryReader();
    const SceneObjectFactoryRow* rows = SceneObjectFactoryTable();
    for (size_t i = 0; i < kSceneObjectFactoryCount; ++i)
        if (rows[i].make && g_scene->system->GetSceneObjectFactory(rows[i].name)) g_scene->rows.push_back(&rows[i]);
    if (g_scene->rows.empty()) return false;
    for (const datakit::CpkFileSpec& entry : objectFiles) {
        const int row = RowOfFile(entry.data);
        if (row < 0) continue;
        std::vector<uint8_t> seed{static_cast<uint8_t>(row)};
        seed.insert(seed.end(), entry.data.begin(), entry.data.end());
        fuzzseeds::WriteSeed(entry.name, seed);
        // The keeper: made from the file where the objects find it, still.
        const std::string path = entry.directory.empty() ? entry.name : entry.directory + "/" + entry.name;
        tpk::fs::FileBufferHandle file;
        if (!file.Open(tpk::fs::PathKey(tpk::text::Utf8ToUtf16("app:/" + path)))) continue;
        xgs::game::SceneObjectHandle keeper = Make(*g_scene->rows[static_cast<size_t>(row)], file, -1000.0f);
        if (!keeper) continue;
        keeper->DisableUpdates(0xFF);
        g_scene->keepers.push_back(keeper);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return modelfuzz::SetUp("vexara_fuzz_game_parameters", &MakeScene,
                            [] {
                                for (const xgs::game::SceneObjectHandle& keeper : g_scene->keepers) keeper->Remove();
                                g_scene->keepers.clear();
                                g_scene->system->EndScene();
                                g_scene->archives.clear();
                            })
               ? 0
               : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_scene) return 0;
    const SceneObjectFactoryRow& row = *g_scene->rows[(size > 0 ? data[0] : 0) % g_scene->rows.size()];
    fuzzfiles::Put(u"APP:\\FUZZ.TPO", size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
    // A fresh cache: the file changes with every input.
    tpk::fs::FileBufferCacheBase cache;
    xgs::game::System& system = *g_scene->system;
    system.SetFileCache(&cache);
    tpk::fs::FileBufferHandle file;
    if (file.Open(tpk::fs::PathKey(u"app:/fuzz.tpo"), cache) && file.Data()) {
        xgs::game::SceneObjectHandle object = Make(row, file, 0.0f);
        if (object) {
            for (int step = 0; step < 3; ++step) system.Step(1);
            if (!object->IsRemoving()) object->Remove();
            object = {};
            system.Step(1);
        }
    }
    file.Release();
    system.SetFileCache(nullptr);
    modelfuzz::AfterInput();
    return 0;
}
