// Type libraries read from their text: what a late-binding client learns of a type, and
// libraries that break a rule refused whole.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/type_library.h"

namespace {

// Not the library's GUID in the text below: it agrees in the first three groups but ends in
// 0505-060607070808, where the text has 5566-778899AABBCC. It serves as an identifier that must
// not be found.
constexpr GUID kLib{0x11112222, 0x3333, 0x4444, {5, 5, 6, 6, 7, 7, 8, 8}};
constexpr GUID kIface{0xAAAA0001, 0xBBBB, 0xCCCC, {1, 2, 3, 4, 5, 6, 7, 8}};
// The text writes this GUID in lower case, so finding it shows that the case of the digits does
// not matter.
constexpr GUID kEvents{0xAAAA0002, 0xBBBB, 0xCCCC, {1, 2, 3, 4, 5, 6, 7, 8}};

// Mixes both line endings, a comment and a blank line with one type of each kind. ISample is type
// 0, _ISampleEvents type 1 and Sample type 2.
const char kText[] =
    "# a comment\r\n"
    "library SampleLib {11112222-3333-4444-5566-778899AABBCC} 2.10 \"Sample 2.10 Library\"\r\n"
    "\n"
    "interface ISample {AAAA0001-BBBB-CCCC-0102-030405060708} dual \"ISample Interface\"\n"
    "method 1 Ping() \"method Ping\"\n"
    "method 7 SetPair(GAMESTR* name, short port) \"method SetPair\"\n"
    "dispinterface _ISampleEvents {aaaa0002-bbbb-cccc-0102-030405060708} \"_ISampleEvents Interface\"\n"
    "method 1 Happened(long id) \"method Happened\"\n"
    "coclass Sample {AAAA0003-BBBB-CCCC-0102-030405060708} \"Sample Class\"\n";

// Takes over the string and frees it, so each BSTR may be passed here once. Null becomes "<null>",
// which a test can tell from an empty string.
std::string Take(BSTR b) {
  std::string s = b ? platform::com::Cp936FromBstr(b) : "<null>";
  SysFreeString(b);
  return s;
}

TEST(TypeLibrary, ATypeTellsItsMembersNamesAndHelpStrings) {
  ITypeLib* lib = nullptr;
  ASSERT_EQ(platform::com::ParseTypeLib(kText, &lib), S_OK);
  TLIBATTR* la = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
  EXPECT_EQ(la->guid, (GUID{0x11112222, 0x3333, 0x4444, {0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC}}));
  EXPECT_EQ(la->wMajorVerNum, 2);
  // The part after the dot is a whole number of its own, so 2.10 has minor version ten, not one.
  EXPECT_EQ(la->wMinorVerNum, 10);
  lib->ReleaseTLibAttr(la);
  BSTR name = nullptr, doc = nullptr;
  // Index -1 asks about the library itself. Null may be passed for any answer the caller does not
  // want.
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(name), "SampleLib");
  EXPECT_EQ(Take(doc), "Sample 2.10 Library");
  ASSERT_EQ(lib->GetTypeInfoCount(), 3u);
  TYPEKIND kind{};
  EXPECT_EQ(lib->GetTypeInfoType(2, &kind), S_OK);
  EXPECT_EQ(kind, TKIND_COCLASS);
  ITypeInfo* none = nullptr;
  EXPECT_EQ(lib->GetTypeInfoOfGuid(kLib, &none), TYPE_E_ELEMENTNOTFOUND);
  // The three types have indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(lib->GetTypeInfo(3, &none), TYPE_E_ELEMENTNOTFOUND);

