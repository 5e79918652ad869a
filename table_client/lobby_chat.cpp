/*
 * Passes lobby lines to the chat of the open table, held in two plain pointers that are set and
 * cleared as a pair and own nothing. Without a table a line is dropped whole; with a table but no
 * chat, or in review mode, its sound still plays.
 */
#include "table_client/lobby_chat.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "table_client/link_salon.h"
#include "table_client/startup_settings.h"
#include "table_framework/chat_part.h"

namespace {
CLinkSalonImp* g_table = nullptr;
CPtbChatImp* g_chat = nullptr;

constexpr size_t kLinkMinLength = 7;
constexpr size_t kInstantMaxLength = 199;
constexpr uint32_t kInstantColour = 0x0000FF;
}  // namespace

void SetOpenTable(CLinkSalonImp* table, CPtbChatImp* chat) {
  g_table = table;
  g_chat = chat;
}

void ForgetOpenTable(const CLinkSalonImp* table) {
  // A table that is no longer the registered one changes nothing here, so a late call cannot clear
  // the pointers of its successor.
  if (g_table == table) SetOpenTable(nullptr, nullptr);
}

CLinkSalonImp* GetOpenTable() { return g_table; }

void ShowLobbyAdvMessage(const BIG_GAMESTR* chatinfo, int16_t size, const GAMESTR* link, const BIG_GAMESTR* text) {
  if (!g_table) return;
  g_table->PlaySound("IDW_ADV");
  if (!g_chat || GetTableModeGlobals().reviewMode) return;
  ChatTextStyle style;
  if (chatinfo && size > 0)
    std::memcpy(&style, chatinfo->str, std::min<size_t>(static_cast<size_t>(size), sizeof style));
  style.face[sizeof style.face - 1] = '\0';  // the control reads the face as text
  const std::string linkText = link ? GameStrText(link) : std::string();
  const std::string line = text ? GameStrText(text) : std::string();
  // A 6-character link goes out as the empty string while its text is still shown; one of 7
  // characters is passed unchanged.
  g_chat->ShowAdvMessage(style, linkText.size() >= kLinkMinLength ? linkText.c_str() : "", line.c_str());
}

void ShowLobbyInstantMessage(const BIG_GAMESTR* message) {
  if (!g_table) return;
  g_table->PlaySound("IDW_FINDMESSAGE");
  if (!g_chat || GetTableModeGlobals().reviewMode) return;
  std::string text = message ? GameStrText(message) : std::string();
  if (text.size() > kInstantMaxLength) text.resize(kInstantMaxLength);
  ChatTextStyle style;
  style.colour = kInstantColour;
  style.effects[0] = style.effects[1] = 1;
  g_chat->ShowInstantMessage(style, text.c_str());
}
