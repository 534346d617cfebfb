/*
 * Binds a cue sheet's bytes as tables and answers cue and waveform lookups straight from their
 * cells. Bind stores the pointers and runs BindTables, where the version, read early, decides
 * which later tables are bound; the bound flag is set only when all of that succeeds, and Clear
 * undoes a failed try. Cue lookups start from an id or name, reach a cue index, then the cue's
 * kind and reference, then a synth, sequence or block sequence row, whose command row leads to
 * categories and a game variable. The settings object must outlive the binding, because GetCueInfo
 * reads it again.
 */
#include "formats/CueSheet.h"

#include <cstring>

#include "formats/ByteOrder.h"
#include "formats/FormatTrace.h"
#include "formats/KitMessage.h"
#include "formats/PlaybackTables.h"
#include "formats/SoundSettings.h"

namespace audio {

namespace {

// Header columns.
constexpr int kHeaderVersion = 2;
constexpr int kHeaderKind = 3;
constexpr int kHeaderTarget = 4;
constexpr int kHeaderSettingsIdentity = 5;
constexpr int kHeaderMemoryBank = 21;
constexpr int kHeaderWorkArea = 23;
constexpr int kHeaderPlaybackFactor = 29;
constexpr int kHeaderName = 34;
constexpr int kHeaderStreamHeader = 63;

// Cue columns.
constexpr int kCueId = 0;
constexpr int kCueKind = 1;
constexpr int kCueReference = 2;
constexpr int kCueUserText = 3;
constexpr int kCueLength = 6;
constexpr int kCueFlag = 8;

// In a bank of kind 1, rows with this id at the end of the cue table are left out of CueCount.
constexpr uint32_t kLinkLiveCueId = 0x7FFFFFFF;

// Passed as an argument to a "%s" format, so each lookup keeps its own message number while
// sharing the text.
const char* const kNoCueSheetTail = "Cannot access the content of the cuesheet during data transmission by the authoring tool.";

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

}  // namespace

// Expects the folded encoding from WaveformInfo, not the stored code. Code 14 would give "Unknown"
// here, while GetWaveform folds it to 0, which gives "ADX".
const char* EncodingName(uint8_t encoding) {
    switch (encoding) {
        case 0: return "ADX";
        case 1: return "AHX";
        case 2: return "HCA";
        case 3: return "PCM";
        case 6: return "HCA-MX";
        case 4: case 5: case 7: case 9: case 10: case 12: case 13: return "H/W Codec1";
        case 8: case 11: case 18: return "H/W Codec2";
        default: return "Unknown";
    }
}

CueSheet::CueSheet() = default;
CueSheet::~CueSheet() = default;

// A second call without Clear is refused before any member changes, so the sheet already bound
// stays usable. The bytes are held by pointer and remain the caller's.
bool CueSheet::Bind(uint8_t* data, size_t size, const SoundSettings* settings) {
    if (m_bound) {
        ReportKitMessage("E2009120802:ACB File is already set.");
        return false;
    }
    m_data = data;
    m_size = size;
    m_settings = settings;
    if (!BindTables(settings)) {
        ReportKitMessage(
            "E2009120814:Failed to initialize CriAtomTblCsb. Maybe, This ACB file was made by newer format. Please "
            "update ADX2 library.");
        // BindTables may stop halfway with some tables already bound, so all of them are dropped
        // before the failure is returned.
        Clear();
        return false;
    }
    m_bound = true;
    return true;
}

// The order of steps matters: the version selects columns and gates tables, and the settings
// identity and reference table must be in place before CheckSettings reads them. A false return
// leaves members partly filled and relies on Bind to clear them.
bool CueSheet::BindTables(const SoundSettings* settings) {
    if (!m_header.Bind(m_data, m_size, 64) || m_header.Rows() < 1) {
        ReportKitMessage("E2011053001:ACB file is made by newer format. Please update ADX2 library.");
        return false;
    }
    m_version = m_header.U32(0, kHeaderVersion);
    if (m_version < kCueSheetOldestVersion) {
        ReportKitMessage("E2010022307:ACB file is made by older format. Please update ADX2 library.");
        return false;
    }
    const uint8_t target = m_header.U8(0, kHeaderTarget);
    if (target != 0 && target != 6) {
        ReportKitMessage(
            "E2014031002:This ACB file is for 32bit environment. Cannot use the data for 32bit environment in "
            "64bit environment.");
        return false;
    }
    m_bankKind = m_header.U8(0, kHeaderKind);
    uint32_t identitySize = 0;
    const uint8_t* identity = m_header.Data(0, kHeaderSettingsIdentity, &identitySize);
    std::memset(m_settingsIdentity, 0, sizeof(m_settingsIdentity));
    // A missing or short identity leaves the 16 bytes zero, which CheckSettings takes as nothing
    // to compare.
    if (identity && identitySize >= 16) std::memcpy(m_settingsIdentity, identity, 16);

    // Cues, synths and waveforms are required: if one of them fails to bind, the whole bank is
    // refused.
    if (!m_header.BindChild(0, 7, 9, &m_cues)) return false;
    m_header.BindChild(0, 8, 2, &m_cueNames);  // without names, name lookups find nothing
    if (!m_header.BindChild(0, 14, 14, &m_synths) || !m_header.BindChild(0, 9, 8, &m_waveforms)) return false;
    struct Optional {
        int column;
        int maxColumns;
        BoundTable* table;
    } const kOptional[] = {
        {17, 15, &m_sequences}, {16, 13, &m_tracks}, {15, 1, &m_commands}, {10, 11, &m_aisacs},
        {11, 6, &m_graphs},     {12, 1, &m_globalAisacRefs}, {18, 2, &m_column18}, {19, 4, &m_autoModulations},
    };
    // An empty cell is accepted and leaves the table cleared, so it has no rows to find. Only a
    // cell that holds data but does not bind is an error.
    auto bindOptional = [&](int column, int maxColumns, BoundTable* table) {
        table->Clear();
        uint32_t cellSize = 0;
        m_header.Data(0, column, &cellSize);
        return cellSize == 0 || m_header.BindChild(0, column, maxColumns, table);
    };
    for (const Optional& t : kOptional) {
        if (!bindOptional(t.column, t.maxColumns, t.table)) return false;
    }

    // Room for the stream wave bank: where it lies depends on the version.
    m_streamAreaSize = 0;
    // Only the size is kept, which HasStreamBankArea turns into a yes or no. The column is 20 up
    // to version 0x00200000, 28 up to 0x00600000 and 62 above that, so the tests must stay in
    // rising order.
    if (m_version <= 0x00200000) {
        m_header.Data(0, 20, &m_streamAreaSize);
    } else if (m_version <= 0x00600000) {
        m_header.Data(0, 28, &m_streamAreaSize);
        if (m_streamAreaSize > m_size) return false;
    } else {
        m_header.Data(0, 62, &m_streamAreaSize);
    }

    if (m_version >= 0x00090000 && m_header.Columns() > kHeaderWorkArea) {
        uint32_t areaSize = 0;
        uint8_t* area = m_header.Data(0, kHeaderWorkArea, &areaSize);
        const uint64_t a = m_header.U16(0, 24);
        const uint64_t b = m_header.U16(0, 25);
        // With a = 2 and b = 3 this gives 7 + 5 * 24 + 16 * 3 = 175 bytes. When both counts are
        // zero the size is not checked, and a missing area is accepted.
        const uint64_t needed = 7 + (2 * a + 1) * 24 + 16 * b;
        if (a + b > 0 && (!area || areaSize < needed)) {
            FormatTrace("CueSheet: work area of %u bytes, %llu needed", areaSize,
                        static_cast<unsigned long long>(needed));
            return false;
        }
        // The area lies inside the bank's own bytes, so contents left from an earlier use are
        // wiped on every bind.
        if (area) std::memset(area, 0, areaSize);
    }
    m_strings.Clear();
    m_cueLinks.Clear();
    if (m_version >= 0x00400000 && !bindOptional(30, 1, &m_strings)) return false;
    if (m_version >= 0x00500000 && !bindOptional(31, 2, &m_cueLinks)) return false;
    struct Gated {
        uint32_t gate;
        int column;
        int maxColumns;
        BoundTable* table;
    } const kGated[] = {
        {0x00810200, 32, 15, &m_blockSequences}, {0x00810200, 33, 16, &m_blocks},
        {0x01150000, 37, 13, &m_eventTracks},    {0x01160000, 38, 4, &m_settingsReferences},
        {0x01230000, 39, 2, &m_column39},
    };
    // Clearing comes before the version test, so a bank older than the gate ends up with an empty
    // table rather than an unbound or stale one.
    for (const Gated& t : kGated) {
        t.table->Clear();
        if (m_version >= t.gate && !bindOptional(t.column, t.maxColumns, t.table)) return false;
    }

    // Run-time cells start as "none".
    for (uint32_t row = 0; row < m_synths.Rows(); ++row) {
        // These writes change the caller's buffer, which is why Bind takes a writable pointer.
        m_synths.WriteU16(row, 7, 0xFFFF);
        m_synths.WriteU16(row, 8, 0xFFFF);
    }
    for (BoundTable* t : {&m_sequences, &m_blockSequences}) {
        // Columns 12 and 13 exist only in tables of at least 14 columns; narrower ones have no
        // such cells to set.
        if (t->Columns() <= 13) continue;
        for (uint32_t row = 0; row < t->Rows(); ++row) {
            t->WriteU16(row, 12, 0xFFFF);
            t->WriteU16(row, 13, 0xFFFF);
        }
    }

    // A mismatch is reported but does not stop the bind; the result of the check is not passed on.
    if (!CheckSettings(settings)) ReportKitMessage("E2010022306:Failed in the consistency check of the ACF file.");

    uint32_t bankSize = 0;
    const uint8_t* bank = m_header.Data(0, kHeaderMemoryBank, &bankSize);
    m_memoryBank.reset();
    // An empty cell means there is no memory bank, and MemoryWaveBank then gives null. A bank that
    // is there but cannot be opened fails the whole bind.
    if (bank && bankSize > 0) {
        m_memoryBank = WaveBank::OpenMemory(bank, bankSize);
        if (!m_memoryBank) return false;
    }
    return true;
}

// Goes from the cheapest answer to the dearest: no identity stored, no settings registered (a
// warning only), equal identities, and last a row by row test that each item the bank refers to
// exists in the settings. Different settings can therefore still pass.
bool CueSheet::CheckSettings(const SoundSettings* settings) const {
    if (AllZero(m_settingsIdentity, 16)) return true;
    if (!settings || !settings->IsBound()) {
        ReportKitMessage("W2010030405:ACF file is not registered.");
        return true;
    }
    if (std::memcmp(settings->Identity(), m_settingsIdentity, 16) == 0) return true;
    // Older banks have no reference table bound, so a differing identity is final for them. The
    // value must match the gate of m_settingsReferences in BindTables.
    if (m_version < 0x01160000) return false;
    const BoundTable& refs = m_settingsReferences;
    for (uint32_t row = 0; row < refs.Rows(); ++row) {
        const char* first = refs.Str(row, 1);
        const char* second = refs.Str(row, 2);
        const uint32_t number = refs.U32(row, 3);
        bool present = true;
        // Column 0 tells what kind of item the row names; each kind uses the number or one or both
        // texts. Unknown kinds count as present.
        switch (refs.U8(row, 0)) {
            case 1: present = settings->HasGameVariableId(static_cast<uint16_t>(number)); break;
            case 2: present = settings->HasGameVariable(first); break;
            case 3:
                present = settings->HasNamedCategory(number);
                if (!present) {
                    ReportKitMessage("W2013080811:Specified category('%s') informarion is different from ACF.",
                                     first ? first : "");
                }
                break;
            case 4: present = settings->HasGlobalAisac(first); break;
            case 5: present = settings->HasAisacControl(first); break;
            case 6: present = settings->HasVoiceLimitGroup(first); break;
            // This is the one kind that needs both texts, and column 2 is passed ahead of column
            // 1.
            case 7: present = settings->HasSelectorLabel(second, first); break;
            case 8: present = settings->HasSelector(first); break;
            case 9: present = settings->HasBus(first); break;
            default: break;
        }
        if (!present) return false;
    }
    return true;
}

// Also serves as the clean-up of a failed Bind. The bank's bytes are not freed, but pointers into
// them that lookups returned should be dropped along with the binding.
void CueSheet::Clear() {
    m_bound = false;
    m_data = nullptr;
    m_size = 0;
    m_settings = nullptr;
    m_version = 0;
    m_bankKind = 0;
    m_streamAreaSize = 0;
    for (BoundTable* t : {&m_header, &m_cues, &m_cueNames, &m_waveforms, &m_aisacs, &m_graphs, &m_globalAisacRefs,
                          &m_synths, &m_commands, &m_tracks, &m_sequences, &m_column18, &m_autoModulations,
                          &m_strings, &m_cueLinks, &m_blockSequences, &m_blocks, &m_eventTracks,
                          &m_settingsReferences, &m_column39}) {
        t->Clear();
    }
    m_memoryBank.reset();
    m_streamBank.reset();
}

const char* CueSheet::Name() const {
    // Older versions are not asked for the column; they give an empty string, as does a missing
    // name, so callers never get null.
    const char* name = m_bound && m_version >= 0x01070000 ? m_header.Str(0, kHeaderName) : nullptr;
    return name ? name : "";
}

float CueSheet::PlaybackFactor() const {
    return m_header.Columns() > kHeaderPlaybackFactor ? m_header.F32(0, kHeaderPlaybackFactor) : 1.0f;
}

int32_t CueSheet::CueIndexFromId(uint32_t id) const {
    if (!m_bound) {
        ReportKitMessage("W2013022700:%s", kNoCueSheetTail);
        return -1;
    }
    // The sign of the difference steers the search, so the rows must be sorted by id. Row id 5
    // against id 8 gives 0xFFFFFFFD, read as -3: the row lies before the target. This holds while
    // the ids are less than 2^31 apart.
    return SearchSortedRows(m_cues.Rows(), [&](uint32_t row) {
        return static_cast<int32_t>(m_cues.U32(row, kCueId) - id);
    });
}

int32_t CueSheet::CueIndexFromName(const char* name) const {
    if (!m_bound) {
        ReportKitMessage("W2013022701:%s", kNoCueSheetTail);
        return -1;
    }
    if (!name) return -1;
    // The name table is sorted by name, not by cue, so the row found is not yet the answer: its
    // column 1 holds the cue index.
    const int32_t row =
        SearchSortedRows(m_cueNames.Rows(), [&](uint32_t r) { return CompareBankNames(m_cueNames.Str(r, 0), name); });
    return row < 0 ? -1 : m_cueNames.U16(static_cast<uint32_t>(row), 1);
}

const char* CueSheet::CueNameFromIndex(uint32_t index) const {
    // The rows are in name order, so finding one by cue index takes a full scan; if several names
    // share an index, the first row wins.
    for (uint32_t row = 0; row < m_cueNames.Rows(); ++row) {
        if (m_cueNames.U16(row, 1) == static_cast<uint16_t>(index)) return m_cueNames.Str(row, 0);
    }
    ReportKitMessage("E2009121503:Can not find specified cue. (Index:%d)", static_cast<int32_t>(index));
    return nullptr;
}

bool CueSheet::IsCueIndexValid(uint32_t index) const {
    if (!m_bound) {
        ReportKitMessage("W2013022702:%s", kNoCueSheetTail);
        return false;
    }
    // Tests against all rows, including trailing ones that CueCount may leave out.
    return index < m_cues.Rows();
}

uint32_t CueSheet::CueCount() const {
    if (!m_bound) return 0;
    const uint32_t rows = m_cues.Rows() & 0xFFFF;
    switch (m_bankKind) {
        case 0: case 2: case 3: return rows;
        case 1: {
            // Five rows whose last two carry the marker id give 3. The loop stops at the first
            // other id from the end, so a marker further up would still be counted.
            uint32_t count = rows;
            while (count > 0 && m_cues.U32(count - 1, kCueId) == kLinkLiveCueId) --count;
            return count;
        }
        default: return 0;
    }
}

// The reference is handed out as stored, without a check against the table it points into; callers
// must do that, as GetCueInfo does. On false the outputs are untouched.
bool CueSheet::CueReference(uint32_t index, uint8_t* kind, uint16_t* reference) const {
    if (!m_bound || index >= m_cues.Rows()) return false;
    *kind = m_cues.U8(index, kCueKind);
    *reference = m_cues.U16(index, kCueReference);
    return true;
}

const uint8_t* CueSheet::Command(uint16_t row, uint32_t* size) const {
    *size = 0;
    // 0xFFFF is the stored "no command" value, and the size is already 0 when null is returned.
    if (row == 0xFFFF || row >= m_commands.Rows()) return nullptr;
    return m_commands.Data(row, 0, size);
}

// Walks the command blob once and fills only what it finds, so the caller must pass an info
// already set to its defaults.
void CueSheet::FillFromCommand(uint16_t commandRow, CueInfo* info) const {
    uint32_t size = 0;
    const uint8_t* blob = Command(commandRow, &size);
    if (!blob) return;
    CommandReader reader(blob, size, true);
    // The qualifier is needed: inside this class the plain name means the member function Command.
    audio::Command command;
    uint32_t slot = 0;
    while (reader.Next(&command)) {
        if (command.opcode == kCommandCategories) {
            // Operands are packed 4-byte ids. A size of 10 gives two ids and ignores the last 2
            // bytes. The slot count runs on across several category commands and stops at 16, the
            // size of the array.
            for (uint32_t at = 0; at + 4 <= command.size && slot < 16; at += 4) {
                const uint32_t id = bytes::LoadBE32(command.operands + at);
                int32_t row;
                if (m_settings && m_settings->IsBound()) {
                    row = m_settings->CategoryIndexById(id);
                } else if (id <= 1) {
                    // Without settings there is no table to map ids to rows, so only 0 and 1 are
                    // taken as their own row; other ids are reported and stored as none.
                    row = static_cast<int32_t>(id);
                } else {
                    ReportKitMessage("W2010110104:ACF file is not registered.");
                    row = -1;
                }
                // An id that cannot be resolved still uses up a slot, so later categories keep
                // their positions.
                info->categories[slot++] = row < 0 ? 0xFFFF : static_cast<uint16_t>(row);
            }
        } else if ((command.opcode == kCommandGameVariableId || command.opcode == kCommandGameVariableName) &&
                   command.size >= 2) {
            const uint16_t operand = bytes::LoadBE16(command.operands);
            GameVariableInfo variable;
            bool found = false;
            if (command.opcode == kCommandGameVariableId) {
                found = m_settings && m_settings->GameVariableById(operand, &variable);
            } else if (operand < m_strings.Rows()) {
                found = m_settings &&
                        m_settings->GameVariableByName(m_strings.Str(operand, 0), &variable);
            }
            // A later game variable command that resolves overwrites an earlier one; one that does
            // not leaves the fields alone.
            if (found) {
                info->gameVariableName = variable.name ? variable.name : "";
                info->gameVariableId = variable.id;
                info->gameVariableValue = variable.value;
            }
        }
    }
}

bool CueSheet::GetCueInfo(uint32_t index, CueInfo* info) const {
    if (!m_bound) {
        ReportKitMessage("W2013022703:%s", kNoCueSheetTail);
        return false;
    }
    if (index == 0xFFFF || index >= m_cues.Rows()) return false;
    *info = CueInfo();
    info->id = m_cues.U32(index, kCueId);
    info->userText = m_cues.Str(index, kCueUserText);
    const uint32_t length = m_cues.U32(index, kCueLength, 0);
    // The wider signed type keeps -1 apart from real lengths: a stored 0xFFFFFFFE stays
    // 4294967294.
    info->length = length == 0xFFFFFFFFu ? -1 : static_cast<int64_t>(length);
    info->flag = m_cues.U8(index, kCueFlag, 1);
    for (uint32_t row = 0; row < m_cueNames.Rows(); ++row) {
        if (m_cueNames.U16(row, 1) == static_cast<uint16_t>(index)) {
            info->name = m_cueNames.Str(row, 0);
            break;
        }
    }
    const uint8_t kind = m_cues.U8(index, kCueKind);
    const uint16_t reference = m_cues.U16(index, kCueReference);
    // Stays 0xFFFF for other kinds or a reference out of range. Command then returns null, and the
    // info keeps its default categories and game variable.
    uint16_t command = 0xFFFF;
    if (kind == kRefSynth && reference < m_synths.Rows()) {
        info->kind = m_synths.U8(reference, 0);
        command = m_synths.U16(reference, 2);
    } else if (kind == kRefSequence && reference < m_sequences.Rows()) {
        info->kind = m_sequences.U8(reference, 11);
        command = m_sequences.U16(reference, 3);
    } else if (kind == kRefBlockSequence && reference < m_blockSequences.Rows()) {
        info->blockCount = m_blockSequences.U16(reference, 4);
        command = m_blockSequences.U16(reference, 3);
    }
    FillFromCommand(command, info);
    return true;
}

bool CueSheet::GetWaveform(uint32_t row, WaveformInfo* info) const {
    if (!m_bound || row >= m_waveforms.Rows()) return false;
    *info = WaveformInfo();
    info->id = m_waveforms.U16(row, 0);
    info->encodingCode = m_waveforms.U8(row, 1);
    // Codes 14 to 17 are folded to encoding 0 or 2 plus a variant: 16 becomes encoding 2, variant
    // 2. Other codes pass through with variant 0.
    switch (info->encodingCode) {
        case 14: info->encoding = 0, info->variant = 2; break;
        case 15: info->encoding = 0, info->variant = 1; break;
        case 16: info->encoding = 2, info->variant = 2; break;
        case 17: info->encoding = 2, info->variant = 1; break;
        default: info->encoding = info->encodingCode, info->variant = 0; break;
    }
    info->streaming = m_waveforms.U8(row, 2) == 1;
    info->channels = m_waveforms.U8(row, 3);
    // The stored value is not a plain flag: 2 means looping, and both 0 and 1 read as false.
    info->looping = m_waveforms.U8(row, 4) == 2;
    info->samplingRate = m_waveforms.U16(row, 5);
    info->samples = m_waveforms.U32(row, 6);
    // Column 7 has two forms, told apart by its cell type. Only the fields of the form present are
    // filled; the others keep null and 0, or 0xFFFF.
    if (m_waveforms.Type(7) == kUtfBlob) {
        info->extension = m_waveforms.Data(row, 7, &info->extensionSize);
    } else {
        info->streamValue = m_waveforms.U16(row, 7, 0xFFFF);
    }
    return true;
}

bool CueSheet::CueLinkTarget(uint32_t row, uint32_t* id, const char** name) const {
    if (row >= m_cueLinks.Rows()) return false;
    *id = m_cueLinks.U32(row, 0);
    // Both outputs are set whichever form the link uses; the name is null when the string row is
    // out of range, so callers should look at the id first.
    const uint16_t stringRow = m_cueLinks.U16(row, 1);
    *name = stringRow < m_strings.Rows() ? m_strings.Str(stringRow, 0) : nullptr;
    return true;
}

bool CueSheet::HasStreamBankArea() const {
    if (!m_bound) {
        ReportKitMessage("E2010031902:An ACB file is not yet loaded.");
        return false;
    }
    return m_streamAreaSize > 0;
}

const uint8_t* CueSheet::StreamHeaderCopy(uint32_t* size) const {
    *size = 0;
    // The copy sits in column 63, so the header needs all 64 columns. The result points into the
    // bank and is valid only while its bytes are.
    if (!m_bound || m_version < 0x00600000 || m_header.Columns() < 64) return nullptr;
    const uint8_t* copy = m_header.Data(0, kHeaderStreamHeader, size);
    return *size > 0 ? copy : nullptr;
}

}  // namespace audio
