// The COM runtime: connection points, error objects, dispatch arguments, BSTR, the registrar
// and type-library registration against a temporary registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/host.h"
#include "platform/com/registrar.h"
#include "platform/win/registry.h"

using namespace platform::com;

namespace {

// The eight trailing bytes print as 0102-030405060708, so this is the same GUID as the
// {11112222-3333-4444-0102-030405060708} in the registrar script below. That lets the registrar
// test compare a looked-up CLSID with this constant.
constexpr IID kEventsIid{0x11112222, 0x3333, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}};

// An event source with one connection point for kEventsIid.
class Source : public StackComObject<IConnectionPointContainer> {
 public:
  // The AddRef is the reference that COM gives the caller with a returned interface, and the
  // caller must release it. For another IID the out pointer is left as it was.
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppcp) override {
    if (riid != kEventsIid) return CONNECT_E_NOCONNECTION;
    *ppcp = &cp;
    cp.AddRef();
    return S_OK;
  }
  ConnectionPoint cp{this, this, kEventsIid};
};

// An empty name selects the key's default value, which the API expects as a null name. A missing
// key and a missing value both give "", so a caller cannot tell them from an empty string. The
// buffer starts zeroed, so a shorter value ends properly even if it was stored without a
// terminator.
std::string ReadClassesRootString(const std::string& path, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != 0) return "";
  char buf[512] = {};
  DWORD size = sizeof buf;
  LSTATUS st = RegQueryValueExA(k, *name ? name : nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return st == 0 ? buf : "";
}

// One delivery as a sink saw it: which sink, the event's dispatch id, and the arguments in
// declared order.
struct Call {
  int sink;
  DISPID id;
  std::vector<LONG> args;
};

}  // namespace

// Three sinks write to one shared list, so the list's order is the order of delivery. The list is
// declared before the sinks and therefore outlives the lambdas that refer to it.
TEST(ConnectionPoint, FiresEverySinkInConnectionOrderWithDeclaredArguments) {
  Source src;
  std::vector<Call> calls;
  std::vector<DWORD> cookies;
  std::vector<ComPtr<DispEventSink>> sinks;
  for (int n = 0; n < 3; ++n) {
    ComPtr<DispEventSink> s;
    // The sink number is captured by value because the loop variable changes and is gone by the
    // time events fire.
    s.Attach(DispEventSink::Create(kEventsIid, [&calls, n](DISPID id, const DISPPARAMS* p) {
      Call c{n, id, {}};
      // The index counts in declared order, and the loop ends when DispArg finds no argument at
      // that position.
      for (UINT i = 0; DispArg(p, i); ++i) {
        LONG v = 0;
        EXPECT_EQ(DispArgI4(p, i, &v, nullptr), S_OK);
        c.args.push_back(v);
      }
      calls.push_back(c);
      if (n == 0) return E_FAIL;  // a failing sink does not stop the others
      return S_OK;
    }));
    DWORD cookie = 0;
    ASSERT_EQ(AdviseEvents(&src, kEventsIid, s.Get(), &cookie), S_OK);
    cookies.push_back(cookie);
    sinks.push_back(s);
  }
  // The middle argument is a 16-bit integer, so reading it with DispArgI4 also checks the widening
  // to LONG.
  src.cp.FireDispatch(7, {VarI4(10), VarI2(20), VarI4(30)});
  // This must stop the test on a mismatch, because the loop below indexes the list up to 2.
  ASSERT_EQ(calls.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(calls[n].sink, n);
    EXPECT_EQ(calls[n].id, 7);
    EXPECT_EQ(calls[n].args, (std::vector<LONG>{10, 20, 30}));
  }

  // Disconnecting the middle sink keeps the order of the others.
  calls.clear();
  EXPECT_EQ(UnadviseEvents(&src, kEventsIid, cookies[1]), S_OK);
  // A cookie is good for one disconnect, so using it again must report that there is no such
  // connection.
  EXPECT_EQ(UnadviseEvents(&src, kEventsIid, cookies[1]), CONNECT_E_NOCONNECTION);
  src.cp.FireDispatch(1, {});
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].sink, 0);
  EXPECT_EQ(calls[1].sink, 2);
  src.cp.UnadviseAll();
  // With every sink gone the count is back at one, so connecting and disconnecting left no
  // reference on the source behind.
  EXPECT_EQ(src.RefCount(), 1u);
}

