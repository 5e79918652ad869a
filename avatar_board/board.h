// CBoard: the avatar board control. The dual interface IBoard (the show-board interface, of
// which only Redraw and the colour and picture getters do anything, plus SetImagePath and
// SetAvactItem), the event source _IBoardEvents (never raised), and a window of its own made
// from dialog 104 as a child of the host's window, painted by CMyBoard. Every method answers
// S_OK.
#pragma once

#include "avatar_board/board_interface.h"
#include "avatar_board/my_board.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"

// The interfaces are separate bases, so a pointer to the board has a different value for some of
// them. Code that stores one as an untyped pointer must cast it back through the same interface.
class CBoard final : public platform::com::AggregatableComObject<IBoard, IConnectionPointContainer, IControlWindow,
                                                                 ISupportErrorInfo, IProvideClassInfo2> {
 public:
  // The constructor and destructor are private, so a board is made here and lives by its reference
  // count, not by delete.
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  // Checks and prepares the arguments, holds a reference and leaves the choice of member to
  // InvokeMethod.
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override;

  // IShowBoard
  HRESULT put_BackColor(OLE_COLOR) override { return S_OK; }
  HRESULT get_BackColor(OLE_COLOR* color) override;
  HRESULT put_ForeColor(OLE_COLOR) override { return S_OK; }
  HRESULT get_ForeColor(OLE_COLOR* color) override;
  // Takes no reference and keeps nothing, unlike put_Picture, which holds the object until another
  // replaces it or the board ends.
  HRESULT putref_Picture(IDispatch*) override { return S_OK; }
  HRESULT put_Picture(IDispatch* picture) override;
  HRESULT get_Picture(IDispatch** picture) override;
  // The operations that only answer S_OK let a host written for the whole show-board interface run
  // unchanged. Their address arguments are not read, so any value may be passed.
  HRESULT AddString(SHORT, SHORT, SHORT, intptr_t, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT Redraw() override;
  HRESULT AddOneIcon(SHORT, SHORT, intptr_t, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddPoke(SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddOneRow(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddCards(SHORT, SHORT, intptr_t, SHORT) override { return S_OK; }
  HRESULT SetColor(LONG, LONG) override { return S_OK; }
  HRESULT InitScrollBar(intptr_t, intptr_t) override { return S_OK; }
  HRESULT SetString(SHORT, SHORT, SHORT, intptr_t) override { return S_OK; }
  HRESULT SetIcon(SHORT, SHORT, intptr_t) override { return S_OK; }
  HRESULT DeleteAllCards(SHORT) override { return S_OK; }
  HRESULT SetCardBitmap(intptr_t, intptr_t) override { return S_OK; }
  HRESULT SetRowHeight(SHORT) override { return S_OK; }
  HRESULT SetTimerStyle(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT SetTimerOut(SHORT) override { return S_OK; }
  HRESULT SetAlign(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT Setup() override;
  HRESULT AddCardsToOneRow(SHORT, SHORT, SHORT, intptr_t, SHORT) override { return S_OK; }
  HRESULT DeleteAllCardsFromRow(SHORT, SHORT) override { return S_OK; }
  HRESULT SetTrump(SHORT, SHORT) override { return S_OK; }
  HRESULT DeleteCards(SHORT, SHORT, SHORT, intptr_t) override { return S_OK; }
  HRESULT SetFocus(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT SetBkBitmap(intptr_t) override { return S_OK; }
  HRESULT SetTextColor(SHORT, SHORT, LONG) override { return S_OK; }
  HRESULT SetSmallCardBitmap(intptr_t, intptr_t) override { return S_OK; }
  HRESULT AddSmallPoke(SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddPoke_WithTop(SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddString_WithTop(SHORT, SHORT, SHORT, intptr_t, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT FocusMe(SHORT, SHORT, SHORT) override { return S_OK; }

  // IBoard
  HRESULT SetImagePath(intptr_t path) override;
  // The person is replaced at every call, and null stops the text lines. The first item with an
  // identifier stays for the life of the board, and later items are ignored.
  HRESULT SetAvactItem(intptr_t person, intptr_t item) override;

  // IConnectionPointContainer
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppcp) override;
  // IControlWindow
  HRESULT CreateControlWindow(HWND parent, const RECT* rect, UINT id, HWND* hwndOut) override;
  // Without a window the answer is E_FAIL and a null handle.
  HRESULT GetControlWindow(HWND* hwndOut) override;
  // Also runs from FinalRelease, so a host that forgets it leaves no window behind.
  HRESULT DestroyControlWindow() override;
  // ISupportErrorInfo: S_OK for IBoard alone.
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  // IProvideClassInfo2
  HRESULT GetClassInfo(ITypeInfo** ppti) override;
  HRESULT GetGUID(DWORD kind, GUID* out) override;

  // The reference is good only while the board lives; the caller does not own the painter.
  CMyBoard& Painter() { return m_Board; }

 private:
  explicit CBoard(IUnknown* outer);
  ~CBoard() override;
  void FinalRelease() override;
  HRESULT QueryExtra(REFIID riid, void** ppv) override;
  // Expects what Invoke has prepared: params is not null, result is null or empty, and a reference
  // is held.
  HRESULT InvokeMethod(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr);
  // When handled comes back false, WindowProc passes the message to the dialog's procedure and
  // ignores the result.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);
  // Static because Windows calls it without an object; it gets the board from the window property.
  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  platform::com::ConnectionPoint m_cpEvents;
  // Has its own copy of the window handle, which must be set and cleared together with m_hWnd.
  CMyBoard m_Board;
  // Both colours stay 0, since the put methods store nothing, and the getters report that.
  OLE_COLOR m_clrBackColor = 0;
  OLE_COLOR m_clrForeColor = 0;
  // A counted reference or null; FinalRelease gives it back.
  IDispatch* m_pPicture = nullptr;
  // Null exactly while the board has no window; CreateControlWindow and Redraw depend on this.
  HWND m_hWnd = nullptr;
  // The dialog's procedure from before the subclassing, to which unhandled messages go on.
  WNDPROC m_pfnDialogProc = nullptr;
};
