// Helpers for IDispatch: reading typed arguments in declaration order, building calls, and the
// one generic dispatch routine (call by dispatch id with typed arguments, raising ComError).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/com/com.h"

namespace platform::com {

// Argument `i` in declaration order (0 = first declared), or nullptr when there is none.
PLATFORM_API const VARIANT* DispArg(const DISPPARAMS* params, UINT i);

// Typed reads of argument `i`, with the conversions Invoke allows. Each answers S_OK,
// DISP_E_PARAMNOTFOUND, DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW, and writes *argErr (the
// platform's reversed position) on failure.
//  - I2: VT_I2, VT_UI1, VT_I4, VT_I8 and the unsigned kinds, within range.
//  - I4: likewise within 32 bits.
//  - pointer-sized: VT_I8 (VT_INT_PTR), VT_UI8, VT_I4, VT_UI4, VT_I2, VT_INT.
//  - I2 by reference: VT_I2 | VT_BYREF (the pointer may be null).
//  - colour: VT_I4/VT_UI4/VT_I2 and the other integer kinds.
PLATFORM_API HRESULT DispArgI2(const DISPPARAMS* params, UINT i, SHORT* out, UINT* argErr);
PLATFORM_API HRESULT DispArgI4(const DISPPARAMS* params, UINT i, LONG* out, UINT* argErr);
PLATFORM_API HRESULT DispArgIntPtr(const DISPPARAMS* params, UINT i, intptr_t* out, UINT* argErr);
PLATFORM_API HRESULT DispArgI2Ref(const DISPPARAMS* params, UINT i, SHORT** out, UINT* argErr);
PLATFORM_API HRESULT DispArgDispatch(const DISPPARAMS* params, UINT i, IDispatch** out, UINT* argErr);

// Builders of VARIANT values.
inline VARIANT VarI2(SHORT v) {
  VARIANT r{};
  r.vt = VT_I2;
  r.iVal = v;
  return r;
}
inline VARIANT VarI4(LONG v) {
  VARIANT r{};
  r.vt = VT_I4;
  r.lVal = v;
  return r;
}
inline VARIANT VarIntPtr(intptr_t v) {
  VARIANT r{};
  r.vt = VT_I8;
  r.llVal = v;
  return r;
}
inline VARIANT VarPtr(const void* p) { return VarIntPtr(reinterpret_cast<intptr_t>(p)); }
inline VARIANT VarI2Ref(SHORT* p) {
  VARIANT r{};
  r.vt = VT_I2 | VT_BYREF;
  r.piVal = p;
  return r;
}
inline VARIANT VarDispatch(IDispatch* p) {
  VARIANT r{};
  r.vt = VT_DISPATCH;
  r.pdispVal = p;
  return r;
}

// Calls `id` with the arguments in declaration order (the VARIANTs are passed as they are;
// the caller keeps ownership). Answers the result of Invoke.
PLATFORM_API HRESULT DispInvoke(IDispatch* disp, DISPID id, WORD flags, const std::vector<VARIANT>& args,
                                VARIANT* result = nullptr, LCID lcid = 0);

// One member of a dispatch interface, for GetIDsOfNames.
struct DispMemberName {
  const char* name;
  DISPID id;
};
// GetIDsOfNames over a table of member names (compared without regard to case); named
// parameters are not supported, so every name after the first answers DISPID_UNKNOWN.
PLATFORM_API HRESULT DispIdsOfNames(const DispMemberName* members, size_t memberCount, LPOLESTR* names,
                                    UINT count, DISPID* ids);
template <size_t N>
HRESULT DispIdsOfNames(const DispMemberName (&members)[N], LPOLESTR* names, UINT count, DISPID* ids) {
  return DispIdsOfNames(members, N, names, count, ids);
}

// The user's default locale, which event sources name when they fire.
inline constexpr LCID LOCALE_USER_DEFAULT = 0x400;

// The generic dispatch routine of the table: as DispInvoke, but a failing result raises
// ComError(hr, IID_IDispatch) and a null `disp` raises E_POINTER.
PLATFORM_API void DispCall(IDispatch* disp, DISPID id, std::initializer_list<VARIANT> args,
                           VARIANT* result = nullptr);

}  // namespace platform::com
