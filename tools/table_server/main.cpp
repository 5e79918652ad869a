// table_server: the table-server stand-in as a program. Control lines on stdin, one reply
// line per command that fails ("error: ..."); everything the server says on stdout.
//   table_server [--port N] [--seats N] [--session-value V] [--send-counter C]
//                [--first-stamp S] [--no-login-echo] [--table FILE] [--maps FILE]
//                [--pace MS] [--seed N]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "tools/table_server/link_game.h"
#include "tools/table_server/table_description.h"
#include "tools/table_server/table_server.h"

namespace {

// Base 0 lets strtoull read decimal, 0x hex and leading-zero octal, so "0x1F" gives 31 and "010"
// gives 8. The whole word must be a number. A "-1" wraps to the largest 64-bit value and fails the
// range test. `out` is written only on success.
bool ParseU32(const char* s, uint32_t& out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(s, &end, 0);
  if (errno != 0 || end == s || *end != '\0' || v > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// Returns 2 so that main can pass it straight on as the exit code, apart from the 1 used when the
// table file or the listening socket fails.
int Usage() {
  std::fprintf(stderr,
               "usage: table_server [--port N] [--seats N] [--session-value V] [--send-counter C]\n"
               "                    [--first-stamp S] [--no-login-echo] [--table FILE] [--maps FILE]\n"
               "                    [--pace MS] [--seed N]\n");
  return 2;
}

// The folder of this program (the game folder).
std::string ProgramFolder() {
  char buf[4096];
  // readlink writes no terminating zero, so the string below is built from the returned count.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  const size_t cut = p.rfind('/');
  return cut == std::string::npos ? "." : p.substr(0, cut);
}

// Flushes after every line, because stdout into a pipe is block-buffered and a waiting reader
// would otherwise see the lines late.
void Print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TableServerOptions options;
  LinkGameOptions game;
  std::string tableFile;
  std::string mapsFile = ProgramFolder() + "/link/map.txt";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    uint32_t v = 0;
    // Moves `i` on to the option's value and leaves the number in `v`. It is false when no word
    // follows or the word is no number.
    auto value = [&]() { return i + 1 < argc && ParseU32(argv[++i], v); };
    if (a == "--port") {
      // Port 0 is accepted: the system then picks a free port, which Listen logs.
      if (!value() || v > 0xFFFF) return Usage();
      options.port = static_cast<uint16_t>(v);
    } else if (a == "--seats") {
      if (!value() || v == 0 || v > 64) return Usage();
      options.seatCount = static_cast<int>(v);
    } else if (a == "--session-value") {
      if (!value()) return Usage();
      options.sessionValue = v;
    } else if (a == "--send-counter") {
      if (!value()) return Usage();
      options.sendCounter = v;
    } else if (a == "--first-stamp") {
      if (!value()) return Usage();
      options.firstStamp = v;
    } else if (a == "--no-login-echo") {
      options.loginEcho = false;
    } else if (a == "--table" && i + 1 < argc) {
      tableFile = argv[++i];
    } else if (a == "--maps" && i + 1 < argc) {
      mapsFile = argv[++i];
    } else if (a == "--pace") {
      if (!value() || v == 0 || v > 3600000) return Usage();
      game.paceMs = static_cast<int>(v);
    } else if (a == "--seed") {
      if (!value()) return Usage();
      game.seed = v;
    } else {
      // Also reached by --table or --maps as the last word, since their conditions ask for a
      // following file name.
      return Usage();
    }
  }

  TableDescription description;
  std::string error;
  if (!tableFile.empty()) {
    if (!ReadTableDescription(tableFile, description, &error)) {
      std::fprintf(stderr, "table_server: %s\n", error.c_str());
      return 1;
    }
    // Applied after the option loop, so the file's seat count wins over --seats wherever that
    // stood on the command line.
    options.seatCount = description.seats;
    game.desk = description.desk;
  }
  // An unreadable map file is no error here; the list is just empty.
  game.maps = ReadMaps(mapsFile);

  TableServer server(options, Print);
  // The roster has to be in place before a table can enter, or its person would get a made-up
  // name.
  server.Table().SetRoster(description.persons);
  LinkGame linkGame(server, game);
  std::vector<ServerPerson> computers;
  for (const ServerPerson& p : description.persons)
    if (p.computer) computers.push_back(p);
  linkGame.SeatComputers(computers);
  if (!server.Listen(&error)) {
    std::fprintf(stderr, "table_server: %s\n", error.c_str());
    return 1;
  }

  // Holds a line that has not fully arrived: "qu" in one read and "it\n" in the next make one
  // "quit". It lives outside the callback because it must last from call to call.
  std::string pending;
  server.WatchFd(STDIN_FILENO, [&]() {
    char buf[4096];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    // End of input keeps the descriptor readable, so without unwatching it every round would wake
    // at once and come back here.
    if (n <= 0) {
      // No more control lines (or none at all): keep serving the tables.
      server.UnwatchFd(STDIN_FILENO);
      return;
    }
    pending.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line == "quit") {
        server.Stop();
        // Lines that came in after "quit" are not carried out.
        return;
      }
      const std::string err = server.Command(line);
      if (!err.empty()) Print("error: " + err);
    }
  });
  server.Run();
  return 0;
}
