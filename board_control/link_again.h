// CLinkAgain: the board control. A dual interface ILinkAgain with the stock properties, the
// event source _ILinkAgainEvents (and property-change notifications), a window of its own made
// from dialog 104 as a child of the host's window, and the scene CGame created by InitTable.
// Every method answers S_OK; the control reports no failure to its host.
#pragma once

#include <memory>

#include "board_control/game.h"
#include "board_control/link_interface.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"

// IUnknown delegates to the controlling unknown: the outer object when aggregated.
class CLinkAgain final : public platform::com::AggregatableComObject<ILinkAgain, IConnectionPointContainer,
                                                                     IControlWindow, ISupportErrorInfo,
                                                                     IProvideClassInfo2> {
 public:
  // A new control, aggregated when outer is given (riid must then be IID_IUnknown).
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override;

  // ILinkAgain: stock properties
  HRESULT put_BackColor(OLE_COLOR clr) override;
  HRESULT get_BackColor(OLE_COLOR* pclr) override;
  HRESULT put_ForeColor(OLE_COLOR clr) override;
  HRESULT get_ForeColor(OLE_COLOR* pclr) override;
  HRESULT putref_Picture(IPictureDisp* pPicture) override;
  HRESULT put_Picture(IPictureDisp* pPicture) override;
  HRESULT get_Picture(IPictureDisp** ppPicture) override;

  // ILinkAgain: methods
  HRESULT InitTable(intptr_t main_hwnd, SHORT type, SHORT table_width, SHORT table_height, SHORT rows, SHORT cols,
                    SHORT node_width, SHORT node_height, SHORT border_with) override;
  HRESULT SetScale(SHORT x, SHORT y, SHORT js) override;
  HRESULT SetBkColor(SHORT r, SHORT g, SHORT b, SHORT a) override;
  HRESULT InitCardImage(intptr_t, intptr_t, intptr_t, intptr_t) override;
  HRESULT InitClearImage(intptr_t fileinfo_clear) override;
  HRESULT InitLineImage(intptr_t fileinfo_line) override;
  HRESULT InitBorderImage(intptr_t fileinfo_border) override;
  HRESULT InitScoreImage(intptr_t fileinfo_score) override;
  HRESULT ShowScore(SHORT isshow, SHORT sort, SHORT width, SHORT height) override;
  HRESULT InitNodes(SHORT type, SHORT rows, SHORT cols, SHORT num, intptr_t nodes) override;
  HRESULT Update() override;
  HRESULT InitCommNodes(SHORT type, SHORT rows, SHORT cols, SHORT num, intptr_t nodes) override;
  HRESULT InitNodes_OnDemo(SHORT type, SHORT rows, SHORT cols, SHORT num, intptr_t nodes) override;
  HRESULT SetPlayStyle(SHORT isplay) override;
  HRESULT ClearNodes(intptr_t startnode, intptr_t endnode) override;
  HRESULT HelpByFriend(intptr_t startnode, intptr_t endnode) override;
  HRESULT GetSystemHelpNum(SHORT* systemhelpnum) override;
  HRESULT ArrangeNodes(SHORT num, intptr_t nodes) override;
  HRESULT StartOneHand() override;
  HRESULT SetSystemHelpNum(SHORT systemhelpnum) override;
  HRESULT SystemHelp() override;
  HRESULT GameOver() override;
  HRESULT SetResourceDir(intptr_t str) override;
  HRESULT InitMouse(intptr_t main_hwnd) override;
  HRESULT GetMatchNum(SHORT* num) override;
  HRESULT AddLinkImage(intptr_t fileinfo_card) override;
  HRESULT InitSmallCardImage(intptr_t fileinfo_card) override;
  HRESULT GetLeftNum(SHORT* num) override;
  HRESULT StartReloadLinkImage() override;
  HRESULT ExitReloadLinkImage() override;
  HRESULT EnableSound(SHORT isenable) override;
  HRESULT EnableCartoon(SHORT isenable) override;
  HRESULT StartMouse(SHORT isenable) override;
  HRESULT SetActive(SHORT isactive) override;
  HRESULT ReloadStyle() override;

  // IConnectionPointContainer
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppcp) override;

  // IControlWindow
  HRESULT CreateControlWindow(HWND parent, const RECT* rect, UINT id, HWND* hwndOut) override;
  HRESULT GetControlWindow(HWND* hwndOut) override;
  HRESULT DestroyControlWindow() override;

  // ISupportErrorInfo
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  // IProvideClassInfo2
  HRESULT GetClassInfo(ITypeInfo** ppti) override;
  HRESULT GetGUID(DWORD kind, GUID* out) override;

  // The events, raised to every connected sink in connection order.
  void Fire_Peek_On_Play(intptr_t startnode, intptr_t endnode, SHORT leftnum, SHORT matchnum);
  void Fire_Peek_On_Watch(intptr_t startnode, intptr_t endnode);
  void Fire_SystemHelpOut();
  void Fire_DClick(SHORT px, SHORT ly);
  void Fire_Arrange();
  void Fire_GetFriendHelp();
  void Fire_ChangeStyle();
  void Fire_ReloadStyle();

  // The control window's messages; *handled false leaves the message to the dialog.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);

  CGame* Game() const { return m_pGame.get(); }
  HWND Window() const { return m_hWnd; }
  bool RequiresSave() const { return m_bRequiresSave; }

 private:
  explicit CLinkAgain(IUnknown* outer);
  ~CLinkAgain() override;
  void FinalRelease() override;
  HRESULT InvokeMethod(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr);
  HRESULT PutStockColor(DISPID id, OLE_COLOR* field, OLE_COLOR value);
  void StockPropertyChanged(DISPID id);
  void FireEvent(DISPID id, const std::vector<VARIANT>& args);

  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  platform::com::ConnectionPoint m_cpEvents;
  platform::com::ConnectionPoint m_cpPropertyNotify;

  OLE_COLOR m_clrBackColor = 0;
  OLE_COLOR m_clrForeColor = 0;
  IPictureDisp* m_pPicture = nullptr;
  bool m_bRequiresSave = false;

  std::unique_ptr<CGame> m_pGame;
  HWND m_hWnd = nullptr;
  WNDPROC m_pfnDialogProc = nullptr;
};
