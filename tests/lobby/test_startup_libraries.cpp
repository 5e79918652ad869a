// What a table server started by a lobby has done by the time its object answers: its
// registration found the registry already holding its keys and wrote nothing, and the picture and
// text libraries (SDL2, SDL2_image and what they bring, FreeType, fontconfig) wait for the first
// picture or text, so they are not among its mappings.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "lobby_process.h"
#include "platform/com/com.h"
#include "platform/com/local_server.h"
#include "table_client/start_game.h"

namespace {

TEST(Startup, AServerStartedByALobbyWritesNoRegistryAndLoadsNoPictureOrTextLibraries) {
  char tmpl[] = "/tmp/torvane-startup-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  setenv("TORVANE_REGISTRY", (dir + "/registry").c_str(), 1);
  {
    lobbytest::Child reg;
    ASSERT_TRUE(reg.Start(lobbytest::GameDir() + "/Torvane", {"-RegServer"}));
    ASSERT_EQ(reg.Wait(), 0);
  }
  struct stat before {};
  ASSERT_EQ(stat((dir + "/registry").c_str(), &before), 0);
  CoInitialize(nullptr);
  RegisterStartGameMarshalling();
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kStartGameProgId, &clsid), S_OK);
  IStartGame* game = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IStartGame, reinterpret_cast<void**>(&game)),
            S_OK);
  ILocalServerClient* client = nullptr;
  game->QueryInterface(IID_ILocalServerClient, reinterpret_cast<void**>(&client));
  ASSERT_NE(client, nullptr);
  const int pid = client->ServerProcessId();
  client->Release();
  ASSERT_GT(pid, 0);

  struct stat after {};
  ASSERT_EQ(stat((dir + "/registry").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the file was not replaced
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line, loaded;
  bool sawPlatform = false;
  while (std::getline(maps, line)) {
    if (line.find("libplatform_gfx") != std::string::npos) sawPlatform = true;
    for (const char* lib : {"libSDL2", "libfontconfig", "libfreetype"})
      if (line.find(lib) != std::string::npos && loaded.find(lib) == std::string::npos) loaded += std::string(lib) + " ";
  }
  EXPECT_TRUE(sawPlatform);  // the mappings were read
  EXPECT_EQ(loaded, "");

  game->Release();
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  CoUninitialize();
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0) {
  }
}

}  // namespace
