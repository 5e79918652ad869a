// The COM runtime stand-in: interfaces, VARIANT and BSTR, class objects, activation.
//
// Interfaces are abstract classes with the platform's method order; every interface carries its
// identifier as `kIid` (what `__uuidof` gives on the platform: see `IidOf<T>()`). Objects are
// reached only through their interfaces, so a control module compiled with hidden visibility
// never binds to the classes of its host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/base.h"
#include "platform/win/handles.h"

using DISPID = LONG;
using MEMBERID = DISPID;
using LCID = DWORD;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using OLE_COLOR = DWORD;
using BSTR = char16_t*;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using SCODE = LONG;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_BACKCOLOR = -501;
constexpr DISPID DISPID_FORECOLOR = -513;
constexpr DISPID DISPID_PICTURE = -523;

// Invoke flags.
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// Activation contexts.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Result codes the runtime adds to those of the base.
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);

// VARIANT kinds used across the system. Addresses travel as VT_I8 (pointer-sized on this
// platform); VT_INT_PTR names the same kind.
enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_INT_PTR = VT_I8,
  VT_BYREF = 0x4000,
};

struct IUnknown;
struct IDispatch;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    SHORT iVal;
    USHORT uiVal;
    BYTE bVal;
    char cVal;
    INT intVal;
    UINT uintVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SHORT* piVal;
    LONG* plVal;
    LONGLONG* pllVal;
    BSTR* pbstrVal;
    VARIANT* pvarVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;
static_assert(sizeof(VARIANT) == 16);

// Arguments of IDispatch::Invoke. As on the platform, rgvarg holds the arguments in reverse:
// rgvarg[cArgs - 1] is the first declared argument. DispArg() reads them in declaration order.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  void* pfnDeferredFillIn;
  SCODE scode;
};

template <class T>
constexpr const IID& IidOf() {
  return T::kIid;
}

// ---------------------------------------------------------------------------------------------
// Interfaces.

