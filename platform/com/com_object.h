// Reference counting and QueryInterface for the classes that implement interfaces.
//
//   class Sink final : public platform::com::ComObject<IDispatch> { ... };
//   class Control final : public platform::com::ComObject<IMyControl, IControlWindow> { ... };
//
// The listed interfaces are the object's bases; QueryInterface answers each one's `kIid`,
// IID_IUnknown (through the first listed interface) and IID_IDispatch (through the first listed
// interface that derives from IDispatch, the dual one). Anything else goes to the QueryExtra
// hook: interfaces whose id is known only at run time (an event sink's dispinterface),
// interfaces made on demand, private ids used inside one library.
//
// The variants differ in who owns the object:
//   ComObject              on the heap; the last Release calls FinalRelease, then deletes it
//   AggregatableComObject  the same, and it can be aggregated into an outer object
//   ContainedComObject     lives inside another object, which its references count on
//   StackComObject         owned by its scope (a test's fake); counted, never deleted
//
// Counts are atomic: a few stand-ins are reached from an audio or other worker thread.
#pragma once

#include <atomic>
#include <type_traits>

#include "platform/com/com.h"

namespace platform::com {

namespace com_object_detail {

template <class... Is>
struct FirstDispatch {
  using type = void;
};
template <class I, class... Rest>
struct FirstDispatch<I, Rest...> {
  using type = std::conditional_t<std::is_base_of_v<IDispatch, I>, I, typename FirstDispatch<Rest...>::type>;
};

template <class First, class...>
struct FirstOf {
  using type = First;
};

// The listed interface of `self` that answers riid (IUnknown aside), or null.
template <class... Is, class Self>
void* FindListed(Self* self, REFIID riid) {
  void* found = nullptr;
  ((found == nullptr && riid == IidOf<Is>() ? (found = static_cast<Is*>(self), true) : false) || ...);
  using Dual = typename FirstDispatch<Is...>::type;
  if constexpr (!std::is_void_v<Dual>) {
    if (!found && riid == IID_IDispatch) found = static_cast<IDispatch*>(static_cast<Dual*>(self));
  }
  return found;
}

}  // namespace com_object_detail

// Hands out p as the answer of a query: one reference taken.
template <class I>
HRESULT AnswerWith(I* p, void** ppv) {
  *ppv = p;
  p->AddRef();
  return S_OK;
}

// Queries a new object (made with its one reference) for riid and drops that reference, so a
// failed query frees the object again.
template <class T>
HRESULT AnswerNew(T* made, REFIID riid, void** ppv) {
  const HRESULT hr = made->QueryInterface(riid, ppv);
  made->Release();
  return hr;
}

template <class... Interfaces>
class ComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "list the interfaces the object implements");
  using Primary = typename com_object_detail::FirstOf<Interfaces...>::type;

 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) return AnswerWith(static_cast<Primary*>(this), ppv);
    if (void* p = com_object_detail::FindListed<Interfaces...>(this, riid)) {
      *ppv = p;
      AddRef();
      return S_OK;
    }
    return QueryExtra(riid, ppv);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) {
      refs_ = 1;  // references taken and dropped while the object goes do not free it twice
      FinalRelease();
      delete this;
    }
    return n;
  }

 protected:
  // A new object holds one reference, its creator's.
  ComObject() = default;
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // Called once, before the object is deleted, while it can still be called.
  virtual void FinalRelease() {}
  // Interfaces beyond the listed ones: set *ppv (taking a reference, see AnswerWith) and
  // answer S_OK, or answer E_NOINTERFACE. *ppv is null on entry.
  virtual HRESULT QueryExtra(REFIID, void**) { return E_NOINTERFACE; }

  ULONG RefCount() const { return refs_; }

 private:
  std::atomic<ULONG> refs_{1};
};

// An object that may be aggregated: made with an outer unknown, its IUnknown delegates to the
// outer object, and the outer object holds the non-delegating InnerUnknown, which keeps the
// count. Without an outer object it behaves as a ComObject.
template <class... Interfaces>
class AggregatableComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "list the interfaces the object implements");

 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }

  IUnknown* InnerUnknown() { return &inner_; }

 protected:
  // A new object holds one reference on its inner unknown, its creator's.
  explicit AggregatableComObject(IUnknown* outer) : inner_(this), outer_(outer ? outer : &inner_) {}
  virtual ~AggregatableComObject() = default;
  AggregatableComObject(const AggregatableComObject&) = delete;
  AggregatableComObject& operator=(const AggregatableComObject&) = delete;

  // What a class object's CreateInstance answers for a new object: aggregated, the inner
  // unknown itself (the outer object keeps the creation reference; the caller has already
  // refused any riid but IID_IUnknown); else the query for riid, the creation reference
  // dropped.
  static HRESULT Answer(AggregatableComObject* made, bool aggregated, REFIID riid, void** ppv) {
    if (aggregated) {
      *ppv = &made->inner_;
      return S_OK;
    }
    return AnswerNew(&made->inner_, riid, ppv);
  }

  virtual void FinalRelease() {}
  virtual HRESULT QueryExtra(REFIID, void**) { return E_NOINTERFACE; }

 private:
  struct Inner final : IUnknown {
    explicit Inner(AggregatableComObject* s) : self(s) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      if (riid == IID_IUnknown) return AnswerWith(static_cast<IUnknown*>(this), ppv);
      if (void* p = com_object_detail::FindListed<Interfaces...>(self, riid)) {
        *ppv = p;
        self->AddRef();  // the interface's references go to the controlling unknown
        return S_OK;
      }
      return self->QueryExtra(riid, ppv);
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
      const ULONG n = --refs;
      if (n == 0) {
        refs = 1;  // references taken and dropped while the object goes do not free it twice
        self->FinalRelease();
        delete self;
      }
      return n;
    }
    AggregatableComObject* self;
    std::atomic<ULONG> refs{1};
  };

  Inner inner_;
  IUnknown* outer_;
};

// An object that lives inside its owner (a connection point inside its source): references
// are the owner's; QueryInterface answers the object's own interfaces.
template <class... Interfaces>
class ContainedComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "list the interfaces the object implements");
  using Primary = typename com_object_detail::FirstOf<Interfaces...>::type;

 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    void* p = riid == IID_IUnknown ? static_cast<Primary*>(this)
                                   : com_object_detail::FindListed<Interfaces...>(this, riid);
    if (!p) return E_NOINTERFACE;
    *ppv = p;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }

 protected:
  explicit ContainedComObject(IUnknown* owner) : owner_(owner) {}
  ~ContainedComObject() = default;
  ContainedComObject(const ContainedComObject&) = delete;
  ContainedComObject& operator=(const ContainedComObject&) = delete;

 private:
  IUnknown* owner_;
};

// An object its scope owns: references are counted, so a test can read them, and the last
// Release deletes nothing.
template <class... Interfaces>
class StackComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "list the interfaces the object implements");
  using Primary = typename com_object_detail::FirstOf<Interfaces...>::type;

 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) return AnswerWith(static_cast<Primary*>(this), ppv);
    if (void* p = com_object_detail::FindListed<Interfaces...>(this, riid)) {
      *ppv = p;
      AddRef();
      return S_OK;
    }
    return QueryExtra(riid, ppv);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }

  ULONG RefCount() const { return refs_; }

 protected:
  StackComObject() = default;
  ~StackComObject() = default;
  StackComObject(const StackComObject&) = delete;
  StackComObject& operator=(const StackComObject&) = delete;

  virtual HRESULT QueryExtra(REFIID, void**) { return E_NOINTERFACE; }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace platform::com
