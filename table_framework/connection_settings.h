// Where the table connects: the game server and the proxy to go through. The lobby sets it up
// before the table is shown; the session's connect operation reads it in place.
#pragma once

#include <cstdint>
#include <string>

struct ConnectionSettings {
  std::string m_strGameServerIp;
  int32_t m_nGameServerPort = 0;
  std::string m_strProxyIp;
  int32_t m_nProxyPort = 0;
  int32_t m_nUseProxy = 0;
  int16_t m_nSocketType = 0;
  int32_t m_nProxyNeedsPassword = 0;
  std::string m_strProxyUserName;
  std::string m_strProxyPassword;  // handed to the socket control only; never traced or written out
};
