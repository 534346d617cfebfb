// Arbitrary text as the program's store settings and its command line: the
// lines of the input are the command line (its arguments separated by
// spaces, joined as the program joins argv) and then the values of
// VEXARA_STORE_USER_ID, _USER_NAME, _LANGUAGE, _DLC, _BIND, _PORT, _HOSTS,
// _WAIT_MS, _LOSS and _LOSS_SEED, in that order (a missing line keeps the
// default). "+connect_lobby" gives a lobby id only when it stands alone and
// is followed by a whole number; the store starts or refuses with a reason,
// and once started its identity is a valid store id and its add-ons stay
// within their bound. Starting opens no socket (the client opens it on its
// first use), so nothing here reaches the network.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text/Utf.h"
#include "flow/store/StoreInvitation.h"
#include "framework/app/StartupSettings.h"
#include "fuzz/SeedFiles.h"
#include "platform/store/Store.h"

namespace {

std::vector<std::string> Lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(static_cast<char>(data[i]));
        }
    }
    return lines;
}

void Seed(const char* name, const std::string& text) {
    fuzzseeds::WriteSeed(name, std::vector<uint8_t>(text.begin(), text.end()));
}

uint64_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Seed("invited.txt", "vexara +connect_lobby 109775240917582848\n2\nSecond\nenglish\n\n127.0.0.1\n0\n\n1500\n0\n1\n");
    Seed("hexadecimal.txt", "vexara -windowed +connect_lobby 0x186000000000001\n76561197960265729\n\njapanese\n"
                            "1:Night Raid,2:Other\n127.0.0.1\n47600\n127.0.0.1:47601,localhost\n60000\n0.25\n7\n");
    Seed("refused.txt", "vexara +connect_lobby=5\n-1\nname\nklingon\nx\n300.1.1.1\n70000\nnowhere\n0\n2\n-3\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = Lines(data, size);
    // The command line as the program joins its arguments.
    std::vector<std::string> words;
    size_t start = 0;
    const std::string& command = lines[0];
    while (start <= command.size() && words.size() < 64) {
        size_t end = command.find(' ', start);
        if (end == std::string::npos) end = command.size();
        words.push_back(command.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    const std::u16string joined = xgs::JoinCommandLine(static_cast<int>(argv.size()), argv.data());
    const uint64_t lobby = steam_Invitation::ParseConnectLobby(joined);
    if (lobby != 0 && joined.find(steam_Invitation::kConnectLobby) == std::u16string::npos) std::abort();
    g_sink += lobby + steam_Invitation::ParseConnectLobby(tpk::text::Utf8ToUtf16(command));

    pal::store::Settings settings;
    std::string* const fields[] = {&settings.userId, &settings.userName, &settings.language, &settings.addons,
                                   &settings.bind,   &settings.port,     &settings.hosts,    &settings.wait,
                                   &settings.loss,   &settings.lossSeed};
    for (size_t i = 0; i < std::size(fields) && i + 1 < lines.size(); ++i) *fields[i] = lines[i + 1];
    std::string whyNot;
    if (!pal::store::Startup(settings, &whyNot)) {
        if (whyNot.empty() || pal::store::IsStarted()) std::abort();
        return 0;
    }
    if (!pal::store::IsStarted() || !pal::store::IsValidStoreId(pal::store::GetUserId())) std::abort();
    const int32_t addons = pal::store::GetDlcCount();
    if (addons < 0 || addons > pal::store::kMaxAddons) std::abort();
    char name[256];
    uint32_t appId = 0;
    for (int32_t i = 0; i < addons; ++i) g_sink += pal::store::GetDlcDataByIndex(i, &appId, name, sizeof name) + appId;
    g_sink += pal::store::GetGameLanguage().size() + pal::store::GetUserName().size();
    pal::store::Shutdown();
    return 0;
}
