/*
 * Keeps the loaded cue sheets, the separately opened wave banks and the one settings file they are
 * bound against. Initialize comes first, then the settings file, then cue sheets; settings are
 * refused once a sheet is loaded and cannot be removed until the sheets are gone. New sheets go to
 * the front of the list, so a lookup given a null bank searches from the newest to the oldest. The
 * listener is told before anything is released, while the object still exists. One recursive lock
 * covers the shared state, which lets public methods call each other with it held.
 */
#include "formats/BankLibrary.h"

#include <algorithm>
#include <cstring>

#include "formats/FormatTrace.h"
#include "formats/KitMessage.h"

namespace audio {

namespace {

// The unsigned "no such cue" result; the sheets' negative indexes are turned into it.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Treats both areas as half-open, so neighbours may touch: 0x100 bytes at 0x1000 and an area
// starting at 0x1100 do not overlap. Addresses are compared as integers because ordering pointers
// into unrelated arrays has no specified result.
bool Overlaps(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize) {
    const uintptr_t a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
    return a0 < b0 + bSize && b0 < a0 + aSize;
}

}  // namespace

BankLibrary& BankLibrary::Instance() {
    static BankLibrary library;
    return library;
}

void BankLibrary::Initialize(const SettingsLimits& limits, SoundFileAccess* files) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_limits = limits;
    // Set in the library's own copy, whatever the caller's limits said.
    m_limits.libraryInitialized = true;
    // The file access is borrowed: Finalize only drops the pointer, so the object has to live
    // until then.
    m_files = files;
    m_initialized = true;
}

void BankLibrary::Finalize() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Sheets go before the settings because they were bound with a pointer to m_settings. The
    // listener is dropped only after the releases, so it still hears of each one.
    ReleaseAllCueSheets();
    while (!m_waveBanks.empty()) ReleaseWaveBank(m_waveBanks.back().get());
    if (m_settingsRegistered) UnregisterNow();
    m_initialized = false;
    m_files = nullptr;
    m_listener = nullptr;
    m_limits = SettingsLimits{};
}

bool BankLibrary::IsInitialized() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_initialized;
}

void BankLibrary::SetListener(Listener* listener) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_listener = listener;
}

bool BankLibrary::RegisterSettingsFile(const char* path) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_initialized) {
        ReportKitMessage("E2010021505:Need to initialize the library before registering ACF.");
        return false;
    }
    if (m_settingsRegistered) {
        ReportKitMessage("E2010030612:ACF is already registered.");
        return false;
    }
    if (!m_banks.empty()) {
        ReportKitMessage("E2010110403:ACB is already loaded. Register ACF before loading ACB.");
        return false;
    }
    // Set before the file is touched so that each failure below can undo everything through
    // UnregisterNow. The listener therefore hears OnSettingsUnregistering for a failed
    // registration too.
    m_settingsRegistered = true;
    // A null path or no file access gives -1 and shares the error of a file that cannot be opened;
    // an empty file is refused as well.
    const int64_t size = path && m_files ? m_files->FileSize(path) : -1;
    if (size <= 0) {
        ReportKitMessage("E2010052671:Can not open ACF file. (path = %s)", path ? path : "NULL");
        UnregisterNow();
        return false;
    }
    m_settingsBytes.assign(static_cast<size_t>(size), 0);
    // A short read counts as a failure: the count must equal the full size.
    if (m_files->ReadFile(path, 0, m_settingsBytes.data(), m_settingsBytes.size()) != size) {
        FormatTrace("BankLibrary::RegisterSettingsFile: cannot read %s", path);
        UnregisterNow();
        return false;
    }
    if (!m_settings.Bind(m_settingsBytes.data(), m_settingsBytes.size(), m_limits)) {
        ReportKitMessage(
            "E2010012613:Failed to initialize CriAtomTblAcf. Maybe, This ACF file was made by newer format. Please "
            "update ADX2 library.");
        UnregisterNow();
        return false;
    }
    if (!m_settings.CheckCategories(&m_limits)) {
        UnregisterNow();
        return false;
    }
    return true;
}

