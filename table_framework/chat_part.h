// The chat part of the table window: it hosts the platform's chat control ("Parlance.Parley",
// id 32784), sends the lines typed there to the game server and shows the chat lines that come
// from it. The game's class supplies the control creation, the skin element and the person
// lookups.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/controls/outside_controls.h"
#include "table_framework/chat_messages.h"
#include "table_framework/game_manager.h"

struct PersonRecord;

constexpr UINT kChatControlId = 32784;
inline constexpr const char* kCreateChatErrorText = "创建聊天错误";

// The chat skin element's values as the chat control receives them: three values and eight
// handles, in the element's order.
struct ChatSkinValues {
  intptr_t value[3] = {};
  intptr_t handle[8] = {};
};

// One entry of the settings and command lists.
struct ChatSettingEntry {
  std::string first;
  std::string second;
  std::string third;
};

class CPtbChatImp : public VRoomImp {
 public:
  CPtbChatImp() = default;
  ~CPtbChatImp() override;
  CPtbChatImp(const CPtbChatImp&) = delete;
  CPtbChatImp& operator=(const CPtbChatImp&) = delete;

  // ---- VRoomImp ----
  // Hands the chat skin element's values to the control.
  void Init() override;
  void Init2() override { Init(); }
  // Keeps both windows; CreateControl, else "创建聊天错误" and FALSE; then OnCreated.
  BOOL Create(HWND window, HWND parent) override;
  void Move(int x, int y, int cx, int cy) override;

  // ---- What the game provides ----
  virtual BOOL CreateControl(HWND window) = 0;
  virtual ChatSkinValues GetSkinValues() = 0;
  virtual void OnEvent3() {}
  virtual void OnEvent2() {}
  virtual PersonRecord* GetMe() = 0;
  virtual PersonRecord* FindPersonBySeat(int16_t seat, int16_t status) = 0;
  virtual PersonRecord* FindPersonByDeskSeat(int16_t desk, int16_t seat, int16_t status) = 0;
  // The table's record of a person by id (a received line's sender); none by default.
  virtual PersonRecord* FindPersonById(int32_t) { return nullptr; }
  // A chat frame (3021, 3009, 3819): shown with the label this table builds from its own
  // record of the sender (a line from an id not at the table, or a body shorter than its
  // header, is dropped), and the next header asked for; TRUE. Any other code: FALSE, nothing
  // done.
  virtual BOOL OnNetMessage(int16_t type, int32_t frameLength, HWND tableWnd, const uint8_t* body,
                            int32_t bodyLength);
  virtual BOOL IsChatAllowed() { return TRUE; }
  virtual void OnCreated() {}
  // The skin element is told which window to notify; the game's class does it.
  virtual void RegisterSkinWindow() {}
  virtual void UnregisterSkinWindow() {}

  // ---- Chat ----
  // Sends the line as 3021 (SendChatOnStart: 3009) with the speaker's label.
  virtual void SendChat(const ChatTextStyle& style, intptr_t extra, const char* text);
  virtual void SendChatOnStart(const ChatTextStyle& style, intptr_t extra, const char* text);
  virtual void SendCommandByKey(const ChatTextStyle& style, intptr_t extra, const char* key);
  virtual void ShowAdvMessage(const ChatTextStyle& style, const char* link, const char* text);
  virtual void ShowInstantMessage(const ChatTextStyle& style, const char* text);
  virtual void SetChatTarget(const char* text);
  // Operation 17: a value from the table window's skin.
  void SetSkinValue(LONG value);
  // Operation 39 of the control (the play table's chat-control command).
  void ControlCommand(intptr_t value);

  // The speaker's label of a line of the local person ("%s(%s)说" and the watcher forms).
  std::string SpeakerLabel();
  // The same label for any person at the table.
  std::string SpeakerLabelOf(const PersonRecord& person);
  // The line shown for a received chat text from the sender: the label of the sender's
  // record, "：" and what the sender typed (the text after the sender's own label).
  std::string ReceivedLine(const PersonRecord& sender, const std::string& text);

  // Saves the chat log under a name the save dialog asks for (every line, whatever its
  // length); the current directory is restored, also when the dialog is cancelled.
  void SaveChatLogAs();

  void SetSocket(IDispatch* socket);
  IParley* GetChatControl() const { return m_pChatCtrl.Get(); }
  HWND GetControlWindow() const;

  HWND m_pWindow = nullptr;
  HWND m_pParent = nullptr;
  std::string m_strSettingsExtra;
  std::string m_strSettingsFile;
  std::string m_strLogFile;
  int32_t m_nFilter[5] = {};
  std::vector<ChatSettingEntry> m_settings;
  std::vector<ChatSettingEntry> m_commands;
  IDispatch* m_pSocket = nullptr;  // counted reference
  std::unique_ptr<platform::com::AxControl> m_wndChat;
  platform::com::ComPtr<IParley> m_pChatCtrl;

 private:
  void Send(uint16_t code, const ChatTextStyle& style, const char* text);
};
