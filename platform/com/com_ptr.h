// Typed wrappers over interface pointers: a failing result raises a ComError carrying the
// result and the interface's id; calling through a missing pointer raises E_POINTER.
// Window procedures, timers and event sinks catch these (std::exception) and trace them.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/com/com.h"

namespace platform::com {

class PLATFORM_API ComError : public std::exception {
 public:
  ComError(HRESULT hr, const IID& iid);
  HRESULT Error() const noexcept { return hr_; }
  const IID& Iid() const noexcept { return iid_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  HRESULT hr_;
  IID iid_;
  std::string text_;
};

// Throws ComError(hr, iid) when hr fails.
inline void CheckResult(HRESULT hr, const IID& iid) {
  if (FAILED(hr)) throw ComError(hr, iid);
}

// Traces an error caught at a dispatch point ("where" names it: a window message, a timer, an
// event) so that a failing call never ends the process.
PLATFORM_API void TraceCaught(const char* where, const std::exception& e);

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference on p.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(const ComPtr& o) {
    if (this != &o) Reset(o.p_);
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) {
      Release();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~ComPtr() { Release(); }

  // Queries `from` for T; the pointer stays empty when the interface is missing.
  template <class U>
  static ComPtr From(U* from) {
    ComPtr r;
    if (from) from->QueryInterface(IidOf<T>(), reinterpret_cast<void**>(&r.p_));
    return r;
  }

  void Reset(T* p = nullptr) {
    if (p) p->AddRef();
    Release();
    p_ = p;
  }
  void Release() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  // Adopts a reference the caller already owns.
  void Attach(T* p) {
    Release();
    p_ = p;
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  // Out-parameter access: releases what the pointer held first.
  T** Put() {
    Release();
    return &p_;
  }
  void** PutVoid() {
    Release();
    return reinterpret_cast<void**>(&p_);
  }

  T* Get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The checked access of the typed wrappers: a missing pointer raises E_POINTER.
  T* operator->() const {
    if (!p_) throw ComError(E_POINTER, IidOf<T>());
    return p_;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace platform::com
