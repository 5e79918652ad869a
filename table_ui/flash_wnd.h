// CFlashWnd: the pop-up that plays a magic action's movie over the table, hosting the movie
// control windowless in a layered window (see ole_container_wnd.h).
//
// The play table keeps one per seat: it sets m_pfnUpdateLayeredWindow (GetProcAddress of
// "UpdateLayeredWindow" in "USER32.DLL"), calls Create with CLSID_ShockwaveFlash, WS_EX_LAYERED
// when the function exists (else 0), WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS, the board host
// window as parent and owner value; before each Play it moves, sizes and shows the window, and
// after 7 s it hides it and clears m_bDraw.
#pragma once

#include <string>
#include <type_traits>

#include "platform/com/com_ptr.h"
#include "platform/controls/movie_control.h"
#include "table_ui/ole_container_wnd.h"

class CFlashWnd : public COleContainerWnd<IShockwaveFlash> {
 public:
  CFlashWnd();
  ~CFlashWnd() override;

  // Plays the action item's movie (its m_bstrSwf, a BSTR or cp936 text) with `text` for the
  // movie's tipword.text (null or "" leaves it unset).
  template <class Item>
  BOOL Play(const Item* item, const char* text) {
    if (!item) return FALSE;
    return Play(MovieText(item->m_bstrSwf).c_str(), text);
  }
  // The movie by its path (cp936, Windows form). A movie other than the one loaded last is
  // loaded; the same one is unloaded and loaded again, so it starts from its first frame.
  // FALSE without a control or when the control refuses the movie.
  BOOL Play(const char* movie, const char* text) override;

  void OnControlNotRegistered() override {}
  BOOL OnBeforeShowingContent() override;
  BOOL OnAfterShowingContent() override;
  BOOL OnAfterShowingContent_WithoutLoad() override;

  LONG FlashVersionValue() const { return m_nFlashVersion; }
  BOOL FixesTransparency() const { return m_bFixTransparency; }
  const std::string& LoadedMovie() const { return m_strMovie; }

 private:
  // The control's events: every one accepted, none acted on.
  class EventSink final : public IDispatch {
   public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++m_cRef; }
    ULONG Release() override { return m_cRef > 0 ? --m_cRef : 0; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return S_OK; }

   private:
    ULONG m_cRef = 0;
  };

  static std::string MovieText(BSTR s) { return s ? platform::com::Cp936FromBstr(s) : std::string(); }
  static std::string MovieText(const std::string& s) { return s; }
  static std::string MovieText(const char* s) { return s ? s : ""; }

  void LoadMovie(const char* movie);

  EventSink m_sink;
  LONG m_nFlashVersion = 0;
};
