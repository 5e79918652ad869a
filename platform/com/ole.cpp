/*
 * Creates OLE objects in process, hands them their client site and draws them through IViewObject,
 * with no state kept between calls.
 */
#include "platform/com/ole.h"

#include "platform/com/com_ptr.h"

HRESULT OleCreate(REFCLSID clsid, REFIID riid, DWORD /*render: the object draws as asked*/, void* /*format*/,
                  IOleClientSite* site, IStorage* /*storage: kept by nothing*/, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IOleObject* object = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return hr;
  if (site) {
    hr = object->SetClientSite(site);
    if (FAILED(hr)) {
      object->Release();
      return hr;
    }
  }
  hr = object->QueryInterface(riid, ppv);
  // If riid is refused, the site is taken back before the object is released. On success the
  // Release below drops this function's own reference and the caller keeps the one from
  // QueryInterface.
  if (FAILED(hr) && site) object->SetClientSite(nullptr);
  object->Release();
  return hr;
}

HRESULT OleSetContainedObject(IUnknown* object, BOOL /*contained*/) { return object ? S_OK : E_INVALIDARG; }

HRESULT OleDraw(IUnknown* object, DWORD aspect, HDC dc, const RECT* rect) {
  auto view = platform::com::ComPtr<IViewObject>::From(object);
  if (!view) return E_NOINTERFACE;
  return view->Draw(aspect, -1, nullptr, nullptr, nullptr, dc, rect, nullptr, nullptr, 0);
}
