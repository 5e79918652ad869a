// IDispatch helpers: typed argument reads and the generic call.
#include "platform/com/dispatch.h"

#include <limits>

#include "platform/com/com_ptr.h"

namespace platform::com {

namespace {

// Integer value of a by-value integer VARIANT; false for other kinds.
bool IntegerOf(const VARIANT& v, int64_t* out, bool* isUnsigned64 = nullptr) {
  // Only exact by-value kinds match. A by-reference integer carries the VT_BYREF bit and lands in
  // default, as do strings and VT_EMPTY, so nothing is coerced from them.
  switch (v.vt) {
    case VT_I1: *out = v.cVal; return true;
    case VT_UI1: *out = v.bVal; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_UI2: *out = v.uiVal; return true;
    case VT_I4: *out = v.lVal; return true;
    case VT_UI4: *out = v.ulVal; return true;
    case VT_INT: *out = v.intVal; return true;
    case VT_UINT: *out = v.uintVal; return true;
    case VT_I8: *out = v.llVal; return true;
    // A value above INT64_MAX wraps to a negative one in the signed result: 0xFFFFFFFFFFFFFFFF
    // becomes -1. The flag is what lets the caller tell that from a real -1.
    case VT_UI8:
      *out = static_cast<int64_t>(v.ullVal);
      if (isUnsigned64) *isUnsigned64 = true;
      return true;
    case VT_BOOL: *out = v.boolVal; return true;
    default: return false;
  }
}

// Turns the declared position into the platform's reversed one: with 3 arguments, a bad first
// argument (i = 0) is reported as 2. Passes hr through so that callers can return it directly.
HRESULT Fail(HRESULT hr, const DISPPARAMS* params, UINT i, UINT* argErr) {
  if (argErr && params && i < params->cArgs) *argErr = params->cArgs - 1 - i;
  return hr;
}

// Shared body of the I2 and I4 reads. *out is written only on success, so a caller's preset
// default survives a failure.
template <class T>
HRESULT ReadRanged(const DISPPARAMS* params, UINT i, T* out, UINT* argErr) {
  const VARIANT* v = DispArg(params, i);
  // There is no argument to point at here, so *argErr is left as it was.
  if (!v) return DISP_E_PARAMNOTFOUND;
  int64_t value;
  bool u64 = false;
  if (!IntegerOf(*v, &value, &u64)) return Fail(DISP_E_TYPEMISMATCH, params, i, argErr);
  // Must come before the range test: a wrapped VT_UI8 such as -1 would fit every signed T and pass
  // as valid.
  if (u64 && value < 0) return Fail(DISP_E_OVERFLOW, params, i, argErr);
  // Refuses instead of truncating: 40000 read as SHORT would otherwise turn into -25536.
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
    return Fail(DISP_E_OVERFLOW, params, i, argErr);
  *out = static_cast<T>(value);
  return S_OK;
}

}  // namespace

const VARIANT* DispArg(const DISPPARAMS* params, UINT i) {
  // The bound must hold before the index below is computed, because the unsigned subtraction would
  // wrap for i >= cArgs.
  if (!params || !params->rgvarg || i >= params->cArgs) return nullptr;
  // Invoke receives arguments last first: with cArgs = 3, declared argument 0 sits at rgvarg[2].
  const VARIANT* v = &params->rgvarg[params->cArgs - 1 - i];
  // A VARIANT passed by reference to a VARIANT stands for the value it holds.
  if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal) v = v->pvarVal;
  return v;
}

HRESULT DispArgI2(const DISPPARAMS* params, UINT i, SHORT* out, UINT* argErr) {
  return ReadRanged<SHORT>(params, i, out, argErr);
}

HRESULT DispArgI4(const DISPPARAMS* params, UINT i, LONG* out, UINT* argErr) {
  return ReadRanged<LONG>(params, i, out, argErr);
}

HRESULT DispArgIntPtr(const DISPPARAMS* params, UINT i, intptr_t* out, UINT* argErr) {
  const VARIANT* v = DispArg(params, i);
  if (!v) return DISP_E_PARAMNOTFOUND;
  int64_t value;
  // Unlike the ranged reads, this refuses VT_BOOL and does not ask for the unsigned flag: the
  // value is taken as a bit pattern, so a VT_UI8 with its top bit set is accepted and comes out
  // negative.
  if (v->vt == VT_BOOL || !IntegerOf(*v, &value)) return Fail(DISP_E_TYPEMISMATCH, params, i, argErr);
  *out = static_cast<intptr_t>(value);
  return S_OK;
}

