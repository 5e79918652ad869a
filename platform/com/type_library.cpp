/*
 * Turns the text form of a type library into COM objects that answer ITypeLib and ITypeInfo calls.
 * Parse reads the text line by line through a Line cursor into a plain Library, and the first line
 * that breaks a rule rejects the whole text. A TypeLib then takes over that Library together with
 * a copy of the text, and neither changes afterwards. TypeInfo objects copy nothing: each holds a
 * reference on its TypeLib and an index into the types, so a type stays usable after the client
 * releases the library. Strings and attribute blocks are made anew for each call, and the caller
 * gives them back.
 */
#include "platform/com/type_library.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/com/com_object.h"
#include "platform/win/module.h"

namespace platform::com {
namespace {

// Used by Line::Word as its default, so it limits keywords, flags and parameter types as well as
// names.
constexpr size_t kMaxName = 64;
constexpr size_t kMaxHelp = 256;
// Also keeps the count well inside the SHORT that GetFuncDesc puts it in.
constexpr size_t kMaxParams = 32;
constexpr size_t kMaxEntries = 1024;  // types, and methods of one type

// Only the names of the parameters are kept. Their types are checked for form while reading and
// then dropped.
struct Method {
  MEMBERID id = 0;
  std::string name;
  std::vector<std::string> params;
  std::string help;
};

// Only the "interface" keyword can set dual, and a coclass has no methods, as Parse refuses both
// combinations.
struct Type {
  TYPEKIND kind = TKIND_INTERFACE;
  std::string name;
  GUID guid{};
  bool dual = false;
  std::string help;
  std::vector<Method> methods;
};

struct Library {
  std::string name;
  GUID guid{};
  WORD major = 0, minor = 0;
  std::string help;
  std::vector<Type> types;
};

// ---- reading the text ----

bool IsNameChar(char c) {
  // Compares with ASCII ranges directly, so the result does not depend on the locale and bytes
  // above 127 are never part of a name.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A cursor over one line. Each reader first skips blanks, then takes its item and moves on, or
// returns false. After a failed Word, Guid or Number the cursor may already have moved, so the
// caller has to give up the line. The characters are not copied and must outlive the object.
class Line {
 public:
  explicit Line(std::string_view s) : s_(s) {}
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool End() {
    Space();
    return i_ >= s_.size();
  }
  // A word that is too long is refused, not cut: 65 characters fail where 64 pass.
  bool Word(std::string* out, size_t most = kMaxName) {
    Space();
    size_t b = i_;
    while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
    if (i_ == b || i_ - b > most) return false;
    out->assign(s_.substr(b, i_ - b));
    return true;
  }
  // Moves on only when the character matches, so callers can use it to try for something optional.
  bool Char(char c) {
    Space();
    if (i_ >= s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  bool Peek(char c) {
    Space();
    return i_ < s_.size() && s_[i_] == c;
  }
  bool Guid(GUID* out) {
    Space();
    // A GUID in braces takes 38 characters: 32 digits, 4 dashes and 2 braces, so the closing brace
    // is at offset 37. The length is tested first, which keeps both accesses inside the line.
    if (i_ + 38 > s_.size() || s_[i_] != '{' || s_[i_ + 37] != '}') return false;
    bool ok = ParseGuid(s_.substr(i_, 38), out);
    i_ += 38;
    return ok;
  }
  // Takes digits only, so a sign is refused, and at least one digit is needed.
  bool Number(long* out, long most) {
    Space();
    size_t b = i_;
    long v = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      v = v * 10 + (s_[i_++] - '0');
      // Testing after every digit stops a long run of digits before the value can grow out of
      // range. With a limit of 65535, the text 65536 passes as 6553 and fails at the last digit.
      if (v > most) return false;
    }
    *out = v;
    return i_ > b;
  }
  // There is no escape character: the next quote ends the text, so a help string cannot contain
  // one. An empty string is accepted, and the limit counts only what is between the quotes.
  bool Quoted(std::string* out) {
    Space();
    if (i_ >= s_.size() || s_[i_] != '"') return false;
    size_t e = s_.find('"', i_ + 1);
    if (e == std::string_view::npos || e - i_ - 1 > kMaxHelp) return false;
    out->assign(s_.substr(i_ + 1, e - i_ - 1));
    i_ = e + 1;
    return true;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

bool ParseMethod(Line& l, Method* m) {
  long id = 0;
  // The limit is the largest positive 32-bit value, so the cast below cannot produce a negative id
  // such as MEMBERID_NIL.
  if (!l.Number(&id, 0x7FFFFFFF) || !l.Word(&m->name) || !l.Char('(')) return false;
  m->id = static_cast<MEMBERID>(id);
  // An empty list is settled here because the loop demands a parameter each time round. For the
  // same reason a comma right before the closing bracket is refused.
  if (!l.Char(')')) {
    for (;;) {
      // "<type> <name>": the type is one word and any '*'.
      std::string type, name;
      if (!l.Word(&type)) return false;
      while (l.Char('*')) {
      }
      // The count is tested before adding, so the 32nd parameter is accepted and the 33rd refused.
      if (!l.Word(&name) || m->params.size() >= kMaxParams) return false;
      m->params.push_back(name);
      if (l.Char(')')) break;
      if (!l.Char(',')) return false;
    }
  }
  // The help string is required and must be the last thing on the line.
  return l.Quoted(&m->help) && l.End();
}

// Stops at the first bad line and may leave lib half filled, so the caller must discard it on
// false.
bool Parse(std::string_view text, Library* lib) {
  bool haveLibrary = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // The last line need not end in a line break. Moving pos before the line is examined lets the
    // continue below go on to the next one.
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    // Accepts files with CR LF line ends. Without this, the stray character would make End fail on
    // every line.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line l(raw);
    // Skips blank lines and those whose first character after blanks is '#'. A '#' further along
    // does not start a comment.
    if (l.End() || l.Peek('#')) continue;
    std::string keyword;
    if (!l.Word(&keyword)) return false;
    if (keyword == "library") {
      long major = 0, minor = 0;
      // The conditions run from left to right and consume the fields in the order they stand on
      // the line, so they cannot be rearranged. A second library line fails before anything is
      // overwritten.
      if (haveLibrary || !l.Word(&lib->name) || !l.Guid(&lib->guid) || !l.Number(&major, 0xFFFF) || !l.Char('.') ||
          !l.Number(&minor, 0xFFFF) || !l.Quoted(&lib->help) || !l.End())
        return false;
      lib->major = static_cast<WORD>(major);
      lib->minor = static_cast<WORD>(minor);
      haveLibrary = true;
    } else if (keyword == "interface" || keyword == "dispinterface" || keyword == "coclass") {
      // Types must follow the library line, and the limit is tested before the new one is added.
      if (!haveLibrary || lib->types.size() >= kMaxEntries) return false;
      Type t;
      t.kind = keyword == "interface" ? TKIND_INTERFACE : keyword == "dispinterface" ? TKIND_DISPATCH : TKIND_COCLASS;
      if (!l.Word(&t.name) || !l.Guid(&t.guid)) return false;
      // A quote here means there is no flag. For the other two kinds this step is skipped, so a
      // flag makes the Quoted call below fail.
      if (t.kind == TKIND_INTERFACE && !l.Peek('"')) {
        std::string flag;
        if (!l.Word(&flag) || flag != "dual") return false;
        t.dual = true;
      }
      if (!l.Quoted(&t.help) || !l.End()) return false;
      lib->types.push_back(std::move(t));
    } else if (keyword == "method") {
      // A method belongs to the type line most recently read, so there must be one and it must not
      // be a coclass.
      if (lib->types.empty() || lib->types.back().kind == TKIND_COCLASS) return false;
      Type& t = lib->types.back();
      Method m;
      if (t.methods.size() >= kMaxEntries || !ParseMethod(l, &m)) return false;
      t.methods.push_back(std::move(m));
    } else {
      return false;
    }
  }
  // Text that is empty or holds only comments breaks no rule on the way and is refused here.
  return haveLibrary;
}

// ---- the objects ----

void SetBstr(BSTR* out, const std::string& text) {
  // A null out pointer means that the caller does not want this string. Otherwise the caller
  // receives a new BSTR and has to free it.
  if (out) *out = BstrFromCp936(text);
}

class TypeLib;

// A view of one type in a TypeLib, found by index on each call. The members that need TypeLib's
// definition are written after that class.
class TypeInfo final : public ComObject<ITypeInfo> {
 public:
  TypeInfo(TypeLib* lib, UINT index);
  ~TypeInfo() override;

  HRESULT GetTypeAttr(TYPEATTR** attr) override;
  // The index is the method's position in the text. The block is allocated here and must come back
  // through ReleaseFuncDesc.
  HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = nullptr;
    if (index >= type().methods.size()) return TYPE_E_ELEMENTNOTFOUND;
    *desc = new FUNCDESC{type().methods[index].id, INVOKE_FUNC,
                         static_cast<SHORT>(type().methods[index].params.size())};
    return S_OK;
  }
  HRESULT GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) override {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    const Method* m = Find(memid);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    // The method name takes the first slot and parameters fill what is left. With room for 2 and a
    // method with two parameters, the last name is dropped and the call still succeeds with a
    // count of 2.
    if (maxNames > 0) names[(*count)++] = BstrFromCp936(m->name);
    for (const std::string& p : m->params)
      if (*count < maxNames) names[(*count)++] = BstrFromCp936(p);
    return S_OK;
  }
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Every id is set to NIL before the search, so names that are not found can be recognised
    // after a failure.
    for (UINT i = 0; i < count; ++i) ids[i] = MEMBERID_NIL;
    const Method* found = nullptr;
    std::string first = names[0] ? Cp936FromBstr(names[0]) : std::string();
    // The loop does not stop at a match, so of several methods with the same name the last one is
    // used.
    for (const Method& m : type().methods)
      if (EqualsNoCase(m.name, first)) found = &m;
    if (!found) return DISP_E_UNKNOWNNAME;
    ids[0] = found->id;
    HRESULT hr = S_OK;
    // The search goes on after an unknown name, so the ids of the other parameters are still
    // filled in. A parameter's id is its position counted from 0.
    for (UINT i = 1; i < count; ++i) {
      std::string name = names[i] ? Cp936FromBstr(names[i]) : std::string();
      for (size_t p = 0; p < found->params.size(); ++p)
        if (EqualsNoCase(found->params[p], name)) ids[i] = static_cast<MEMBERID>(p);
      if (ids[i] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override {
    const std::string* n = &type().name;
    const std::string* h = &type().help;
    // Without a member id the type describes itself. An unknown member returns before any of the
    // out pointers is written.
    if (memid != MEMBERID_NIL) {
      const Method* m = Find(memid);
      if (!m) return TYPE_E_ELEMENTNOTFOUND;
      n = &m->name;
      h = &m->help;
    }
    SetBstr(name, *n);
    SetBstr(doc, *h);
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override;
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
  void ReleaseFuncDesc(FUNCDESC* desc) override { delete desc; }

 private:
  // The reference stays valid because the TypeLib is kept alive by lib_ and its types do not
  // change after construction.
  const Type& type() const;
  // Returns the first method with this id, or null when there is none.
  const Method* Find(MEMBERID memid) const {
    for (const Method& m : type().methods)
      if (m.id == memid) return &m;
    return nullptr;
  }
  TypeLib* lib_;  // holds a reference
  UINT index_;
};

// Answered only by TypeLib: the way back from an ITypeLib to its text.
constexpr IID kIidTypeLibText{0x3F0C2B71, 0x6D1E, 0x4A58, {0x9E, 0x21, 0x47, 0xB3, 0x0D, 0x8C, 0x55, 0x1A}};

// Owns the parsed library and the text it came from. Nothing modifies them after the constructor,
// which is what lets TypeInfo objects refer to a type by index.
class TypeLib final : public ComObject<ITypeLib> {
 public:
  TypeLib(Library l, std::string text) : lib_(std::move(l)), text_(std::move(text)) {}
  const Library& lib() const { return lib_; }
  const std::string& text() const { return text_; }

  UINT GetTypeInfoCount() override { return static_cast<UINT>(lib_.types.size()); }
  // Each call makes a new object, so two requests for the same type give different pointers. The
  // caller releases each of them.
  HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (index >= lib_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *info = new TypeInfo(this, index);
    return S_OK;
  }
  HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override {
    if (!kind) return E_INVALIDARG;
    if (index >= lib_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = lib_.types[index].kind;
    return S_OK;
  }
  // The first type with this GUID answers. Creation is left to GetTypeInfo, so both ways of asking
  // give the same kind of object and reference.
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    for (size_t i = 0; i < lib_.types.size(); ++i)
      if (lib_.types[i].guid == guid) return GetTypeInfo(static_cast<UINT>(i), info);
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetLibAttr(TLIBATTR** attr) override {
    if (!attr) return E_INVALIDARG;
    *attr = new TLIBATTR{lib_.guid, 0, lib_.major, lib_.minor};
    return S_OK;
  }
  HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override {
    // -1 stands for the library, and 0 up to the number of types less one for a type. The size is
    // cast to a signed type so that -1 is not compared as a huge unsigned number.
    if (index < -1 || index >= static_cast<INT>(lib_.types.size())) return TYPE_E_ELEMENTNOTFOUND;
    const std::string& n = index < 0 ? lib_.name : lib_.types[static_cast<size_t>(index)].name;
    const std::string& h = index < 0 ? lib_.help : lib_.types[static_cast<size_t>(index)].help;
    SetBstr(name, n);
    SetBstr(doc, h);
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

 private:
  HRESULT QueryExtra(REFIID riid, void** ppv) override {
    // The pointer is handed out as ITypeLib, the same type TypeLibText receives it as, so its cast
    // back to TypeLib starts from the right base.
    return riid == kIidTypeLibText ? AnswerWith(static_cast<ITypeLib*>(this), ppv) : E_NOINTERFACE;
  }
  Library lib_;
  std::string text_;
};

// This reference and the Release in the destructor are a pair: they keep the library alive for as
// long as any of its types is in use.
TypeInfo::TypeInfo(TypeLib* lib, UINT index) : lib_(lib), index_(index) { lib_->AddRef(); }
TypeInfo::~TypeInfo() { lib_->Release(); }
const Type& TypeInfo::type() const { return lib_->lib().types[index_]; }

HRESULT TypeInfo::GetTypeAttr(TYPEATTR** attr) {
  if (!attr) return E_INVALIDARG;
  // A type has no version of its own and reports that of its library. The method count fits a WORD
  // because Parse stops at kMaxEntries.
  const Type& t = type();
  *attr = new TYPEATTR{t.guid,           0, t.kind, static_cast<WORD>(t.methods.size()), lib_->lib().major,
                       lib_->lib().minor, static_cast<WORD>(t.dual ? TYPEFLAG_FDUAL : 0)};
  return S_OK;
}

// Either out pointer may be null. A library pointer that is returned carries a reference for the
// caller.
HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
  if (lib) {
    *lib = lib_;
    lib_->AddRef();
  }
  if (index) *index = index_;
  return S_OK;
}

}  // namespace

// Parses into a local Library, so a failure leaves nothing behind and the out pointer null. The
// text is copied into the object, so the caller's buffer need not outlive the call.
HRESULT ParseTypeLib(std::string_view text, ITypeLib** lib) {
  if (!lib) return E_INVALIDARG;
  *lib = nullptr;
  Library l;
  if (!Parse(text, &l)) return TYPE_E_INVDATAREAD;
  *lib = new TypeLib(std::move(l), std::string(text));
  return S_OK;
}

bool TypeLibText(ITypeLib* lib, std::string* text) {
  ITypeLib* ours = nullptr;
  // Only a TypeLib from this code answers the private IID, so the cast below is reached only for
  // such an object. A library from elsewhere gives false and leaves text unchanged.
  if (!lib || !text || FAILED(lib->QueryInterface(kIidTypeLibText, reinterpret_cast<void**>(&ours))) || !ours)
    return false;
  *text = static_cast<TypeLib*>(ours)->text();
  // The text was copied before this, as the object and its string may go away with the reference.
  ours->Release();
  return true;
}

// A resource that is missing or cannot be loaded gives TYPE_E_CANTLOADLIBRARY, while one whose
// text breaks a rule gives TYPE_E_INVDATAREAD from ParseTypeLib.
HRESULT LoadTypeLibResource(HMODULE module, UINT id, ITypeLib** lib) {
  if (!lib) return E_INVALIDARG;
  *lib = nullptr;
  HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), "TYPELIB");
  if (!res) return TYPE_E_CANTLOADLIBRARY;
  const void* data = LockResource(LoadResource(module, res));
  if (!data) return TYPE_E_CANTLOADLIBRARY;
  // The length comes from the resource itself, since its text need not end in a zero byte.
  return ParseTypeLib(std::string_view(static_cast<const char*>(data), SizeofResource(module, res)), lib);
}

}  // namespace platform::com
