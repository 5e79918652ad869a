// The board control's type library, as the control and its hosts both see it: the identities,
// the dual interface ILinkAgain with its dispatch ids, the event dispinterface
// _ILinkAgainEvents, and the typed wrapper a host calls the control through.
//
// Addresses (records, strings, window handles) are pointer-sized integers (intptr_t) here; over
// IDispatch they travel as VT_I8 (VT_I4 is accepted for small values).
#pragma once

#include <cstdint>

#include "board_control/board_records.h"
#include "platform/com/com.h"
#include "platform/com/com_ptr.h"

// Type library LINKLib "link 1.3 Type Library".
inline constexpr GUID LIBID_LINKLib{0xEB2E3510, 0x9D9A, 0x409F, {0x97, 0x36, 0x6A, 0xE2, 0x80, 0xB7, 0xFD, 0xA0}};
// The registration data in link_app.cpp and the host's check in link_host.h both read this pair,
// so a change here moves them together. The library description there spells out "1.3" as text and
// has to be changed by hand.
constexpr WORD kLinkLibMajor = 1;
constexpr WORD kLinkLibMinor = 3;
inline constexpr GUID CLSID_LinkAgain{0x5412C91D, 0x3E03, 0x412B, {0x92, 0xF7, 0xAE, 0x76, 0x2D, 0x7C, 0x4E, 0x2B}};
inline constexpr GUID IID_ILinkAgain{0x994042C5, 0xFFE0, 0x4B95, {0xBF, 0xCA, 0xDD, 0x0F, 0x0B, 0x94, 0x42, 0xD8}};
inline constexpr GUID DIID__ILinkAgainEvents{0x13081A01, 0xCE79, 0x4B52, {0xB1, 0xF2, 0x7B, 0x1C, 0x89, 0x69, 0xDF, 0x91}};
// Hosts create the control by this name, which carries no version number; the name below adds the
// class version, by the usual COM custom.
inline constexpr const char kLinkAgainProgId[] = "Link.LinkAgain";
inline constexpr const char kLinkAgainProgIdVersion[] = "Link.LinkAgain.1";

// The stock Picture property holds a picture object; no host of this system sets one.
using IPictureDisp = IDispatch;

// Dispatch ids of ILinkAgain.
enum LinkAgainDispId : DISPID {
  // The ids run from 1 to 0x23 without a gap, in the order of the methods in ILinkAgain: InitNodes
  // is the tenth method and has 0xa. Callers through IDispatch carry the bare number, so an id
  // once handed out must keep its meaning, and a new method takes the next free one.
  DISPID_LINK_InitTable = 1,
  DISPID_LINK_SetScale = 2,
  DISPID_LINK_SetBkColor = 3,
  DISPID_LINK_InitCardImage = 4,
  DISPID_LINK_InitClearImage = 5,
  DISPID_LINK_InitLineImage = 6,
  DISPID_LINK_InitBorderImage = 7,
  DISPID_LINK_InitScoreImage = 8,
  DISPID_LINK_ShowScore = 9,
  DISPID_LINK_InitNodes = 0xa,
  DISPID_LINK_Update = 0xb,
  DISPID_LINK_InitCommNodes = 0xc,
  DISPID_LINK_InitNodes_OnDemo = 0xd,
  DISPID_LINK_SetPlayStyle = 0xe,
  DISPID_LINK_ClearNodes = 0xf,
  DISPID_LINK_HelpByFriend = 0x10,
  DISPID_LINK_GetSystemHelpNum = 0x11,
  DISPID_LINK_ArrangeNodes = 0x12,
  DISPID_LINK_StartOneHand = 0x13,
  DISPID_LINK_SetSystemHelpNum = 0x14,
  DISPID_LINK_SystemHelp = 0x15,
  DISPID_LINK_GameOver = 0x16,
  DISPID_LINK_SetResourceDir = 0x17,
  DISPID_LINK_InitMouse = 0x18,
  DISPID_LINK_GetMatchNum = 0x19,
  DISPID_LINK_AddLinkImage = 0x1a,
  DISPID_LINK_InitSmallCardImage = 0x1b,
  DISPID_LINK_GetLeftNum = 0x1c,
  DISPID_LINK_StartReloadLinkImage = 0x1d,
  DISPID_LINK_ExitReloadLinkImage = 0x1e,
  DISPID_LINK_EnableSound = 0x1f,
  DISPID_LINK_EnableCartoon = 0x20,
  DISPID_LINK_StartMouse = 0x21,
  DISPID_LINK_SetActive = 0x22,
  DISPID_LINK_ReloadStyle = 0x23,
};