HRESULT DispArgI2Ref(const DISPPARAMS* params, UINT i, SHORT** out, UINT* argErr) {
  const VARIANT* v = DispArg(params, i);
  if (!v) return DISP_E_PARAMNOTFOUND;
  // The kind must match exactly, since the receiver writes a SHORT through the pointer; a
  // reference to a LONG is a mismatch even though its value might fit.
  if (v->vt != (VT_I2 | VT_BYREF)) return Fail(DISP_E_TYPEMISMATCH, params, i, argErr);
  *out = v->piVal;
  return S_OK;
}

HRESULT DispArgDispatch(const DISPPARAMS* params, UINT i, IDispatch** out, UINT* argErr) {
  const VARIANT* v = DispArg(params, i);
  if (!v) return DISP_E_PARAMNOTFOUND;
  // The pointer is borrowed from the VARIANT without AddRef; a receiver that keeps it past the
  // call must take its own reference.
  if (v->vt == VT_DISPATCH) {
    *out = v->pdispVal;
  } else if (v->vt == VT_EMPTY || v->vt == VT_NULL) {
    *out = nullptr;
  } else if (v->vt == VT_UNKNOWN) {
    *out = nullptr;
    // A null IUnknown is accepted as "no object", just like VT_EMPTY and VT_NULL.
    if (v->punkVal) {
      IDispatch* d = nullptr;
      if (FAILED(v->punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
        return Fail(DISP_E_TYPEMISMATCH, params, i, argErr);
      d->Release();  // the caller holds the object alive for the call
      *out = d;
    }
  } else {
    return Fail(DISP_E_TYPEMISMATCH, params, i, argErr);
  }
  return S_OK;
}

HRESULT DispInvoke(IDispatch* disp, DISPID id, WORD flags, const std::vector<VARIANT>& args, VARIANT* result,
                   LCID lcid) {
  if (!disp) return E_POINTER;
  // A shallow copy in platform order: {a, b, c} becomes {c, b, a}, which DispArg(0) reads back as
  // a. Strings and interfaces inside are shared with args, so they must not be cleared here.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A property put has to name its new value. The single named id belongs to rgvarg[0], which is
  // the last element of args, so callers place the value after any index arguments.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  UINT argErr = 0;
  // No EXCEPINFO is requested and argErr stays local, so the caller learns only the HRESULT.
  return disp->Invoke(id, IID_NULL, lcid, flags, &params, result, nullptr, &argErr);
}

namespace {
// Folds ASCII letters only, so the outcome does not depend on the locale.
bool SameNameNoCase(const OLECHAR* w, const char* a) {
  for (; *w && *a; ++w, ++a) {
    OLECHAR c = *w;
    char d = *a;
    if (c >= 'A' && c <= 'Z') c = static_cast<OLECHAR>(c - 'A' + 'a');
    if (d >= 'A' && d <= 'Z') d = static_cast<char>(d - 'A' + 'a');
    // The cast keeps a char above 127 from being sign-extended before it is compared with the wide
    // character.
    if (c != static_cast<unsigned char>(d)) return false;
  }
  // Both must end together; otherwise a mere prefix would match.
  return *w == 0 && *a == 0;
}
}  // namespace

HRESULT DispIdsOfNames(const DispMemberName* members, size_t memberCount, LPOLESTR* names, UINT count,
                       DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    // Set before any lookup, so each slot holds a defined id even when the call fails.
    ids[i] = DISPID_UNKNOWN;
    if (i > 0) {
      hr = DISP_E_UNKNOWNNAME;  // no named parameters
      continue;
    }
    // The scan does not stop at a match: if the table repeats a name, the last entry wins.
    for (size_t m = 0; m < memberCount; ++m)
      if (names[i] && SameNameNoCase(names[i], members[m].name)) ids[i] = members[m].id;
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

// Always a method call with positional arguments; property puts need DispInvoke with their flag.
void DispCall(IDispatch* disp, DISPID id, std::initializer_list<VARIANT> args, VARIANT* result) {
  if (!disp) throw ComError(E_POINTER, IID_IDispatch);
  CheckResult(DispInvoke(disp, id, DISPATCH_METHOD, std::vector<VARIANT>(args), result), IID_IDispatch);
}

}  // namespace platform::com