// The caller holds the lock. The listener is told while the settings are still bound, and they are
// cleared before the bytes they were bound to. shrink_to_fit asks for the memory back, since clear
// alone keeps the capacity.
void BankLibrary::UnregisterNow() {
    if (m_listener) m_listener->OnSettingsUnregistering();
    m_settings.Clear();
    m_settingsBytes.clear();
    m_settingsBytes.shrink_to_fit();
    m_settingsRegistered = false;
}

void BankLibrary::UnregisterSettings() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Loaded sheets may have been bound with a pointer to m_settings, so the settings cannot go
    // first.
    if (!m_banks.empty()) {
        ReportKitMessage("E2010110404:ACB was loaded. Unload all ACB before unregistering ACF.");
        return;
    }
    if (!m_settingsRegistered) {
        ReportKitMessage("E2010030102:ACF is not registered.");
        return;
    }
    UnregisterNow();
}

bool BankLibrary::IsSettingsRegistered(bool report) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_settingsRegistered && report) ReportKitMessage("E2010091600:ACF is not registered.");
    return m_settingsRegistered;
}

// Records the caller's pointer without making a copy here, and refuses an area that overlaps a
// loaded sheet's. Without a stream path the sheet still loads and only a warning is reported, but
// a path that cannot be opened fails the whole load.
CueSheetBank* BankLibrary::LoadCueSheet(uint8_t* data, int64_t size, const char* streamPath) {
    if (!data || size <= 0) {
        ReportKitError("E2011091420", kKitInvalidParameter);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const auto& bank : m_banks) {
        if (Overlaps(data, static_cast<size_t>(size), bank->m_data, bank->m_size)) {
            ReportKitMessage("E2011112901:Specified data area is already locked by other handle.");
            return nullptr;
        }
    }
    auto bank = std::make_unique<CueSheetBank>();
    bank->m_data = data;
    bank->m_size = static_cast<size_t>(size);
    // A sheet that does not bind is still a listed bank, one without cues.
    bank->m_sheet.Bind(data, bank->m_size, m_settingsRegistered ? &m_settings : nullptr);
    if (bank->m_sheet.HasCueSheet() && bank->m_sheet.HasStreamBankArea()) {
        if (!streamPath || !*streamPath) {
            ReportKitMessage("W2010062801:AWB file's path is invalid. Streaming data is unavailable.");
        } else if (!AttachStreamBank(bank.get(), streamPath)) {
            ReportKitMessage("W2010053111:Failed to load AWB file.");
            // The bank is not in m_banks yet, so ReleaseLocked would not find it; the listener
            // call and the clearing are done by hand before the bank is destroyed on return.
            if (m_listener) m_listener->OnCueSheetReleasing(bank.get());
            bank->m_sheet.Clear();
            return nullptr;
        }
    }
    CueSheetBank* raw = bank.get();
    // Inserting at the front makes this the bank that Newest returns and that null-bank lookups
    // try first.
    m_banks.insert(m_banks.begin(), std::move(bank));
    return raw;
}

bool BankLibrary::AttachStreamBank(CueSheetBank* bank, const char* path) {
    if (!m_files) return false;
    CueSheet& sheet = bank->m_sheet;
    bank->m_streamPath = path;
    std::unique_ptr<WaveBank> stream;
    uint32_t copySize = 0;
    const uint8_t* copy = sheet.StreamHeaderCopy(&copySize);
    const bool newer = sheet.Version() >= 0x01000000;
    // Sheets from version 0x01000000 on that carry a copy of the stream header open the stream
    // from that copy. Others, including newer sheets without a copy, go through OpenStream, which
    // can also set m_lastLoadError.
    if (newer && copy) {
        stream = WaveBank::OpenStreamFromHeader(*m_files, path, copy, copySize);
    } else {
        stream = WaveBank::OpenStream(*m_files, path, &m_lastLoadError);
    }
    if (!stream) return false;
    // A layout that does not suit the sheet's version is only reported; the stream is attached all
    // the same and the load succeeds.
    if (newer && stream->Layout() == WaveBankLayout::Cpk) {
        ReportKitMessage("E2011062900:The Awb file format is old, use latest tool for to make Awb.");
    } else if (!newer && stream->Layout() != WaveBankLayout::Cpk) {
        ReportKitMessage("E2011062902:The Acb file format for memory playback is old, use latest tool for to make Acb.");
    }
    sheet.AttachStreamWaveBank(std::move(stream));
    return true;
}

