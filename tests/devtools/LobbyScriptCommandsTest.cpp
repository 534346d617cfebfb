// The console's online-flow script rows over the facade and its script host
// built from "app:/NETWORK/NETWORK.AS" of the test's folder:
// lobby_script_call starts a task of a class of the script and keeps its
// handle, refusing a class the script lacks; lobby_script_update builds the
// file again into a new host (the old one's classes go, the new ones come),
// refusing when the file cannot be read; without a facade both refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DevToolsRig.h"
#include "devtools/console/NetworkCommands.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkParts.h"
#include "net/sync/NetworkScript.h"

namespace lobby_script_commands_test {

// A script of the online flow whose class `name` leaves its name as the
// debug room name when its task runs.
std::string Script(const std::string& name) {
    return "interface ModuleBase { int Run(); }\n"
           "class " + name + " : ModuleBase { int Run() { Debug_SetRoomName(\"" + name + "\"); return 1; } }\n"
           "int main(ModuleBase@ module) { return module.Run(); }\n";
}

class LobbyScriptCommandsTest : public devtest::DevToolsScene {
protected:
    void SetUp() override {
        DevToolsScene::SetUp();
        m_oldParts = net::GetNetworkParts();
        net::NetworkParts parts = m_oldParts;
        parts.makeScriptHost = &net::MakeNetworkScriptHost;
        net::SetNetworkParts(parts);
        db::ReleaseLobbyScriptObjects();
    }
    void TearDown() override {
        db::ReleaseLobbyScriptObjects();
        net::Network::DestroyInstance();
        net::SetNetworkParts(m_oldParts);
        DevToolsScene::TearDown();
    }
    void WriteScript(const std::string& text) { ASSERT_TRUE(m_dir.Write("NETWORK/NETWORK.AS", text)); }
    static net::NetworkScript* Host() {
        return dynamic_cast<net::NetworkScript*>(&net::Network::GetInstance()->GetScriptHost());
    }

    net::NetworkParts m_oldParts;
};

TEST_F(LobbyScriptCommandsTest, WithoutAFacadeBothRowsRefuse) {
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Run(u"lobby_script_update"));
    EXPECT_FALSE(Run(u"lobby_script_call Probe"));
    EXPECT_TRUE(trace.Contains("lobby_script_update: there is no online facade (lobby_init makes one)\n"));
    EXPECT_TRUE(trace.Contains("lobby_script_call: there is no online facade (lobby_init makes one)\n"));
    EXPECT_EQ(net::Network::GetInstance(), nullptr) << "neither row makes one";
    EXPECT_TRUE(db::LobbyScriptObjects().empty());
}

TEST_F(LobbyScriptCommandsTest, ACallStartsATaskOfTheScriptsClassAndKeepsItsHandle) {
    WriteScript(Script("Probe"));
    ASSERT_NE(net::Network::CreateInstance(), nullptr);
    net::NetworkScript* host = Host();
    ASSERT_NE(host, nullptr);
    testsupport::TraceCapture trace;
    ASSERT_TRUE(Run(u"lobby_script_call Probe"));
    EXPECT_TRUE(trace.Contains("lobby_script_call : Probe started (1 script objects kept)\n"));
    ASSERT_EQ(db::LobbyScriptObjects().size(), 1u);
    ASSERT_TRUE(db::LobbyScriptObjects()[0]);
    host->Update();
    EXPECT_EQ(host->debugRoomName, u"SND:Probe") << "the task ran";

    // A class the script lacks: the host's own line, the refusal, and an
    // empty handle kept as well.
    EXPECT_FALSE(Run(u"lobby_script_call Nobody"));
    EXPECT_TRUE(trace.Contains("data type not found.[Nobody]\n"));
    EXPECT_TRUE(trace.Contains("lobby_script_call: the online-flow script has no class Nobody; nothing started\n"));
    EXPECT_TRUE(trace.Contains("usage: lobby_script_call"));
    ASSERT_EQ(db::LobbyScriptObjects().size(), 2u);
    EXPECT_FALSE(db::LobbyScriptObjects()[1]);

    // The handles are kept, not the tasks counted: the bound refuses the
    // next call once it is reached.
    while (db::LobbyScriptObjects().size() < db::kMaxLobbyScriptObjects) ASSERT_FALSE(Run(u"lobby_script_call Nobody"));
    trace.Clear();
    EXPECT_FALSE(Run(u"lobby_script_call Probe"));
    EXPECT_TRUE(trace.Contains("script objects already; nothing started"));
    EXPECT_EQ(db::LobbyScriptObjects().size(), db::kMaxLobbyScriptObjects);
    db::ReleaseLobbyScriptObjects();
    EXPECT_TRUE(db::LobbyScriptObjects().empty());
}

TEST_F(LobbyScriptCommandsTest, AnUpdateBuildsTheFileAgainIntoANewHost) {
    WriteScript(Script("First"));
    ASSERT_NE(net::Network::CreateInstance(), nullptr);
    net::NetworkScript* before = Host();
    ASSERT_TRUE(Run(u"lobby_script_call First"));

    WriteScript(Script("Second"));
    testsupport::TraceCapture trace;
    ASSERT_TRUE(Run(u"lobby_script_update"));
    EXPECT_TRUE(trace.Contains("lobby_script_update : app:/NETWORK/NETWORK.AS built into a new online-flow script host\n"));
    net::NetworkScript* after = Host();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before) << "a new host";
    EXPECT_FALSE(Run(u"lobby_script_call First")) << "the old script's class is gone";
    ASSERT_TRUE(Run(u"lobby_script_call Second"));
    after->Update();
    EXPECT_EQ(after->debugRoomName, u"SND:Second");
    EXPECT_EQ(db::LobbyScriptObjects().size(), 3u) << "the first task's handle is still kept";

    // A file that cannot be read leaves the host there as it was.
    ASSERT_EQ(std::remove((m_dir.Path() + "/NETWORK/NETWORK.AS").c_str()), 0);
    trace.Clear();
    EXPECT_FALSE(Run(u"lobby_script_update"));
    EXPECT_TRUE(trace.Contains("lobby_script_update: app:/NETWORK/NETWORK.AS cannot be read; the online-flow script "
                               "stays as it was\n"));
    EXPECT_EQ(Host(), after);
    EXPECT_TRUE(Run(u"lobby_script_call Second"));
}

}  // namespace lobby_script_commands_test
