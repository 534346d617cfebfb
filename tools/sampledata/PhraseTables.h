#pragma once
// The sample phrase tables of the chat: "Network/chat_message.tpo" (the
// in-game, room and gesture phrases and the banned-word lists, each an
// embedded parameter document) and "Network/ROOM_PHRASE_MESSAGE.TPO" (one
// phrase document). Phrase documents hold "messages" (groups of entries, an
// entry holding one record per text language) and "strings" (the texts the
// records index). Our own phrases; pure functions; any thread.
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<datakit::CpkFileSpec> PhraseTableEntries();

}  // namespace sampledata