// The caller holds the lock. The pointer is looked up by address before it is used, so one that is
// not listed is ignored.
void BankLibrary::ReleaseLocked(CueSheetBank* bank) {
    auto it = std::find_if(m_banks.begin(), m_banks.end(), [&](const auto& b) { return b.get() == bank; });
    if (it == m_banks.end()) return;
    if (m_listener) {
        m_listener->OnCueSheetReleasing(bank);
        if (bank->MemoryWaveBank()) m_listener->OnWaveBankReleasing(bank->MemoryWaveBank());
        if (bank->StreamWaveBank()) m_listener->OnWaveBankReleasing(bank->StreamWaveBank());
    }
    // Moving the bank out first keeps it alive after its list entry is erased; it is destroyed
    // when this function returns, after its sheet is cleared.
    std::unique_ptr<CueSheetBank> owned = std::move(*it);
    m_banks.erase(it);
    owned->m_sheet.Clear();
}

void BankLibrary::ReleaseCueSheet(CueSheetBank* bank) {
    if (!bank) return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ReleaseLocked(bank);
}

void BankLibrary::ReleaseAllCueSheets() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    while (!m_banks.empty()) ReleaseLocked(m_banks.front().get());
}

uint32_t BankLibrary::CueCount(const CueSheetBank* bank) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A null bank means the newest one. With nothing loaded the result is kNone, not 0, so callers
    // must tell the two apart.
    if (!bank) {
        if (m_banks.empty()) {
            ReportKitMessage("E2010052000:No ACB data is found.");
            return kNone;
        }
        bank = m_banks.front().get();
    }
    return bank->m_sheet.CueCount();
}

uint32_t BankLibrary::CueIndexFromId(const CueSheetBank* bank, int64_t id) {
    // Refused before the cast below, which would turn -1 into 0xFFFFFFFF and search for that id.
    if (id < 0) {
        ReportKitError("E2010053107", kKitInvalidParameter);
        return kNone;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A null bank picks the newest sheet that has the id, so a miss there is reported as an error.
    // A miss in a given bank returns kNone without a report.
    if (!bank) bank = BankForCueId(id);
    if (!bank) {
        ReportKitError("E2010053106", kKitInvalidParameter);
        return kNone;
    }
    const int32_t index = bank->m_sheet.CueIndexFromId(static_cast<uint32_t>(id));
    return index < 0 ? kNone : static_cast<uint32_t>(index);
}

uint32_t BankLibrary::CueIndexFromName(const CueSheetBank* bank, const char* name) {
    if (!name) {
        ReportKitError("E2010053103", kKitInvalidParameter);
        return kNone;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Follows the same rule as the search by id: the newest sheet with the name wins, and only a
    // miss across the sheets is reported.
    if (!bank) bank = BankForCueName(name);
    if (!bank) {
        ReportKitError("E2010053102", kKitInvalidParameter);
        return kNone;
    }
    const int32_t index = bank->m_sheet.CueIndexFromName(name);
    return index < 0 ? kNone : static_cast<uint32_t>(index);
}

bool BankLibrary::CueInfoFromIndex(const CueSheetBank* bank, uint32_t index, CueInfo* info) {
    if (!info) {
        ReportKitError("E2011041821", kKitInvalidParameter);
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Takes the newest sheet long enough to have this index; indexes do not run on from sheet to
    // sheet. With 3 cues in the newest and 10 in the next, index 5 is cue 5 of the second.
    if (!bank) {
        for (const auto& b : m_banks) {
            if (b->m_sheet.CueCount() > index) {
                bank = b.get();
                break;
            }
        }
    }
    if (!bank) {
        ReportKitError("E2011041822", kKitInvalidParameter);
        return false;
    }
    return bank->m_sheet.GetCueInfo(index, info);
}

bool BankLibrary::IsCueIndexValid(const CueSheetBank* bank, uint32_t index) {
    // Also turns away kNone, so the result of a failed lookup can be passed straight in.
    if (index > 0xFFFF) return false;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!bank) {
        for (const auto& b : m_banks) {
            if (b->m_sheet.CueCount() > index) return true;
        }
        return false;
    }
    return index < bank->m_sheet.CueCount();
}

bool BankLibrary::CategoryInfoFromName(const char* name, CategoryInfo* info) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    *info = CategoryInfo{};
    // Without a settings file two built-in names still resolve, to ids 0 and 1, with the group
    // left at its default. Since info was reset above, a failed lookup leaves it at its defaults
    // rather than with old contents.
    if (!m_settingsRegistered) {
        if (name && std::strcmp(name, "DefaultCategory_BGM") == 0) {
            info->id = 0;
            info->name = "DefaultCategory_BGM";
            return true;
        }
        if (name && std::strcmp(name, "DefaultCategory_VOICE") == 0) {
            info->id = 1;
            info->name = "DefaultCategory_VOICE";
            return true;
        }
        ReportKitMessage("W2010110105:ACF file is not registered.");
        return false;
    }
    const int32_t row = m_settings.CategoryIndexByName(name);
    if (row < 0 || static_cast<uint32_t>(row) >= m_settings.CategoryCount()) return false;
    const uint32_t r = static_cast<uint32_t>(row);
    info->group = m_settings.CategoryGroup(r);
    info->id = m_settings.CategoryId(r);
    info->name = m_settings.CategoryName(r);
    return true;
}

CueSheetBank* BankLibrary::Newest() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The lock ends with this call, so the pointer is good only until someone releases that bank.
    return m_banks.empty() ? nullptr : m_banks.front().get();
}

