// The reference-counting bases: what QueryInterface answers and through which base, when the
// object goes, aggregation and contained objects.
#include "platform/com/com_object.h"

#include <gtest/gtest.h>

using namespace platform::com;

namespace {

// Checks the reference-counting bases by building small objects on them and comparing reference
// counts, returned pointers and the number of deletions. Object covers the standalone base, Inner
// the aggregatable one with Outer as its controlling object, and Part the contained one. Methods
// supplies the interface bodies that Object and Inner share. Those two report their end to a Life
// that the test owns, so the figures can still be read after the object is gone.
struct IFirst : IUnknown {
  static constexpr IID kIid{0x1A2B3C01, 0x0001, 0x0001, {1, 1, 1, 1, 1, 1, 1, 1}};
  virtual int First() = 0;
};
// Derives from IDispatch, so an object with both IFirst and IDual contains two IUnknown parts, and
// a cast to IUnknown has to go through one of them.
struct IDual : IDispatch {
  static constexpr IID kIid{0x1A2B3C02, 0x0002, 0x0002, {2, 2, 2, 2, 2, 2, 2, 2}};
  virtual int Dual() = 0;
};
// Belongs to no interface type: Object answers it from its QueryExtra hook, while kOtherIid is
// answered by none of the classes here.
constexpr IID kRunTimeIid{0x1A2B3C03, 0x0003, 0x0003, {3, 3, 3, 3, 3, 3, 3, 3}};
constexpr IID kOtherIid{0x1A2B3C04, 0x0004, 0x0004, {4, 4, 4, 4, 4, 4, 4, 4}};

struct Life {
  int finalReleases = 0;
  int deletes = 0;
};

// Takes the base as a parameter so that the same bodies serve both kinds of object; the inherited
// constructors let Inner pass its outer object through.
template <class Base>
class Methods : public Base {
 public:
  using Base::Base;
  int First() override { return 1; }
  int Dual() override { return 2; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

// IFirst comes first, so IUnknown goes through it; IDispatch goes through the dual interface.
class Object final : public Methods<ComObject<IFirst, IDual>> {
 public:
  explicit Object(Life* life) : life_(life) {}
  ~Object() override { ++life_->deletes; }
  ULONG Count() const { return RefCount(); }

 private:
  // If the nested Release were treated as another last release, finalReleases or deletes would
  // exceed the 1 that the test expects.
  void FinalRelease() override {
    ++life_->finalReleases;
    AddRef();  // taken and dropped while going: must not free the object a second time
    Release();
  }
  HRESULT QueryExtra(REFIID riid, void** ppv) override {
    return riid == kRunTimeIid ? AnswerWith(static_cast<IDual*>(this), ppv) : E_NOINTERFACE;
  }
  Life* life_;
};

TEST(ComObject, AnswersEachInterfaceThroughItsOwnBase) {
  Life life;
  auto* obj = new Object(&life);
  IFirst* first = obj;
  IDual* dual = obj;
  struct Case {
    const char* name;
    IID iid;
    void* expect;
  } cases[] = {
      {"IUnknown", IID_IUnknown, static_cast<IUnknown*>(first)},
      {"listed first", IFirst::kIid, first},
      {"listed second", IDual::kIid, dual},
      {"IDispatch by the dual", IID_IDispatch, static_cast<IDispatch*>(dual)},
      {"run-time id from the hook", kRunTimeIid, dual},
      {"unknown id", kOtherIid, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a non-null dummy, so the comparison below proves that a refused query writes null.
    void* p = reinterpret_cast<void*>(1);
    const HRESULT hr = obj->QueryInterface(c.iid, &p);
    EXPECT_EQ(p, c.expect);
    EXPECT_EQ(hr, c.expect ? S_OK : E_NOINTERFACE);
    // One reference from creation plus one for a successful answer. The Release that follows
    // brings the count back to 1 for the next case.
    EXPECT_EQ(obj->Count(), c.expect ? 2u : 1u);
    if (p) static_cast<IUnknown*>(p)->Release();
  }
  // The same object answers whichever interface is asked.
  void* p = nullptr;
  ASSERT_EQ(dual->QueryInterface(IFirst::kIid, &p), S_OK);
  EXPECT_EQ(static_cast<IFirst*>(p)->First(), 1);
  static_cast<IFirst*>(p)->Release();
  EXPECT_EQ(obj->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  // Drops the creation reference through the second interface, showing that both interfaces share
  // one count.
  EXPECT_EQ(dual->Release(), 0u);
  EXPECT_EQ(life.finalReleases, 1);
  EXPECT_EQ(life.deletes, 1);
}

// The constructor is private, so CreateInstance is the one way to make an Inner and its rule on
// aggregation cannot be bypassed.
class Inner final : public Methods<AggregatableComObject<IFirst, IDual>> {
 public:
  static HRESULT CreateInstance(IUnknown* outer, Life* life, REFIID riid, void** ppv) {
    *ppv = nullptr;
    // An outer object must first ask for IUnknown: that pointer alone controls the inner object's
    // life, whereas the other interfaces count on the outer object. The check precedes the
    // allocation, so nothing has to be freed.
    if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    return Answer(new Inner(outer, life), outer != nullptr, riid, ppv);
  }

 private:
  Inner(IUnknown* outer, Life* life) : Methods(outer), life_(life) {}
  ~Inner() override { ++life_->deletes; }
  void FinalRelease() override { ++life_->finalReleases; }
  Life* life_;
};

// Lives on the stack with a count that starts at 1, so the tests can read the references it
// receives.
class Outer final : public StackComObject<IUnknown> {};

TEST(AggregatableComObject, InterfacesCountOnTheOuterObjectAndTheInnerUnknownOwnsTheObject) {
  Life life;
  Outer outer;
  void* p = nullptr;
  EXPECT_EQ(Inner::CreateInstance(&outer, &life, IFirst::kIid, &p), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(Inner::CreateInstance(&outer, &life, IID_IUnknown, &p), S_OK);
  auto* inner = static_cast<IUnknown*>(p);

  IDual* dual = nullptr;
  ASSERT_EQ(inner->QueryInterface(IDual::kIid, reinterpret_cast<void**>(&dual)), S_OK);
  // The query went through the inner unknown, yet the reference for IDual landed on the outer
  // object: 1 became 2.
  EXPECT_EQ(outer.RefCount(), 2u);
  // Through the interface, IUnknown is the outer object's.
  void* unk = nullptr;
  ASSERT_EQ(dual->QueryInterface(IID_IUnknown, &unk), S_OK);
  EXPECT_EQ(unk, static_cast<IUnknown*>(&outer));
  static_cast<IUnknown*>(unk)->Release();
  dual->Release();
  EXPECT_EQ(outer.RefCount(), 1u);
  // Giving back the interface references has not touched the inner object; the Release on its own
  // unknown, below, ends it.
  EXPECT_EQ(life.deletes, 0);

  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(life.finalReleases, 1);
  EXPECT_EQ(life.deletes, 1);
}

TEST(AggregatableComObject, AloneItIsItsOwnUnknownAndARefusedQueryFreesIt) {
  Life life;
  void* p = nullptr;
  // Here the object is made first and the query fails afterwards, so the one deletion shows that
  // the refused object was freed.
  EXPECT_EQ(Inner::CreateInstance(nullptr, &life, kOtherIid, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(life.deletes, 1);

  // A second object reporting to the same Life, which is why the final count is 2.
  ASSERT_EQ(Inner::CreateInstance(nullptr, &life, IDual::kIid, &p), S_OK);
  auto* dual = static_cast<IDual*>(p);
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(dual->QueryInterface(IID_IUnknown, &a), S_OK);
  ASSERT_EQ(dual->QueryInterface(IID_IDispatch, &b), S_OK);
  IFirst* first = nullptr;
  ASSERT_EQ(static_cast<IUnknown*>(a)->QueryInterface(IFirst::kIid, reinterpret_cast<void**>(&first)), S_OK);
  EXPECT_EQ(first->First(), 1);
  EXPECT_EQ(b, static_cast<IDispatch*>(dual));
  first->Release();
  static_cast<IUnknown*>(b)->Release();
  static_cast<IUnknown*>(a)->Release();
  // Four references were out: dual, a, b and first. Three are back, so this object still lives and
  // the count shows just the earlier deletion.
  EXPECT_EQ(life.deletes, 1);
  EXPECT_EQ(dual->Release(), 0u);
  EXPECT_EQ(life.deletes, 2);
}

class Part final : public ContainedComObject<IFirst> {
 public:
  explicit Part(IUnknown* owner) : ContainedComObject(owner) {}
  int First() override { return 1; }
};

TEST(ContainedComObject, ReferencesGoToTheOwner) {
  Outer owner;
  Part part(&owner);
  void* p = nullptr;
  ASSERT_EQ(part.QueryInterface(IID_IUnknown, &p), S_OK);
  // The part answers with its own address, not the owner's, while the reference is counted on the
  // owner.
  EXPECT_EQ(p, static_cast<IFirst*>(&part));
  EXPECT_EQ(owner.RefCount(), 2u);
  EXPECT_EQ(part.QueryInterface(kOtherIid, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  // Gives back the reference from the first query; the value returned is the owner's count.
  EXPECT_EQ(part.Release(), 1u);
  EXPECT_EQ(owner.RefCount(), 1u);
}

}  // namespace
