// How long the lobby waits for the table client: from CoCreateInstance of Torvane.StartGame
// (which starts Torvane -Embedding) until the object is there, the server's whole start-up;
// and the registry's share of it: the registration Torvane runs at every start.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lobby_process.h"
#include "platform/com/com.h"
#include "platform/com/local_server.h"
#include "platform/com/registrar.h"
#include "platform/win/registry.h"
#include "table_client/start_game.h"

namespace {

void BM_StartTableServer(benchmark::State& state) {
  char tmpl[] = "/tmp/torvane-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  setenv("TORVANE_REGISTRY", (dir + "/registry").c_str(), 1);
  {
    lobbytest::Child reg;
    if (!reg.Start(lobbytest::GameDir() + "/Torvane", {"-RegServer"}) || reg.Wait() != 0) {
      state.SkipWithError("Torvane cannot register");
      return;
    }
  }
  CoInitialize(nullptr);
  RegisterStartGameMarshalling();
  CLSID clsid{};
  CLSIDFromProgID(kStartGameProgId, &clsid);
  for (auto _ : state) {
    IStartGame* game = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IStartGame, reinterpret_cast<void**>(&game));
    state.PauseTiming();
    if (FAILED(hr) || !game) {
      state.SkipWithError("Torvane.StartGame cannot be created");
      break;
    }
    ILocalServerClient* client = nullptr;
    game->QueryInterface(IID_ILocalServerClient, reinterpret_cast<void**>(&client));
    int pid = client ? client->ServerProcessId() : 0;
    if (client) client->Release();
    game->Release();
    // Stop it by its id rather than wait out the server's second of grace.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    state.ResumeTiming();
  }
  CoUninitialize();
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0) {
  }
}
BENCHMARK(BM_StartTableServer)->Unit(benchmark::kMillisecond)->UseRealTime();

// Torvane's start-up registration (its registry script and type library) in this process.
// Argument 1: the registry already holds the keys, as at every start after the first;
// 0: a registry without them (the first start), written from nothing.
void BM_StartupRegistration(benchmark::State& state) {
  char tmpl[] = "/tmp/torvane-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  setenv("TORVANE_REGISTRY", (dir + "/registry").c_str(), 1);
  std::ifstream in(TORVANE_REGISTRY_SCRIPT);
  std::stringstream text;
  text << in.rdbuf();
  const std::string script = text.str();
  const std::string module = "Z:" + lobbytest::GameDir() + "/Torvane";
  auto registerAll = [&] {
    return SUCCEEDED(platform::com::RunRegistryScript(script, {{"MODULE", module}}, true)) &&
           SUCCEEDED(RegisterTypeLibrary(LIBID_TORVANELib, kTorvaneLibMajor, kTorvaneLibMinor,
                                         "Torvane 1.4 Type Library", module.c_str()));
  };
  if (script.empty() || !registerAll()) state.SkipWithError("no registry script");
  const bool held = state.range(0) != 0;
  for (auto _ : state) {
    if (!held) {
      state.PauseTiming();
      RegDeleteTreeA(HKEY_CLASSES_ROOT, nullptr);
      state.ResumeTiming();
    }
    if (!registerAll()) {
      state.SkipWithError("registration failed");
      break;
    }
  }
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0) {
  }
}
BENCHMARK(BM_StartupRegistration)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