// The first sink removes its own connection in the middle of a delivery and then throws. Neither
// may keep the second sink from being called, and the exception must not come out of FireDispatch.
TEST(ConnectionPoint, SinkMayDisconnectItselfWhileCalledAndThrowingSinkIsContained) {
  Source src;
  int secondCalls = 0;
  DWORD firstCookie = 0, secondCookie = 0;
  ComPtr<DispEventSink> first, second;
  // The return type is spelled out because the body only throws, and it would otherwise be deduced
  // as void. The cookie is captured by reference since Advise fills it in later, before the first
  // event.
  first.Attach(DispEventSink::Create(kEventsIid, [&](DISPID, const DISPPARAMS*) -> HRESULT {
    src.cp.Unadvise(firstCookie);
    throw ComError(E_FAIL, kEventsIid);
  }));
  second.Attach(DispEventSink::Create(kEventsIid, [&](DISPID, const DISPPARAMS*) {
    ++secondCalls;
    return S_OK;
  }));
  ASSERT_EQ(src.cp.Advise(first.Get(), &firstCookie), S_OK);
  ASSERT_EQ(src.cp.Advise(second.Get(), &secondCookie), S_OK);
  src.cp.FireDispatch(1, {});
  src.cp.FireDispatch(1, {});
  // The second sink gets the event during which the first one left, and the next one too: 1 + 1 =
  // 2.
  EXPECT_EQ(secondCalls, 2);
  EXPECT_EQ(src.cp.SinkCount(), 1u);
}