struct IUnknown {
  static constexpr IID kIid{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
  static constexpr IID kIid{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excep, UINT* argErr) = 0;

 protected:
  ~IDispatch() = default;
};

struct IClassFactory : IUnknown {
  static constexpr IID kIid{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
  static constexpr IID kIid{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual HRESULT GetConnectionInterface(IID* piid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppcpc) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr IID kIid{0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppcp) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

struct IPropertyNotifySink : IUnknown {
  static constexpr IID kIid{0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x40, 0x4F, 0x87}};
  virtual HRESULT OnChanged(DISPID id) = 0;
  virtual HRESULT OnRequestEdit(DISPID id) = 0;

 protected:
  ~IPropertyNotifySink() = default;
};

struct ISupportErrorInfo : IUnknown {
  static constexpr IID kIid{0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

// What a class tells about itself: its class id (GetClassInfo's type information is not kept
// here) and, through GetGUID, its default event interface.
constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;
struct IProvideClassInfo2 : IUnknown {
  static constexpr IID kIid{0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
  virtual HRESULT GetClassInfo(ITypeInfo** ppti) = 0;
  virtual HRESULT GetGUID(DWORD kind, GUID* out) = 0;

 protected:
  ~IProvideClassInfo2() = default;
};

// A control that lives in a window of its own: the host asks it to create that window as a
// child of the host's window, with the control id and rectangle the host chose. The window is
// destroyed with its parent or by DestroyControlWindow; the control keeps working without one.
struct IControlWindow : IUnknown {
  static constexpr IID kIid{0x6B0E54A2, 0x3C11, 0x4C7E, {0x9A, 0x15, 0x2E, 0x7D, 0x40, 0x18, 0xC3, 0x5F}};
  virtual HRESULT CreateControlWindow(HWND parent, const RECT* rect, UINT id, HWND* hwndOut) = 0;
  virtual HRESULT GetControlWindow(HWND* hwndOut) = 0;
  virtual HRESULT DestroyControlWindow() = 0;

 protected:
  ~IControlWindow() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;
inline constexpr IID IID_IDispatch = IDispatch::kIid;
inline constexpr IID IID_IClassFactory = IClassFactory::kIid;
inline constexpr IID IID_IConnectionPoint = IConnectionPoint::kIid;
inline constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::kIid;
inline constexpr IID IID_IPropertyNotifySink = IPropertyNotifySink::kIid;
inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::kIid;
inline constexpr IID IID_IProvideClassInfo2 = IProvideClassInfo2::kIid;
inline constexpr IID IID_IControlWindow = IControlWindow::kIid;

// ---------------------------------------------------------------------------------------------
// BSTR: UTF-16 text with its byte length stored in front, zero-terminated.

PLATFORM_API BSTR SysAllocString(const OLECHAR* s);
PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* s, UINT len);
PLATFORM_API void SysFreeString(BSTR s);
PLATFORM_API UINT SysStringLen(BSTR s);
PLATFORM_API UINT SysStringByteLen(BSTR s);

// ---------------------------------------------------------------------------------------------
// VARIANT.

PLATFORM_API void VariantInit(VARIANT* v);
PLATFORM_API HRESULT VariantClear(VARIANT* v);
PLATFORM_API HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);

// ---------------------------------------------------------------------------------------------
// The runtime.

PLATFORM_API HRESULT CoInitialize(void* reserved);
PLATFORM_API HRESULT CoInitializeEx(void* reserved, DWORD flags);
PLATFORM_API void CoUninitialize();
PLATFORM_API HRESULT CLSIDFromString(const char* text, CLSID* out);
// Looks the ProgID up in HKEY_CLASSES_ROOT ("<ProgID>\CLSID", following CurVer when there is
// no CLSID of its own).
PLATFORM_API HRESULT CLSIDFromProgID(const char* progId, CLSID* out);
// In-process activation: HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names the module (a
// Windows-form path); it is loaded once and asked for the class object.
PLATFORM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD ctx, void* reserved, REFIID riid, void** ppv);
PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD ctx, REFIID riid, void** ppv);
// Unloads the modules that answer DllCanUnloadNow with S_OK.
PLATFORM_API void CoFreeUnusedLibraries();

// Type libraries: registered in HKEY_CLASSES_ROOT\TypeLib\{libid}\<major>.<minor>.
PLATFORM_API HRESULT RegisterTypeLibrary(REFGUID libid, WORD major, WORD minor, const char* name,
                                         const char* modulePath);
PLATFORM_API HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, int syskind);
// S_OK when the type library is registered in exactly that version, else TYPE_E_LIBNOTREGISTERED.
PLATFORM_API HRESULT QueryRegTypeLib(REFGUID libid, WORD major, WORD minor);

namespace platform::com {

// BSTR from and to the system's cp936 text.
PLATFORM_API BSTR BstrFromCp936(std::string_view text);
PLATFORM_API std::string Cp936FromBstr(const OLECHAR* s);

// Loads a module (Linux path) and calls its DllRegisterServer or DllUnregisterServer, as the
// platform's registration tool does. The module stays loaded while the runtime holds it.
PLATFORM_API HRESULT RegisterServerModule(const std::string& linuxPath);
PLATFORM_API HRESULT UnregisterServerModule(const std::string& linuxPath);

// Interfaces described by a type library: HKEY_CLASSES_ROOT\Interface\{iid} with the name and
// the library's id and version.
PLATFORM_API HRESULT RegisterInterface(REFIID iid, const char* name, REFGUID libid, WORD major, WORD minor);
PLATFORM_API HRESULT UnregisterInterface(REFIID iid);

// The Linux path of the shared object that contains `address` (a function or variable of it).
PLATFORM_API std::string ModulePathOf(const void* address);

// Classes the platform itself provides in process (the system's own services, which on the real
// platform come with the operating system): CoCreateInstance with CLSCTX_INPROC_SERVER finds
// them before it looks in the registry. A stand-in library registers its classes when it loads.
using BuiltinClassCreator = HRESULT (*)(REFCLSID clsid, IUnknown* outer, REFIID riid, void** ppv);
PLATFORM_API void RegisterBuiltinClass(REFCLSID clsid, BuiltinClassCreator create);

}  // namespace platform::com