// Dispatch ids of _ILinkAgainEvents, with their arguments in declaration order.
enum LinkAgainEventId : DISPID {
  // By the IDispatch convention the argument array is filled backwards, so a sink finds startnode
  // of this event in rgvarg[3] and matchnum in rgvarg[0].
  DISPID_LINKEV_Peek_On_Play = 1,   // ptr startnode, ptr endnode, I2 leftnum, I2 matchnum
  DISPID_LINKEV_Peek_On_Watch = 2,  // ptr startnode, ptr endnode
  DISPID_LINKEV_SystemHelpOut = 3,  // none
  DISPID_LINKEV_DClick = 4,         // I2 px, I2 ly
  DISPID_LINKEV_Arrange = 5,        // none
  DISPID_LINKEV_GetFriendHelp = 6,  // none
  DISPID_LINKEV_ChangeStyle = 7,    // none
  DISPID_LINKEV_ReloadStyle = 8,    // none
};

// The order of declaration is the binary contract. IUnknown and IDispatch fill slots 0 to 6 of the
// method table, the stock properties 7 to 13, and InitTable sits in slot 14. Inserting or moving a
// method makes callers built against the old order call the wrong one, and overloads are avoided
// because COM method tables depend on a fixed order.
struct ILinkAgain : IDispatch {
  static constexpr IID kIid = IID_ILinkAgain;

  // Stock properties.
  virtual HRESULT put_BackColor(OLE_COLOR clr) = 0;
  virtual HRESULT get_BackColor(OLE_COLOR* pclr) = 0;
  virtual HRESULT put_ForeColor(OLE_COLOR clr) = 0;
  virtual HRESULT get_ForeColor(OLE_COLOR* pclr) = 0;
  // Automation keeps two setters for an object property: this one assigns by reference, the next
  // one by value.
  virtual HRESULT putref_Picture(IPictureDisp* pPicture) = 0;
  virtual HRESULT put_Picture(IPictureDisp* pPicture) = 0;
  // Under COM rules a getter that hands out an interface pointer gives the caller a reference to
  // release.
  virtual HRESULT get_Picture(IPictureDisp** ppPicture) = 0;

  // Methods, in interface order.
  virtual HRESULT InitTable(intptr_t main_hwnd, SHORT type, SHORT table_width, SHORT table_height, SHORT rows,
                            SHORT cols, SHORT node_width, SHORT node_height, SHORT border_with) = 0;
  virtual HRESULT SetScale(SHORT x, SHORT y, SHORT js) = 0;
  virtual HRESULT SetBkColor(SHORT r, SHORT g, SHORT b, SHORT a) = 0;
  virtual HRESULT InitCardImage(intptr_t fileinfo_card, intptr_t fileinfo_select, intptr_t fileinfo_friend_select,
                                intptr_t fileinfo_system_select) = 0;
  virtual HRESULT InitClearImage(intptr_t fileinfo_clear) = 0;
  virtual HRESULT InitLineImage(intptr_t fileinfo_line) = 0;
  virtual HRESULT InitBorderImage(intptr_t fileinfo_border) = 0;
  virtual HRESULT InitScoreImage(intptr_t fileinfo_score) = 0;
  virtual HRESULT ShowScore(SHORT isshow, SHORT sort, SHORT width, SHORT height) = 0;
  // The integer hides what nodes points to: the typed wrapper passes plain int16_t values here,
  // but NodeEntry records to InitCommNodes and InitNodes_OnDemo. A caller that skips the wrapper
  // gets no help from the compiler in telling them apart.
  virtual HRESULT InitNodes(SHORT type, SHORT rows, SHORT cols, SHORT num, intptr_t nodes) = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT InitCommNodes(SHORT type, SHORT rows, SHORT cols, SHORT num, intptr_t nodes) = 0;
  virtual HRESULT InitNodes_OnDemo(SHORT type, SHORT rows, SHORT cols, SHORT num, intptr_t nodes) = 0;
  virtual HRESULT SetPlayStyle(SHORT isplay) = 0;
  virtual HRESULT ClearNodes(intptr_t startnode, intptr_t endnode) = 0;
  virtual HRESULT HelpByFriend(intptr_t startnode, intptr_t endnode) = 0;
  // The number comes back through the pointer, because the return value is taken by the HRESULT.
  virtual HRESULT GetSystemHelpNum(SHORT* systemhelpnum) = 0;
  virtual HRESULT ArrangeNodes(SHORT num, intptr_t nodes) = 0;
  virtual HRESULT StartOneHand() = 0;
  virtual HRESULT SetSystemHelpNum(SHORT systemhelpnum) = 0;
  virtual HRESULT SystemHelp() = 0;
  virtual HRESULT GameOver() = 0;
  virtual HRESULT SetResourceDir(intptr_t str) = 0;
  virtual HRESULT InitMouse(intptr_t main_hwnd) = 0;
  virtual HRESULT GetMatchNum(SHORT* num) = 0;
  virtual HRESULT AddLinkImage(intptr_t fileinfo_card) = 0;
  virtual HRESULT InitSmallCardImage(intptr_t fileinfo_card) = 0;
  virtual HRESULT GetLeftNum(SHORT* num) = 0;
  virtual HRESULT StartReloadLinkImage() = 0;
  virtual HRESULT ExitReloadLinkImage() = 0;
  virtual HRESULT EnableSound(SHORT isenable) = 0;
  virtual HRESULT EnableCartoon(SHORT isenable) = 0;
  virtual HRESULT StartMouse(SHORT isenable) = 0;
  virtual HRESULT SetActive(SHORT isactive) = 0;
  virtual HRESULT ReloadStyle() = 0;

