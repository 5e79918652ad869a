/*
 * Hosts a Flash control and plays movies in it with an optional text. OnBeforeShowingContent
 * connects the event sink and sets the display properties; Play then loads a new movie or restarts
 * the current one. CheckResult reports a failed call as a ComError, which those two methods catch
 * and turn into FALSE; the helpers let it pass, so they must be called under such a handler.
 */
#include "table_ui/flash_wnd.h"

#include "platform/base/text.h"

using platform::com::Bstr;
using platform::com::CheckResult;
using platform::com::ComError;

// One pointer serves all three interfaces, since the events arrive through IDispatch. The caller
// receives a counted reference, and a null pointer for an interface not offered.
HRESULT CFlashWnd::EventSink::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Sources may ask for the plain dispatch interface as well as the event interface.
  if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID_IShockwaveFlashEvents) return E_NOINTERFACE;
  *ppv = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

CFlashWnd::CFlashWnd() = default;

// The sink is disconnected by the host's destructor, which runs after this one; the sink is a
// member of this class and so must be disconnected first.
CFlashWnd::~CFlashWnd() {
  // A cookie of 0 means no connection was made; clearing it afterwards keeps the same connection
  // from being ended twice.
  if (m_pConnectionPoint && m_dwCookie) m_pConnectionPoint->Unadvise(m_dwCookie);
  m_dwCookie = 0;
}

BOOL CFlashWnd::OnBeforeShowingContent() {
  try {
    CheckResult(m_pControl->FlashVersion(&m_nFlashVersion), IID_IShockwaveFlash);
    // The major version sits in bits 16 to 23: 0x00080000 gives 8 and sets the flag, 0x00090000
    // gives 9 and does not.
    m_bFixTransparency = ((m_nFlashVersion >> 16) & 0xFF) == 8;
    OutputDebugStringA(m_bFixTransparency ? "m_bFixTransparency=TRUE" : "m_bFixTransparency=FALSE");

    m_pConnectionPointContainer = platform::com::ComPtr<IConnectionPointContainer>::From(m_pControl.Get());
    if (!m_pConnectionPointContainer) return FALSE;
    if (FAILED(m_pConnectionPointContainer->FindConnectionPoint(DIID_IShockwaveFlashEvents, m_pConnectionPoint.Put())) ||
        !m_pConnectionPoint)
      return FALSE;
    if (FAILED(m_pConnectionPoint->Advise(&m_sink, &m_dwCookie))) {
      // Keeps the destructor from disconnecting a sink that was never connected.
      m_dwCookie = 0;
      return FALSE;
    }

    PutText(&IShockwaveFlash::put_WMode, m_bTransparent ? u"transparent" : u"Opaque");
    PutText(&IShockwaveFlash::put_Scale, u"showAll");
    CheckResult(m_pControl->put_BackgroundColor(0), IID_IShockwaveFlash);
    CheckResult(m_pControl->put_EmbedMovie(VARIANT_FALSE), IID_IShockwaveFlash);
    return TRUE;
  } catch (const ComError& e) {
    platform::com::TraceCaught("CFlashWnd::OnBeforeShowingContent", e);
    return FALSE;
  }
}

BOOL CFlashWnd::Play(const char* movie, const char* text) {
  if (!m_pControl) return FALSE;  // the control could not be created: nothing to play
  const std::string name = movie ? movie : "";
  m_bDraw = TRUE;
  m_strTipWord = text ? text : "";
  try {
    // Names are compared without case, as Windows file names are. Both branches load m_strMovie,
    // so repeating a name whose first load failed still tries the file again.
    if (!platform::EqualsNoCase(name, m_strMovie)) {
      m_strMovie = name;
      return OnAfterShowingContent();
    }
    return OnAfterShowingContent_WithoutLoad();
  } catch (const ComError& e) {
    platform::com::TraceCaught("CFlashWnd::Play", e);
    return FALSE;
  }
}

// Throws when the control refuses the movie, so the steps after it in the callers are not reached.
void CFlashWnd::LoadMovie(const char* movie) {
  Bstr b = Bstr::FromCp936(movie);
  CheckResult(m_pControl->put_Movie(b.get()), IID_IShockwaveFlash);
}

BOOL CFlashWnd::OnAfterShowingContent() {
  CheckResult(m_pControl->put_EmbedMovie(VARIANT_TRUE), IID_IShockwaveFlash);
  LoadMovie(m_strMovie.c_str());
  // The text goes to a variable inside the movie, so it is set only after the movie has been given
  // to the control. An empty text leaves the movie's own content.
  if (!m_strTipWord.empty()) {
    Bstr name(u"tipword.text");
    Bstr value = Bstr::FromCp936(m_strTipWord);
    CheckResult(m_pControl->SetVariable(name.get(), value.get()), IID_IShockwaveFlash);
  }
  // A failure here is returned, not thrown; the restart path below throws instead, and Play makes
  // FALSE of either.
  return SUCCEEDED(m_pControl->Play());
}

BOOL CFlashWnd::OnAfterShowingContent_WithoutLoad() {
  OutputDebugStringA("CFlashWnd::OnAfterShowingContent_WithoutLoad()");
  CheckResult(m_pControl->put_EmbedMovie(VARIANT_TRUE), IID_IShockwaveFlash);
  LoadMovie(" ");  // unloads the movie, so that it starts again from its first frame
  LoadMovie(m_strMovie.c_str());
  // The movie was loaded anew, so its text has to be set again before playing.
  if (!m_strTipWord.empty()) {
    Bstr name(u"tipword.text");
    Bstr value = Bstr::FromCp936(m_strTipWord);
    CheckResult(m_pControl->SetVariable(name.get(), value.get()), IID_IShockwaveFlash);
  }
  CheckResult(m_pControl->Play(), IID_IShockwaveFlash);
  return TRUE;
}