CueSheetBank* BankLibrary::BankForCueId(int64_t id) {
    if (id < 0) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const auto& b : m_banks) {
        // Banks whose data did not bind stay in the list without a cue sheet, and are passed over
        // here.
        if (b->m_sheet.HasCueSheet() && b->m_sheet.CueIndexFromId(static_cast<uint32_t>(id)) >= 0) return b.get();
    }
    return nullptr;
}

CueSheetBank* BankLibrary::BankForCueName(const char* name) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const auto& b : m_banks) {
        if (b->m_sheet.HasCueSheet() && b->m_sheet.CueIndexFromName(name) >= 0) return b.get();
    }
    return nullptr;
}

CueSheetBank* BankLibrary::BankByName(const char* name) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const auto& b : m_banks) {
        // Compares names without asking for a cue sheet first, unlike the two searches above;
        // among equal names the newest wins.
        if (CompareBankNames(b->m_sheet.Name(), name) == 0) return b.get();
    }
    return nullptr;
}

size_t BankLibrary::LoadedCount() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_banks.size();
}

WaveBank* BankLibrary::LoadWaveBankToc(const char* path) {
    if (!path || std::strlen(path) > 0x7FFFFFFF) {
        ReportKitMessage("E2012022001:AWB file path is out of singned 32 bit range.(path=%s)", path ? path : "NULL");
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_files) return nullptr;
    int32_t error = 0;
    std::unique_ptr<WaveBank> bank = WaveBank::OpenStream(*m_files, path, &error);
    if (!bank) {
        // Written only on failure, so a successful open leaves the previous error in place.
        m_lastLoadError = error;
        return nullptr;
    }
    WaveBank* raw = bank.get();
    // The library owns the bank and the caller gets a plain pointer, valid until ReleaseWaveBank
    // or Finalize.
    m_waveBanks.push_back(std::move(bank));
    return raw;
}

void BankLibrary::ReleaseWaveBank(WaveBank* bank) {
    if (!bank) {
        ReportKitError("E2011051801", kKitInvalidParameter);
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = std::find_if(m_waveBanks.begin(), m_waveBanks.end(), [&](const auto& b) { return b.get() == bank; });
    // Only banks opened by LoadWaveBankToc are listed here; one that belongs to a cue sheet is
    // ignored and goes with its sheet.
    if (it == m_waveBanks.end()) return;
    // Has to precede the erase, which destroys the bank.
    if (m_listener) m_listener->OnWaveBankReleasing(bank);
    m_waveBanks.erase(it);
}

}  // namespace audio
