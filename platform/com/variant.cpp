// BSTR and VARIANT.
#include <cstdlib>
#include <cstring>

#include "platform/base/text.h"
#include "platform/com/com.h"

namespace {

// A BSTR points just past a 4-byte byte count and is followed by a zero character.
constexpr size_t kPrefix = sizeof(uint32_t);

}  // namespace

// Puts byte count, text and terminator in one block and returns a pointer to the text. For "abc"
// (len 3) that is 4 + 6 + 2 = 12 bytes, with 6 in the prefix. A null s gives len zero characters
// for the caller to fill.
BSTR SysAllocStringLen(const OLECHAR* s, UINT len) {
  size_t bytes = static_cast<size_t>(len) * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  uint32_t n = static_cast<uint32_t>(bytes);
  std::memcpy(block, &n, kPrefix);
  auto* text = reinterpret_cast<OLECHAR*>(block + kPrefix);
  if (s)
    std::memcpy(text, s, bytes);
  else
    std::memset(text, 0, bytes);
  text[len] = 0;
  return text;
}

BSTR SysAllocString(const OLECHAR* s) {
  if (!s) return nullptr;
  UINT len = 0;
  while (s[len]) ++len;
  return SysAllocStringLen(s, len);
}

void SysFreeString(BSTR s) {
  if (s) std::free(reinterpret_cast<unsigned char*>(s) - kPrefix);
}

// Reads the stored count, so embedded zeros are included; a null BSTR counts as empty.
UINT SysStringByteLen(BSTR s) {
  if (!s) return 0;
  uint32_t n;
  std::memcpy(&n, reinterpret_cast<unsigned char*>(s) - kPrefix, kPrefix);
  return n;
}

UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

void VariantInit(VARIANT* v) {
  if (!v) return;
  std::memset(v, 0, sizeof(*v));
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // With VT_BYREF the variant points at storage it does not own, so nothing is freed or released.
  if (!(v->vt & VT_BYREF)) {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (v->punkVal) v->punkVal->Release();
        break;
      default:
        break;
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
  if (!dst || !src) return E_INVALIDARG;
  if (dst == src) return S_OK;
  VariantClear(dst);
  *dst = *src;
  if (!(src->vt & VT_BYREF)) {
    switch (src->vt) {
      case VT_BSTR:
        if (src->bstrVal) {
          // The structure copy left dst sharing src's string. It needs a copy of its own, or
          // clearing both variants would free one block twice.
          dst->bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
          if (!dst->bstrVal) {
            VariantInit(dst);
            return E_OUTOFMEMORY;
          }
        }
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        // Both variants now hold the object, and each VariantClear releases it once.
        if (dst->punkVal) dst->punkVal->AddRef();
        break;
      default:
        break;
    }
  }
  return S_OK;
}

namespace platform::com {

BSTR BstrFromCp936(std::string_view text) {
  std::u16string u = Cp936ToUtf16(text);
  return SysAllocStringLen(u.data(), static_cast<UINT>(u.size()));
}

// Reads up to the first zero character instead of using the prefix, so ordinary zero-terminated
// strings work too, and text after an embedded zero is dropped.
std::string Cp936FromBstr(const OLECHAR* s) {
  if (!s) return {};
  size_t n = 0;
  while (s[n]) ++n;
  return Utf16ToCp936(std::u16string_view(s, n));
}

}  // namespace platform::com