  ITypeInfo* ti = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(kIface, &ti), S_OK);
  lib->Release();  // the type keeps its library
  TYPEATTR* ta = nullptr;
  ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
  EXPECT_EQ(ta->guid, kIface);
  EXPECT_EQ(ta->typekind, TKIND_INTERFACE);
  EXPECT_EQ(ta->cFuncs, 2);
  EXPECT_EQ(ta->wTypeFlags & TYPEFLAG_FDUAL, TYPEFLAG_FDUAL);
  ti->ReleaseTypeAttr(ta);
  FUNCDESC* fd = nullptr;
  // The argument is the method's position, not its dispatch id: position 1 holds the method with
  // id 7.
  ASSERT_EQ(ti->GetFuncDesc(1, &fd), S_OK);
  EXPECT_EQ(fd->memid, 7);
  EXPECT_EQ(fd->cParams, 2);
  EXPECT_EQ(fd->invkind, INVOKE_FUNC);
  ti->ReleaseFuncDesc(fd);
  EXPECT_EQ(ti->GetFuncDesc(2, &fd), TYPE_E_ELEMENTNOTFOUND);

  BSTR names[3] = {};
  UINT count = 0;
  ASSERT_EQ(ti->GetNames(7, names, 3, &count), S_OK);
  // The method's own name comes first and its two parameters follow, which makes three.
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(Take(names[0]), "SetPair");
  EXPECT_EQ(Take(names[1]), "name");
  EXPECT_EQ(Take(names[2]), "port");
  // Take has already freed the earlier strings, so overwriting the first slot loses nothing.
  ASSERT_EQ(ti->GetNames(7, names, 1, &count), S_OK);  // as many as there is room for
  EXPECT_EQ(count, 1u);
  SysFreeString(names[0]);
  EXPECT_EQ(ti->GetNames(99, names, 3, &count), TYPE_E_ELEMENTNOTFOUND);

  ASSERT_EQ(ti->GetDocumentation(7, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(name), "SetPair");
  EXPECT_EQ(Take(doc), "method SetPair");
  // MEMBERID_NIL asks for the type's own documentation instead of a method's.
  ASSERT_EQ(ti->GetDocumentation(MEMBERID_NIL, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(doc), "ISample Interface");

  // Names without regard to case; a parameter's id is its position.
  char16_t m[] = u"setpair", p1[] = u"PORT", p2[] = u"nothing";
  // The first name is looked up as a method and the others as parameters of that method.
  LPOLESTR ask[] = {m, p1, p2};
  MEMBERID ids[3] = {};
  EXPECT_EQ(ti->GetIDsOfNames(ask, 2, ids), S_OK);
  EXPECT_EQ(ids[0], 7);
  EXPECT_EQ(ids[1], 1);
  // One unknown name fails the call, but the slot of that name tells which it was.
  EXPECT_EQ(ti->GetIDsOfNames(ask, 3, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[2], MEMBERID_NIL);
  ITypeLib* back = nullptr;
  // Starts at a value that is not a valid index, so the 0 expected below must have been written by
  // the call.
  UINT index = 9;
  ASSERT_EQ(ti->GetContainingTypeLib(&back, &index), S_OK);
  EXPECT_EQ(index, 0u);
  ITypeInfo* events = nullptr;
  EXPECT_EQ(back->GetTypeInfoOfGuid(kEvents, &events), S_OK);  // GUIDs in either case
  ASSERT_NE(events, nullptr);
  events->Release();
  back->Release();
  ti->Release();
}

TEST(TypeLibrary, ALibraryThatBreaksARuleIsRefusedWhole) {
  // This line and the next are valid, so a case built on them fails because of the one thing it
  // adds.
  const std::string lib = "library L {11112222-3333-4444-5566-778899AABBCC} 1.0 \"L\"\n";
  const std::string iface = "interface I {AAAA0001-BBBB-CCCC-0102-030405060708} \"I\"\n";
  // The number and length cases go just past a limit: 65536 is one more than 16 bits hold, 65 and
  // 257 characters are one over the name and help limits. The broken identifier lacks two digits,
  // so its closing brace is not where it must be.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no library line", iface},
      {"two library lines", lib + lib},
      {"a method before any type", lib + "method 1 A() \"a\"\n"},
      {"a method of a class", lib + "coclass C {AAAA0001-BBBB-CCCC-0102-030405060708} \"C\"\nmethod 1 A() \"a\"\n"},
      {"a broken identifier", lib + "interface I {AAAA0001-BBBB-CCCC-0102-0304050607} \"I\"\n"},
      {"an unknown keyword", lib + "module M\n"},
      {"an unknown flag", lib + "interface I {AAAA0001-BBBB-CCCC-0102-030405060708} oleautomation \"I\"\n"},
      {"an open help string", lib + iface + "method 1 A() \"a\n"},
      {"an open parameter list", lib + iface + "method 1 A(short x \"a\"\n"},
      {"a parameter without a name", lib + iface + "method 1 A(short) \"a\"\n"},
      {"text after the help string", lib + iface + "method 1 A() \"a\" more\n"},
      {"a dispatch id too large", lib + iface + "method 4294967296 A() \"a\"\n"},
      {"a version too large", "library L {11112222-3333-4444-5566-778899AABBCC} 1.65536 \"L\"\n"},
      {"a name too long", lib + iface + "method 1 " + std::string(65, 'n') + "() \"a\"\n"},
      {"a help string too long", lib + iface + "method 1 A() \"" + std::string(257, 'h') + "\"\n"},
  };
  for (const auto& c : cases) {
    // A pointer that is not null and is never followed. Finding null afterwards shows that the
    // failed call cleared it.
    ITypeLib* out = reinterpret_cast<ITypeLib*>(1);
    EXPECT_EQ(platform::com::ParseTypeLib(c.text, &out), TYPE_E_INVDATAREAD) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
  // At the limits, still a library.
  ITypeLib* out = nullptr;
  // Names of 64 and help strings of 256 characters are still accepted. The last line has no line
  // break, which must be no obstacle.
  ASSERT_EQ(platform::com::ParseTypeLib(lib + iface + "method 1 " + std::string(64, 'n') + "() \"" +
                                            std::string(256, 'h') + "\"",
                                        &out),
            S_OK);
  out->Release();
}

// A missing resource gives another code than a resource with bad text, and the out pointer is
// cleared here as well.
TEST(TypeLibrary, AModuleWithoutTheResourceHasNoLibrary) {
  ITypeLib* lib = nullptr;
  EXPECT_EQ(platform::com::LoadTypeLibResource(nullptr, 1, &lib), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(lib, nullptr);
}

}  // namespace