 protected:
  // Protected, so deleting through an interface pointer does not compile; lifetime goes through
  // Release. It is also not virtual, as a virtual destructor would add entries to the method
  // table.
  ~ILinkAgain() = default;
};

// The typed wrapper: every call raises platform::com::ComError(hr, IID_ILinkAgain) on a
// failing result, and E_POINTER when the wrapper holds no interface. Getters answer the value.
class ILinkAgainPtr : public platform::com::ComPtr<ILinkAgain> {
 public:
  using ComPtr::ComPtr;
  // Inherited constructors do not include the default one, and the constructor below suppresses
  // the implicit one, so it has to be asked for.
  ILinkAgainPtr() = default;
  // Left implicit so that a plain ComPtr turns into the wrapper without a cast. Copying from the
  // base type is not among the constructors the using line brings in.
  ILinkAgainPtr(const ComPtr<ILinkAgain>& p) : ComPtr(p) {}

  static ILinkAgainPtr From(IUnknown* unk) { return ILinkAgainPtr(ComPtr<ILinkAgain>::From(unk)); }

// The arrow goes through the held pointer to the interface, so InitTable inside the macro is the
// interface's method and not the wrapper of the same name, which would call itself. Update()
// becomes CheckResult((*this)->Update(), IID_ILinkAgain). Commas in an argument list do not split
// expr, because they stand inside the call's own parentheses.
#define LINK_CALL(expr) platform::com::CheckResult((*this)->expr, IID_ILinkAgain)
  // Eight of the nine arguments are SHORT, so the compiler cannot notice two of them swapped. The
  // pixel-free counts go rows before cols, while the sizes go width before height.
  void InitTable(intptr_t main_hwnd, SHORT type, SHORT table_width, SHORT table_height, SHORT rows, SHORT cols,
                 SHORT node_width, SHORT node_height, SHORT border_with) {
    LINK_CALL(InitTable(main_hwnd, type, table_width, table_height, rows, cols, node_width, node_height,
                        border_with));
  }
  void SetScale(SHORT x, SHORT y, SHORT js) { LINK_CALL(SetScale(x, y, js)); }
  void SetBkColor(SHORT r, SHORT g, SHORT b, SHORT a) { LINK_CALL(SetBkColor(r, g, b, a)); }
  void InitCardImage(const FileInfo* card, const FileInfo* select, const FileInfo* friend_select,
                     const FileInfo* system_select) {
    // Only the addresses travel; the wrapper copies no record, so all four must stay alive at
    // least until the call returns. A null pointer is passed on as 0.
    LINK_CALL(InitCardImage(Addr(card), Addr(select), Addr(friend_select), Addr(system_select)));
  }
  void InitClearImage(const FileInfo* f) { LINK_CALL(InitClearImage(Addr(f))); }
  void InitLineImage(const FileInfo* f) { LINK_CALL(InitLineImage(Addr(f))); }
  void InitBorderImage(const FileInfo* f) { LINK_CALL(InitBorderImage(Addr(f))); }
  void InitScoreImage(const FileInfo* f) { LINK_CALL(InitScoreImage(Addr(f))); }
  void ShowScore(SHORT isshow, SHORT sort, SHORT width, SHORT height) { LINK_CALL(ShowScore(isshow, sort, width, height)); }
  void InitNodes(SHORT type, SHORT rows, SHORT cols, SHORT num, const int16_t* nodes) {
    LINK_CALL(InitNodes(type, rows, cols, num, Addr(nodes)));
  }
  void Update() { LINK_CALL(Update()); }
  void InitCommNodes(SHORT type, SHORT rows, SHORT cols, SHORT num, const NodeEntry* nodes) {
    LINK_CALL(InitCommNodes(type, rows, cols, num, Addr(nodes)));
  }
  void InitNodes_OnDemo(SHORT type, SHORT rows, SHORT cols, SHORT num, const NodeEntry* nodes) {
    LINK_CALL(InitNodes_OnDemo(type, rows, cols, num, Addr(nodes)));
  }
  void SetPlayStyle(SHORT isplay) { LINK_CALL(SetPlayStyle(isplay)); }
  void ClearNodes(const NodeEntry* start, const NodeEntry* end) { LINK_CALL(ClearNodes(Addr(start), Addr(end))); }
  void HelpByFriend(const NodeEntry* start, const NodeEntry* end) { LINK_CALL(HelpByFriend(Addr(start), Addr(end))); }
  SHORT GetSystemHelpNum() {
    // The failing case leaves by exception before the return, so a 0 from this getter is an answer
    // of the control and not a sign of failure.
    SHORT n = 0;
    LINK_CALL(GetSystemHelpNum(&n));
    return n;
  }
  void ArrangeNodes(SHORT num, const NodeEntry* nodes) { LINK_CALL(ArrangeNodes(num, Addr(nodes))); }
  void StartOneHand() { LINK_CALL(StartOneHand()); }
  void SetSystemHelpNum(SHORT n) { LINK_CALL(SetSystemHelpNum(n)); }
  void SystemHelp() { LINK_CALL(SystemHelp()); }
  void GameOver() { LINK_CALL(GameOver()); }
  // The folder goes over as the address of a char string, not as a BSTR, so no automation string
  // conversion takes place.
  void SetResourceDir(const char* folder) { LINK_CALL(SetResourceDir(Addr(folder))); }
  // Unlike the record pointers, the window handle is not converted here; the caller casts it to
  // intptr_t, as for InitTable.
  void InitMouse(intptr_t main_hwnd) { LINK_CALL(InitMouse(main_hwnd)); }
  SHORT GetMatchNum() {
    SHORT n = 0;
    LINK_CALL(GetMatchNum(&n));
    return n;
  }
  void AddLinkImage(const FileInfo* f) { LINK_CALL(AddLinkImage(Addr(f))); }
  void InitSmallCardImage(const FileInfo* f) { LINK_CALL(InitSmallCardImage(Addr(f))); }
  SHORT GetLeftNum() {
    SHORT n = 0;
    LINK_CALL(GetLeftNum(&n));
    return n;
  }
  void StartReloadLinkImage() { LINK_CALL(StartReloadLinkImage()); }
  void ExitReloadLinkImage() { LINK_CALL(ExitReloadLinkImage()); }
  void EnableSound(SHORT isenable) { LINK_CALL(EnableSound(isenable)); }
  void EnableCartoon(SHORT isenable) { LINK_CALL(EnableCartoon(isenable)); }
  void StartMouse(SHORT isenable) { LINK_CALL(StartMouse(isenable)); }
  void SetActive(SHORT isactive) { LINK_CALL(SetActive(isactive)); }
  void ReloadStyle() { LINK_CALL(ReloadStyle()); }
#undef LINK_CALL

 private:
  // intptr_t is as wide as a pointer, so no bits are lost. The type and the const are: the
  // receiver sees a bare number and has to cast it back to exactly the type the wrapper's
  // signature names.
  static intptr_t Addr(const void* p) { return reinterpret_cast<intptr_t>(p); }
};
