// One arbitrary parameter file (".tpo") handed to the factory of every row of
// the game's creation-by-name table that binds a class, as the console's
// `object` line or a generator would make it, whatever class the file names:
// each constructor reads the keys it knows (models, controllers, bundles,
// ragdolls and the files they name, which the sample data's object files
// name and the folder holds), then the objects step a few times and go.
// Every key is read, defaulted or refused, never a crash. The sample data's
// object files are the first corpus entries.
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
};
Scene* g_scene = nullptr;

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
    for (const auto& entries : {sampledata::GiantAntEntries(), sampledata::NestEntries(), sampledata::SoldierEntries()}) {
        for (const datakit::CpkFileSpec& entry : entries) {
            const std::string path = entry.directory.empty() ? entry.name : entry.directory + "/" + entry.name;
            modelfuzz::WriteFile(Upper(path), entry.data);
            if (EndsWith(entry.name, ".tpo")) fuzzseeds::WriteSeed(entry.name, entry.data);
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
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return modelfuzz::SetUp("vexara_fuzz_game_parameters", &MakeScene,
                            [] {
                                g_scene->system->EndScene();
                                g_scene->archives.clear();
                            })
               ? 0
               : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    modelfuzz::WriteFile("FUZZ.TPO", std::vector<uint8_t>(data, data + size));
    // A fresh cache: the file changes with every input.
    tpk::fs::FileBufferCacheBase cache;
    xgs::game::System& system = *g_scene->system;
    system.SetFileCache(&cache);
    tpk::fs::FileBufferHandle file;
    if (file.Open(tpk::fs::PathKey(u"app:/fuzz.tpo"), cache) && file.Data()) {
        const void* blob = file.Data();
        const SceneObjectFactoryRow* rows = SceneObjectFactoryTable();
        std::vector<xgs::game::SceneObjectHandle> made;
        for (size_t i = 0; i < kSceneObjectFactoryCount; ++i) {
            if (!rows[i].make) continue;
            xgs::game::SceneObject::FactoryBase* factory = system.GetSceneObjectFactory(rows[i].name);
            if (!factory) continue;
            // As the scene system's creation from a parameter file does, with
            // the row's factory in place of the class the file names.
            tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
            world.SetRow(3, {static_cast<float>(i), 0.0f, 0.0f, 1.0f});
            xgs::game::SceneObject::InitParamBase param;
            xgs::game::SceneObjectHandle object;
            param.world = &world;
            param.source = &file;
            param.params = &blob;
            param.selfHolder = &object;
            factory->Create(param);
            if (!object) continue;
            system.AddPending(object);
            made.push_back(object);
        }
        for (int step = 0; step < 3; ++step) system.Step(1);
        for (const xgs::game::SceneObjectHandle& object : made)
            if (!object->IsRemoving()) object->Remove();
        made.clear();
        system.Step(1);
    }
    file.Release();
    system.SetFileCache(nullptr);
    modelfuzz::AfterInput();
    return 0;
}
