// What a late-binding lobby reads of StartGame: the program's type library TORVANELib 1.4 and
// IStartGame in it, every method with its dispatch id and help string, agreeing with the ids
// the object itself answers.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/type_library.h"
#include "table_client/start_game.h"

namespace {

// Turns a returned string into cp936 and frees it, so it may be called once per string. A null
// becomes "<null>", which makes the comparison fail with a readable text.
std::string Take(BSTR b) {
  std::string s = b ? platform::com::Cp936FromBstr(b) : "<null>";
  SysFreeString(b);
  return s;
}

TEST(StartGameTypeInfo, IStartGameIsDescribedByTheProgramsTypeLibrary) {
  // The factory can be released at once, since the created object holds its own reference.
  IClassFactory* cf = NewStartGameClassFactory();
  IDispatch* game = nullptr;
  ASSERT_EQ(cf->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&game)), S_OK);
  cf->Release();
  UINT count = 0;
  ASSERT_EQ(game->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  // Starts as a non-null dummy, so the check below proves that a refused index clears the output.
  ITypeInfo* none = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(game->GetTypeInfo(1, 0, &none), DISP_E_BADINDEX);
  EXPECT_EQ(none, nullptr);
  ITypeInfo* ti = nullptr;
  ASSERT_EQ(game->GetTypeInfo(0, 0, &ti), S_OK);
  ASSERT_NE(ti, nullptr);

  ITypeLib* lib = nullptr;
  ASSERT_EQ(ti->GetContainingTypeLib(&lib, nullptr), S_OK);
  TLIBATTR* la = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
  EXPECT_EQ(la->guid, LIBID_TORVANELib);
  EXPECT_EQ(la->wMajorVerNum, kTorvaneLibMajor);
  EXPECT_EQ(la->wMinorVerNum, kTorvaneLibMinor);
  lib->ReleaseTLibAttr(la);
  BSTR name = nullptr, doc = nullptr;
  // Index -1 asks for the library's own name and help string rather than those of a type in it.
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(name), "TORVANELib");
  EXPECT_EQ(Take(doc), "Torvane 1.4 Type Library");
  ITypeInfo* events = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(DIID__IStartGameEvents, &events), S_OK);
  ASSERT_EQ(events->GetDocumentation(DISPID_AgreeOrNot, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(name), "AgreeOrNot");
  EXPECT_EQ(Take(doc), "method AgreeOrNot");
  events->Release();
  ITypeInfo* cls = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(CLSID_StartGame, &cls), S_OK);
  // No name is requested here, so the variable still holds the string freed above and just doc may
  // be taken.
  ASSERT_EQ(cls->GetDocumentation(MEMBERID_NIL, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(doc), "StartGame Class");
  cls->Release();
  lib->Release();

  TYPEATTR* ta = nullptr;
  ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
  EXPECT_EQ(ta->guid, IID_IStartGame);
  EXPECT_EQ(ta->wTypeFlags & TYPEFLAG_FDUAL, TYPEFLAG_FDUAL);
  // Stops the test on another count, because the loop below indexes 27 functions.
  ASSERT_EQ(ta->cFuncs, 27);
  ti->ReleaseTypeAttr(ta);
  ASSERT_EQ(ti->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(name), "IStartGame");
  EXPECT_EQ(Take(doc), "IStartGame Interface");
  // Interface order, dispatch ids 1 to 27; the help string names the method; the object
  // answers the same id for the name.
  for (UINT i = 0; i < 27; ++i) {
    FUNCDESC* fd = nullptr;
    ASSERT_EQ(ti->GetFuncDesc(i, &fd), S_OK);
    // Copied out first, as the description is gone after ReleaseFuncDesc.
    const MEMBERID id = fd->memid;
    ti->ReleaseFuncDesc(fd);
    EXPECT_EQ(id, static_cast<MEMBERID>(i + 1));
    ASSERT_EQ(ti->GetDocumentation(id, &name, &doc, nullptr, nullptr), S_OK);
    const std::string method = Take(name);
    EXPECT_EQ(Take(doc), "method " + method);
    // Widening byte by byte is right for ASCII names, which these are.
    std::u16string wide(method.begin(), method.end());
    LPOLESTR names[] = {wide.data()};
    // Zero lies outside the ids 1 to 27, so an output left untouched fails the comparison.
    DISPID fromObject = 0;
    EXPECT_EQ(game->GetIDsOfNames(IID_NULL, names, 1, 0, &fromObject), S_OK) << method;
    EXPECT_EQ(fromObject, id) << method;
  }
  ti->Release();
  game->Release();
}

}  // namespace
