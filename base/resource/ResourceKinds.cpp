/*
 * Binds file extensions to loader functions and does the loading for two families of files. Files
 * of a held kind are passed to the holder that a subsystem stored in g_holders, and the resource
 * keeps the reference it gets back. Parameter files are opened through the file buffer cache and
 * searched for the names of further files, which go back to the resource manager in the
 * dependencies buffer. Both load in their constructor, and CreateResourceOf turns a failure into
 * an empty handle. A holder has to be set before the first file of its kind is created, because
 * the constructor looks it up just once.
 */
#include "base/resource/ResourceKinds.h"

#include <atomic>

#include "base/resource/TextTable.h"
#include "base/text/DebugPrint.h"

namespace tpk::res {

namespace {

// One slot per held kind, null until a subsystem sets it. Atomic because the loader thread reads a
// slot that another thread may have written.
std::atomic<ResourceHolder*> g_holders[static_cast<int32_t>(HeldKind::Count)];

const char* HeldKindName(HeldKind kind) {
    switch (kind) {
        case HeldKind::Texture:
            return "texture";
        case HeldKind::Archive:
            return "resource archive";
        case HeldKind::PhysicsFile:
            return "physics file";
        case HeldKind::Map:
            return "map";
        case HeldKind::SoundBank:
            return "sound bank";
        case HeldKind::Count:
            break;
    }
    return "?";
}

// Guards the index into g_holders: Count itself is refused, since the array ends one slot before
// it.
bool IsHeldKind(HeldKind kind) { return kind >= HeldKind::Texture && kind < HeldKind::Count; }

// Appends the element's text; an element of another type would be read as
// an offset into arbitrary bytes, so it is skipped.
void AppendText(const TpoValue* element, const char16_t* key, int32_t index, ut::Buffer<WideString>& out) {
    if (!element) return;
    const char16_t* text = element->GetString();
    if (!text) {
        DebugPrint(u"TpoFileResource: element %d of \"%ls\" is no text (type %d); skipped\n", index, key,
                   element->type);
        return;
    }
    out.Append(WideString(text));
}

// A missing key returns null without a trace, as the keys are optional; a value of the wrong type
// is traced.
const TpoValue* FindArray(const TpoDocument& document, const char16_t* key) {
    const TpoValue* value = document.FindValue(key);
    if (!value) return nullptr;
    if (!value->Is(TpoValueType::Array)) {
        DebugPrint(u"TpoFileResource: \"%ls\" is no array (type %d); skipped\n", key, value->type);
        return nullptr;
    }
    return value;
}

void AppendEvery(const TpoDocument& document, const char16_t* key, ut::Buffer<WideString>& out) {
    const TpoValue* array = FindArray(document, key);
    if (!array) return;
    for (int32_t i = 0; i < array->GetArrayCount(); ++i) AppendText(array->GetElement(i), key, i, out);
}

void AppendFirst(const TpoDocument& document, const char16_t* key, ut::Buffer<WideString>& out) {
    const TpoValue* array = FindArray(document, key);
    if (array) AppendText(array->GetElement(0), key, 0, out);
}

// Accepts the model list directly or wrapped in one more array. Both [["m", "n"], "s"] and [[["m",
// "n"]], "s"] append "m" and then "s", and trace "2:m".
void AppendAnimationModel(const TpoDocument& document, ut::Buffer<WideString>& out) {
    static constexpr const char16_t* kKey = u"animation_model";
    const TpoValue* array = FindArray(document, kKey);
    if (!array) return;
    const TpoValue* model = array->GetElement(0);
    if (model && model->Is(TpoValueType::Array)) {
        const TpoValue* inner = model->GetElement(0);
        if (inner && inner->Is(TpoValueType::Array)) model = inner;
        const TpoValue* first = model->GetElement(0);
        // AppendText may skip its element. Without the comparison of counts, the trace would name
        // an older dependency or read the back of an empty buffer.
        const uint64_t before = out.Count();
        AppendText(first, kKey, 0, out);
        if (out.Count() > before) DebugPrint(u"%d:%ls\n", model->GetArrayCount(), out.Back().c_str());
    } else if (model) {
        DebugPrint(u"TpoFileResource: first element of \"%ls\" is no array (type %d); skipped\n", kKey, model->type);
    }
    // The second text is optional, so an element of another type is passed over here without the
    // trace line AppendText would write.
    const TpoValue* second = array->GetElement(1);
    if (second && second->Is(TpoValueType::String)) AppendText(second, kKey, 1, out);
}

// Held files name no further files; the dependencies parameter is there only to suit the callers,
// whose signature LoaderCallback fixes.
template <typename Kind>
ResourceManager::Handle CreateHeld(const fs::PathKey& path, ut::Buffer<WideString>& dependencies) {
    (void)dependencies;
    return CreateResourceOf<Kind>(path);
}

}  // namespace

// Replacing or removing a holder affects only resources created afterwards: existing ones keep the
// pointer they acquired from and still release through it.
void SetResourceHolder(HeldKind kind, ResourceHolder* holder) {
    if (!IsHeldKind(kind)) {
        DebugPrint("SetResourceHolder: unknown kind %d\n", static_cast<int32_t>(kind));
        return;
    }
    g_holders[static_cast<int32_t>(kind)].store(holder);
}

ResourceHolder* GetResourceHolder(HeldKind kind) {
    return IsHeldKind(kind) ? g_holders[static_cast<int32_t>(kind)].load() : nullptr;
}

template <HeldKind Kind, bool ReleaseOnDestroy>
HeldFileResource<Kind, ReleaseOnDestroy>::HeldFileResource(const fs::PathKey& path) {
    // Kept in the object so that the destructor gives the reference back to the holder it came
    // from, whatever the slot contains by then.
    m_holder = GetResourceHolder(Kind);
    if (!m_holder) {
        DebugPrint(u"ResourceManager: no loader for %ls (%hs files are not wired yet)\n", path.Text().c_str(),
                   HeldKindName(Kind));
        // m_loaded stays false, so the manager records nothing and a later request for the same
        // path tries again.
        return;
    }
    m_reference = m_holder->Acquire(path);
    m_loaded = m_reference != nullptr;
}

template <HeldKind Kind, bool ReleaseOnDestroy>
HeldFileResource<Kind, ReleaseOnDestroy>::~HeldFileResource() {
    // A non-null m_reference implies a non-null m_holder, so one test covers both. After a failed
    // Acquire there is nothing to give back.
    if (ReleaseOnDestroy && m_reference) m_holder->Release(m_reference);
}

// The member definitions are in this source file, so other sources link against these
// instantiations. A new kind needs a line here whose release flag matches its alias in the header.
template class HeldFileResource<HeldKind::Texture, true>;
template class HeldFileResource<HeldKind::Archive, true>;
template class HeldFileResource<HeldKind::PhysicsFile, true>;
template class HeldFileResource<HeldKind::Map, false>;
template class HeldFileResource<HeldKind::SoundBank, true>;

TpoFileResource::TpoFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies)
    : DefaultFileResource(path) {
    if (!m_loaded) return;
    TpoDocument document;
    if (!document.Attach(m_file.Data(), static_cast<size_t>(m_file.Size()))) {
        // Clearing the flag makes CreateResourceOf drop the object, and the base destructor then
        // releases the file opened above.
        m_loaded = false;
        return;
    }
    ReadTpoDependencies(document, dependencies);
}