// Each FAIL is reached only if the call before it did not throw. The error object must carry both
// the result code and the interface the call was made on.
TEST(ComError, FailingResultAndMissingInterfaceRaiseTheErrorObject) {
  try {
    CheckResult(DISP_E_MEMBERNOTFOUND, kEventsIid);
    FAIL();
  } catch (const std::exception& e) {  // caught as std::exception at dispatch points
    auto* ce = dynamic_cast<const ComError*>(&e);
    ASSERT_NE(ce, nullptr);
    EXPECT_EQ(ce->Error(), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(ce->Iid(), kEventsIid);
  }
  ComPtr<IConnectionPointContainer> none;
  try {
    // Calling through an empty pointer must raise E_POINTER with the pointer's own interface, not
    // dereference null.
    none->FindConnectionPoint(kEventsIid, nullptr);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
    EXPECT_EQ(e.Iid(), IID_IConnectionPointContainer);
  }
  EXPECT_THROW(DispCall(nullptr, 1, {}), ComError);
  ComPtr<DispEventSink> failing;
  failing.Attach(DispEventSink::Create(kEventsIid, [](DISPID, const DISPPARAMS*) { return DISP_E_TYPEMISMATCH; }));
  try {
    DispCall(failing.Get(), 3, {VarI2(1)});
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
    // The sink was created for kEventsIid, but DispCall goes through IDispatch, so that is the
    // interface the error names.
    EXPECT_EQ(e.Iid(), IID_IDispatch);
  }
}

// DISPPARAMS holds its arguments last first, so the declared list is reversed before it is handed
// over. The DispArg functions still take positions in declared order.
TEST(Dispatch, ArgumentConversions) {
  SHORT s = 0;
  std::vector<VARIANT> args = {VarI4(32767), VarI4(40000), VarI2Ref(&s), VarIntPtr(INTPTR_MAX), VarI4(-5)};
  std::vector<VARIANT> rev(args.rbegin(), args.rend());
  DISPPARAMS p{rev.data(), nullptr, static_cast<UINT>(rev.size()), 0};
  SHORT i2 = 0;
  UINT err = 99;
  EXPECT_EQ(DispArgI2(&p, 0, &i2, &err), S_OK);
  EXPECT_EQ(i2, 32767);
  // 40000 is above the SHORT maximum of 32767. With five arguments, declared position 1 is stored
  // at 5 - 1 - 1 = 3, which is the position reported in err.
  EXPECT_EQ(DispArgI2(&p, 1, &i2, &err), DISP_E_OVERFLOW);
  EXPECT_EQ(err, 3u);  // the platform's reversed position
  SHORT* ref = nullptr;
  EXPECT_EQ(DispArgI2Ref(&p, 2, &ref, &err), S_OK);
  EXPECT_EQ(ref, &s);
  // Position 0 holds a plain value, and a value is not accepted where a reference is asked for.
  EXPECT_EQ(DispArgI2Ref(&p, 0, &ref, &err), DISP_E_TYPEMISMATCH);
  intptr_t ptr = 0;
  EXPECT_EQ(DispArgIntPtr(&p, 3, &ptr, &err), S_OK);
  EXPECT_EQ(ptr, INTPTR_MAX);
  EXPECT_EQ(DispArgIntPtr(&p, 4, &ptr, &err), S_OK);  // small values may come as I4
  EXPECT_EQ(ptr, -5);
  EXPECT_EQ(DispArgI2(&p, 5, &i2, &err), DISP_E_PARAMNOTFOUND);
  // INTPTR_MAX does not fit a 32-bit LONG on a 64-bit build. The null output shows that the range
  // is checked even when there is nowhere to store the result.
  EXPECT_EQ(DispArgI4(&p, 3, nullptr, &err), DISP_E_OVERFLOW);
}

TEST(Bstr, Cp936RoundTripAndLength) {
  BSTR b = BstrFromCp936("黑体 ab");
  ASSERT_NE(b, nullptr);
  // Two Chinese characters, a space and two letters make five UTF-16 units. The byte length counts
  // two bytes for each, so it is 10.
  EXPECT_EQ(SysStringLen(b), 5u);
  EXPECT_EQ(SysStringByteLen(b), 10u);
  EXPECT_EQ(Cp936FromBstr(b), "黑体 ab");
  VARIANT v{}, w{};
  v.vt = VT_BSTR;
  // The variant now owns the string, so VariantClear frees it and there is no separate
  // SysFreeString.
  v.bstrVal = b;
  ASSERT_EQ(VariantCopy(&w, &v), S_OK);
  // The copy must have a string of its own, or the two VariantClear calls below would free the
  // same one twice.
  EXPECT_NE(w.bstrVal, b);
  EXPECT_EQ(Cp936FromBstr(w.bstrVal), "黑体 ab");
  VariantClear(&v);
  VariantClear(&w);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

// Points the registry at a file in a folder of its own. The folder name holds the process id and
// the test name, so tests running side by side do not share a registry.
class TempRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("com_reg_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    setenv("TORVANE_REGISTRY", (dir_ / "registry.txt").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(TempRegistry, RegistrarWritesAndRemovesWhatTheScriptNames) {
  const char* script = R"(HKCR
{
  Test.Thing.1 = s 'Thing Class'
  {
    CLSID = s '{11112222-3333-4444-0102-030405060708}'
  }
  Test.Thing = s 'Thing Class'
  {
    CLSID = s '{11112222-3333-4444-0102-030405060708}'
    CurVer = s 'Test.Thing.1'
  }
  NoRemove CLSID
  {
    ForceRemove {11112222-3333-4444-0102-030405060708} = s 'Thing Class'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'MiscStatus' = s '0'
      {
        '1' = s '131473'
      }
      'Version' = s '1.0'
    }
  }
})";
  // The apostrophe in the path would end a quoted script string if it were read as script text, so
  // it must arrive in the value unchanged.
  ASSERT_EQ(RunRegistryScript(script, {{"MODULE", "Z:\\game\\it's.so"}}, true), S_OK);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID("Test.Thing", &clsid), S_OK);
  EXPECT_EQ(clsid, kEventsIid);
  EXPECT_EQ(CLSIDFromProgID("test.thing.1", &clsid), S_OK);  // keys are case-blind
  EXPECT_EQ(ReadClassesRootString("CLSID\\{11112222-3333-4444-0102-030405060708}\\InprocServer32", ""),
            "Z:\\game\\it's.so");
  EXPECT_EQ(ReadClassesRootString("CLSID\\{11112222-3333-4444-0102-030405060708}\\InprocServer32", "ThreadingModel"),
            "Apartment");
  EXPECT_EQ(ReadClassesRootString("CLSID\\{11112222-3333-4444-0102-030405060708}\\MiscStatus\\1", ""), "131473");

  // Removal is run without a value for MODULE and must still succeed.
  ASSERT_EQ(RunRegistryScript(script, {}, false), S_OK);
  EXPECT_EQ(CLSIDFromProgID("Test.Thing", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(ReadClassesRootString("CLSID\\{11112222-3333-4444-0102-030405060708}", ""), "");
  // A malformed script writes nothing.
  EXPECT_EQ(RunRegistryScript("HKCR { Broken = s 'x' { ", {}, true), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromProgID("Broken", &clsid), CO_E_CLASSSTRING);
}

TEST_F(TempRegistry, TypeLibraryVersionCheckAndActivationOfUnknownClass) {
  EXPECT_EQ(QueryRegTypeLib(kEventsIid, 1, 3), TYPE_E_LIBNOTREGISTERED);
  ASSERT_EQ(RegisterTypeLibrary(kEventsIid, 1, 0, "lib 1.0", "Z:\\x.so"), S_OK);
  // Version 1.0 is registered but 1.3 is asked for: a lower minor version does not satisfy the
  // request.
  EXPECT_EQ(QueryRegTypeLib(kEventsIid, 1, 3), TYPE_E_LIBNOTREGISTERED);
  ASSERT_EQ(RegisterTypeLibrary(kEventsIid, 1, 3, "lib 1.3", "Z:\\x.so"), S_OK);
  EXPECT_EQ(QueryRegTypeLib(kEventsIid, 1, 3), S_OK);
  EXPECT_EQ(UnRegisterTypeLib(kEventsIid, 1, 3, 0, 0), S_OK);
  EXPECT_EQ(QueryRegTypeLib(kEventsIid, 1, 3), TYPE_E_LIBNOTREGISTERED);
  // The two versions are registered side by side, so removing 1.3 leaves 1.0 in place.
  EXPECT_EQ(QueryRegTypeLib(kEventsIid, 1, 0), S_OK);

  IUnknown* unk = nullptr;
  EXPECT_EQ(CoCreateInstance(kEventsIid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unk)),
            REGDB_E_CLASSNOTREG);
  // A failed activation must leave no pointer that a caller might release.
  EXPECT_EQ(unk, nullptr);
}
