// Type libraries: what a late-binding client reads about an object through
// IDispatch::GetTypeInfo — the library's identity and version, its types (interfaces,
// dispinterfaces, classes) and, per method, the dispatch id, the parameter names and the help
// string.
//
// A module carries its library as resource TYPELIB <n>, in a text form of our own, one
// declaration a line ('#' starts a comment line):
//
//   library <name> {<libid>} <major>.<minor> "<help>"
//   interface <name> {<iid>} [dual] "<help>"
//   dispinterface <name> {<iid>} "<help>"
//   coclass <name> {<clsid>} "<help>"
//   method <dispid> <name>(<type> <parameter>, ...) "<help>"
//
// The library line comes first; method lines belong to the interface or dispinterface above
// them. Names are at most 64 bytes, help strings at most 256; a library that breaks a rule is
// refused whole (TYPE_E_INVDATAREAD), never read in part.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com.h"

constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802Bu);
constexpr HRESULT TYPE_E_INVDATAREAD = static_cast<HRESULT>(0x80028018u);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80029C4Au);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);

using MEMBERID = DISPID;
constexpr MEMBERID MEMBERID_NIL = -1;

enum TYPEKIND { TKIND_ENUM, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS };
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8 };
constexpr WORD TYPEFLAG_FDUAL = 0x40;

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
};

struct TYPEATTR {
  GUID guid;
  LCID lcid;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wTypeFlags;
};

struct FUNCDESC {
  MEMBERID memid;
  INVOKEKIND invkind;
  SHORT cParams;
};

struct ITypeLib;

// One type of a library. GetNames answers the member's name, then its parameters' names.
struct ITypeInfo : IUnknown {
  static constexpr IID kIid{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
  virtual HRESULT GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) = 0;
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  // MEMBERID_NIL: the type itself. Every out-argument may be null.
  virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;

 protected:
  ~ITypeInfo() = default;
};
inline constexpr IID IID_ITypeInfo = ITypeInfo::kIid;

struct ITypeLib : IUnknown {
  static constexpr IID kIid{0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
  virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
  virtual HRESULT GetLibAttr(TLIBATTR** attr) = 0;
  // index -1: the library itself.
  virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) = 0;
  virtual void ReleaseTLibAttr(TLIBATTR* attr) = 0;

 protected:
  ~ITypeLib() = default;
};
inline constexpr IID IID_ITypeLib = ITypeLib::kIid;

namespace platform::com {

// Reads a library from its text.
PLATFORM_API HRESULT ParseTypeLib(std::string_view text, ITypeLib** lib);

// Reads resource TYPELIB `id` of `module` (null: the program). TYPE_E_CANTLOADLIBRARY when the
// module has no such resource.
PLATFORM_API HRESULT LoadTypeLibResource(HMODULE module, UINT id, ITypeLib** lib);

// The text a library was read from (false for a library read otherwise), so that the type
// information of a local server's object can cross to its clients.
PLATFORM_API bool TypeLibText(ITypeLib* lib, std::string* text);

}  // namespace platform::com