// The manager loads dependencies in the order they are appended here. A key that the document
// lacks adds nothing.
void ReadTpoDependencies(const TpoDocument& document, ut::Buffer<WideString>& dependencies) {
    AppendEvery(document, u"resource", dependencies);
    AppendEvery(document, u"soldier_load_weapon", dependencies);
    AppendFirst(document, u"ragdoll", dependencies);
    AppendAnimationModel(document, dependencies);
    AppendFirst(document, u"game_object_talk_setting", dependencies);
    AppendEvery(document, u"game_sound", dependencies);
}

ResourceManager::Handle CreateDDSFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies) {
    return CreateHeld<DDSFileResource>(path, dependencies);
}

ResourceManager::Handle CreateRabFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies) {
    return CreateHeld<RabFileResource>(path, dependencies);
}

ResourceManager::Handle CreateTpoFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies) {
    return CreateResourceOf<TpoFileResource>(path, dependencies);
}

ResourceManager::Handle CreateHktFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies) {
    return CreateHeld<HktFileResource>(path, dependencies);
}

ResourceManager::Handle CreateMacFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies) {
    return CreateHeld<MacFileResource>(path, dependencies);
}

ResourceManager::Handle CreateAcbFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies) {
    return CreateHeld<AcbFileResource>(path, dependencies);
}

// The manager looks up the text from the last dot on, so "a.txt_tpo" matches ".txt_tpo" and not
// ".tpo". An extension without an entry here falls to the default file loader. The loader thread
// reads this table without a lock, so it must be filled before the first request.
void RegisterResourceLoaders(ResourceManager& manager) {
    manager.RegisterLoaderCallback(u".dds", &CreateDDSFileResource);
    manager.RegisterLoaderCallback(u".rab", &CreateRabFileResource);
    manager.RegisterLoaderCallback(u".mrab", &CreateRabFileResource);
    manager.RegisterLoaderCallback(u".tpo", &CreateTpoFileResource);
    manager.RegisterLoaderCallback(u".hkt", &CreateHktFileResource);
    manager.RegisterLoaderCallback(u".shkt", &CreateHktFileResource);
    manager.RegisterLoaderCallback(u".mac", &CreateMacFileResource);
    manager.RegisterLoaderCallback(u".txt_tpo", &CreateTextTableFileResource);
    manager.RegisterLoaderCallback(u".acb", &CreateAcbFileResource);
}

}  // namespace tpk::res
