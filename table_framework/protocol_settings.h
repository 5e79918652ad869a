// The fixed values that the frame digests mix in. They must equal the game server's, so
// they are settings: built-in defaults, overridden by config/protocol.ini in the game
// folder. The table client and the table-server stand-in both read them through
// GetTableProtocolSettings. The values are never written to any log or trace.
//
// config/protocol.ini:
//   [Protocol]
//   HeaderConstant=<exactly four characters>
//   TrailerConstant=<unsigned 32-bit, decimal or 0x hex>
//   FixedConstant1=<unsigned 32-bit>
//   FixedConstant3=<unsigned 32-bit>
// A missing file, section or key, or a value that does not parse, keeps the default.
#pragma once

#include <cstdint>
#include <string>

struct TableProtocolSettings {
  // Last four bytes of the header digest block.
  char headerConstant[4];
  // Second value after the body in the session-form trailer block; also the middle one
  // of the three fixed-form values.
  uint32_t trailerConstant;
  // First and third values after the body in the fixed-form trailer block.
  uint32_t fixedConstant1;
  uint32_t fixedConstant3;

  static TableProtocolSettings Defaults();
};

// Reads `iniPath` over the defaults. Answers false (and leaves the defaults) when the
// file cannot be opened; keys that are present and valid are taken either way.
bool LoadTableProtocolSettings(const std::string& iniPath, TableProtocolSettings& out);

// The game folder: TORVANE_GAME_DIR when set, else the folder of the running program.
std::string TableProtocolGameFolder();

// The process-wide settings, loaded once from <game folder>/config/protocol.ini on first
// use (or those given to SetTableProtocolSettings).
const TableProtocolSettings& GetTableProtocolSettings();

// Replaces the process-wide settings (tests and the server stand-in's command line).
void SetTableProtocolSettings(const TableProtocolSettings& settings);
