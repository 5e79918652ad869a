#include "tools/rc/rc_compiler.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/base/text.h"
#include "platform/win/window.h"

namespace rc {
namespace {

using platform::win::DialogItem;
using platform::win::DialogTemplate;
using platform::win::ResourceEntry;
using platform::win::ResourceId;

struct Error {
  std::string message;
};

struct Tok {
  enum Kind { End, Ident, Num, Str, Punct } kind = End;
  std::string text;  // identifier, punctuation, or decoded string (UTF-8)
  long long value = 0;
  bool longNum = false;
  std::string where;  // file:line
};

const std::map<std::string, long long>& Constants() {
  static const std::map<std::string, long long> k = {
      {"WS_OVERLAPPED", 0}, {"WS_POPUP", 0x80000000LL}, {"WS_CHILD", 0x40000000}, {"WS_MINIMIZE", 0x20000000},
      {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000}, {"WS_CLIPSIBLINGS", 0x04000000},
      {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000},
      {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000},
      {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000},
      {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000},
      {"WS_MAXIMIZEBOX", 0x00010000}, {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_POPUPWINDOW", 0x80880000LL},
      {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8},
      {"WS_EX_ACCEPTFILES", 0x10}, {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_TOOLWINDOW", 0x80},
      {"WS_EX_WINDOWEDGE", 0x100}, {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_CONTEXTHELP", 0x400},
      {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_STATICEDGE", 0x20000}, {"WS_EX_APPWINDOW", 0x40000},
      {"DS_ABSALIGN", 0x1}, {"DS_SYSMODAL", 0x2}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8},
      {"DS_NOFAILCREATE", 0x10}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80},
      {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200}, {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800},
      {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
      {"SS_LEFT", 0}, {"SS_CENTER", 1}, {"SS_RIGHT", 2}, {"SS_ICON", 3}, {"SS_BLACKRECT", 4},
      {"SS_WHITERECT", 6}, {"SS_SIMPLE", 0xB}, {"SS_OWNERDRAW", 0xD}, {"SS_BITMAP", 0xE},
      {"SS_ETCHEDFRAME", 0x12}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200}, {"SS_SUNKEN", 0x1000},
      {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1}, {"BS_CHECKBOX", 2}, {"BS_AUTOCHECKBOX", 3},
      {"BS_RADIOBUTTON", 4}, {"BS_3STATE", 5}, {"BS_AUTO3STATE", 6}, {"BS_GROUPBOX", 7},
      {"BS_AUTORADIOBUTTON", 9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20}, {"BS_BITMAP", 0x80},
      {"BS_FLAT", 0x8000}, {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000},
      {"ES_LEFT", 0}, {"ES_CENTER", 1}, {"ES_RIGHT", 2}, {"ES_MULTILINE", 4}, {"ES_PASSWORD", 0x20},
      {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80}, {"ES_READONLY", 0x800}, {"ES_NUMBER", 0x2000},
      {"ES_WANTRETURN", 0x1000},
      {"LBS_NOTIFY", 1}, {"LBS_SORT", 2}, {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20},
      {"LBS_HASSTRINGS", 0x40}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_STANDARD", 0xA00003},
      {"CBS_SIMPLE", 1}, {"CBS_DROPDOWN", 2}, {"CBS_DROPDOWNLIST", 3}, {"CBS_OWNERDRAWFIXED", 0x10},
      {"CBS_AUTOHSCROLL", 0x40}, {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200},
      {"SBS_HORZ", 0}, {"SBS_VERT", 1},
      {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6},
      {"IDNO", 7}, {"IDC_STATIC", -1},
  };
  return k;
}

const std::map<std::string, int>& NumberedTypes() {
  static const std::map<std::string, int> t = {
      {"CURSOR", 1}, {"BITMAP", 2}, {"ICON", 3}, {"MENU", 4}, {"DIALOG", 5}, {"STRING", 6},
      {"FONTDIR", 7}, {"FONT", 8}, {"ACCELERATORS", 9}, {"RCDATA", 10}, {"MESSAGETABLE", 11},
      {"HTML", 23}, {"MANIFEST", 24}};
  return t;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string Folder(const std::string& path) {
  size_t s = path.find_last_of('/');
  return s == std::string::npos ? "." : path.substr(0, s);
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  *out = ss.str();
  return true;
}

class Compiler {
 public:
  Compiler(Result& r, std::vector<std::string> inc) : res_(r), inc_(std::move(inc)) {}

  void Run(const std::string& path) {
    Preprocess(path, 0);
    Tok end;
    end.where = path;
    toks_.push_back(end);
    while (Peek().kind != Tok::End) Statement();
  }

 private:
  Result& res_;
  std::vector<std::string> inc_;
  std::map<std::string, std::string> defines_;
  std::vector<Tok> toks_;
  size_t pos_ = 0;
  bool inComment_ = false;
  std::set<std::string> seen_;

  [[noreturn]] void Fail(const std::string& where, const std::string& msg) { throw Error{where + ": " + msg}; }

  // ---- preprocessing and tokens ----
  std::string Resolve(const std::string& name, const std::string& from) {
    std::vector<std::string> dirs{Folder(from)};
    dirs.insert(dirs.end(), inc_.begin(), inc_.end());
    for (const auto& d : dirs) {
      std::string p = name[0] == '/' ? name : d + "/" + name;
      if (std::ifstream(p)) return p;
    }
    return {};
  }

  void Preprocess(const std::string& path, int depth) {
    if (depth > 16) Fail(path, "includes nest too deep");
    std::string text;
    if (!ReadFile(path, &text)) Fail(path, "cannot read the file");
    res_.dependencies.push_back(path);
    size_t dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : Upper(path.substr(dot));
    bool script = ext == ".RC" || ext == ".RC2" || ext == ".DLG";
    std::vector<bool> cond;  // active state of each open conditional
    auto active = [&] {
      for (bool c : cond)
        if (!c) return false;
      return true;
    };
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string where = path + ":" + std::to_string(lineNo);
      size_t first = line.find_first_not_of(" \t");
      if (!inComment_ && first != std::string::npos && line[first] == '#') {
        std::istringstream d(line.substr(first + 1));
        std::string dir;
        d >> dir;
        std::string rest;
        std::getline(d, rest);
        size_t cpos = rest.find("//");
        if (cpos != std::string::npos) rest = rest.substr(0, cpos);
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
        size_t rb = rest.find_first_not_of(" \t");
        rest = rb == std::string::npos ? "" : rest.substr(rb);
        if (dir == "ifdef" || dir == "ifndef") {
          bool def = defines_.count(rest) || Constants().count(rest);
          cond.push_back(dir == "ifdef" ? def : !def);
        } else if (dir == "if") {
          cond.push_back(!(rest == "0" || rest == "FALSE"));
        } else if (dir == "elif") {
          if (cond.empty()) Fail(where, "#elif without #if");
          cond.back() = false;
        } else if (dir == "else") {
          if (cond.empty()) Fail(where, "#else without #if");
          cond.back() = !cond.back();
        } else if (dir == "endif") {
          if (cond.empty()) Fail(where, "#endif without #if");
          cond.pop_back();
        } else if (!active()) {
          continue;
        } else if (dir == "include") {
          if (rest.size() < 2) Fail(where, "#include needs a file name");
          std::string name = rest.substr(1, rest.size() - 2);
          std::string found = Resolve(name, path);
          if (found.empty()) {
            static const std::set<std::string> system = {"WINDOWS.H", "AFXRES.H", "WINRES.H", "WINUSER.H",
                                                         "COMMCTRL.H", "AFXRES.RC", "RICHEDIT.H"};
            if (rest[0] == '<' || system.count(Upper(name))) continue;
            Fail(where, "cannot find the included file " + name);
          }
          Preprocess(found, depth + 1);
        } else if (dir == "define") {
          size_t e = 0;
          while (e < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[e])) || rest[e] == '_')) ++e;
          if (e == 0 || (e < rest.size() && rest[e] == '(')) continue;  // function-like: not ours
          std::string value = rest.substr(e);
          size_t vb = value.find_first_not_of(" \t");
          defines_[rest.substr(0, e)] = vb == std::string::npos ? "" : value.substr(vb);
        } else if (dir == "undef") {
          defines_.erase(rest);
        }
        continue;  // #pragma, #error and the rest are ignored
      }
      if (!active() || !script) continue;
      Tokenize(line, where, &toks_);
    }
    if (!cond.empty()) Fail(path, "unterminated #if");
  }

  void Tokenize(const std::string& s, const std::string& where, std::vector<Tok>* out) {
    size_t i = 0;
    while (i < s.size()) {
      if (inComment_) {
        size_t e = s.find("*/", i);
        if (e == std::string::npos) return;
        inComment_ = false;
        i = e + 2;
        continue;
      }
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (std::isspace(c)) {
        ++i;
        continue;
      }
      if (s.compare(i, 2, "//") == 0) return;
      if (s.compare(i, 2, "/*") == 0) {
        inComment_ = true;
        i += 2;
        continue;
      }
      Tok t;
      t.where = where;
      if (c == '"' || ((c == 'L' || c == 'l') && i + 1 < s.size() && s[i + 1] == '"')) {
        if (c != '"') ++i;
        ++i;
        std::string v;
        bool closed = false;
        while (i < s.size()) {
          char ch = s[i];
          if (ch == '"') {
            if (i + 1 < s.size() && s[i + 1] == '"') {
              v += '"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          if (ch == '\\' && i + 1 < s.size()) {
            char e = s[i + 1];
            i += 2;
            switch (e) {
              case 'n': v += '\n'; break;
              case 't': v += '\t'; break;
              case 'r': v += '\r'; break;
              case 'a': v += '\a'; break;
              case '0': v += '\0'; break;
              case '\\': v += '\\'; break;
              case '"': v += '"'; break;
              default: v += '\\'; v += e; break;
            }
            continue;
          }
          v += ch;
          ++i;
        }
        if (!closed) Fail(where, "unterminated string");
        t.kind = Tok::Str;
        t.text = v;
      } else if (std::isdigit(c)) {
        size_t b = i;
        if (s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0) {
          i += 2;
          while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) ++i;
          t.value = std::stoll(s.substr(b + 2, i - b - 2), nullptr, 16);
        } else {
          while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
          t.value = std::stoll(s.substr(b, i - b));
        }
        while (i < s.size() && (s[i] == 'L' || s[i] == 'l' || s[i] == 'U' || s[i] == 'u')) {
          if (s[i] == 'L' || s[i] == 'l') t.longNum = true;
          ++i;
        }
        t.kind = Tok::Num;
      } else if (std::isalpha(c) || c == '_') {
        size_t b = i;
        while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
        t.kind = Tok::Ident;
        t.text = s.substr(b, i - b);
      } else {
        t.kind = Tok::Punct;
        t.text = std::string(1, static_cast<char>(c));
        ++i;
      }
      out->push_back(std::move(t));
    }
  }

  const Tok& Peek(size_t ahead = 0) { return toks_[std::min(pos_ + ahead, toks_.size() - 1)]; }
  Tok Next() {
    Tok t = Peek();
    if (pos_ < toks_.size() - 1) ++pos_;
    return t;
  }
  bool IsPunct(const Tok& t, const char* p) { return t.kind == Tok::Punct && t.text == p; }
  bool IsWord(const Tok& t, const char* w) { return t.kind == Tok::Ident && Upper(t.text) == w; }
  bool IsBegin(const Tok& t) { return IsPunct(t, "{") || IsWord(t, "BEGIN"); }
  bool IsEndTok(const Tok& t) { return IsPunct(t, "}") || IsWord(t, "END"); }
  void Expect(const char* p) {
    Tok t = Next();
    if (!IsPunct(t, p)) Fail(t.where, std::string("expected '") + p + "'");
  }
  bool Accept(const char* p) {
    if (IsPunct(Peek(), p)) {
      Next();
      return true;
    }
    return false;
  }

  bool Defined(const std::string& name) { return defines_.count(name) || Constants().count(name); }

  long long ValueOf(const Tok& t, int depth) {
    if (depth > 32) Fail(t.where, "a #define refers to itself");
    if (auto it = defines_.find(t.text); it != defines_.end()) {
      std::vector<Tok> sub;
      bool saved = inComment_;
      Tokenize(it->second, t.where, &sub);
      inComment_ = saved;
      Tok end;
      end.where = t.where;
      sub.push_back(end);
      std::swap(sub, toks_);
      size_t savedPos = pos_;
      pos_ = 0;
      long long v = Expr(depth + 1);
      bool rest = Peek().kind != Tok::End;
      std::swap(sub, toks_);
      pos_ = savedPos;
      if (rest) Fail(t.where, "cannot evaluate " + t.text);
      return v;
    }
    if (auto it = Constants().find(t.text); it != Constants().end()) return it->second;
    Fail(t.where, "unknown name " + t.text);
  }

  long long Unary(int depth = 0) {
    Tok t = Next();
    if (t.kind == Tok::Num) return t.value;
    if (IsPunct(t, "(")) {
      long long v = Expr(depth);
      Expect(")");
      return v;
    }
    if (IsPunct(t, "-")) return -Unary(depth);
    if (IsPunct(t, "~")) return ~Unary(depth);
    if (IsWord(t, "NOT")) return ~Unary(depth);
    if (t.kind == Tok::Ident) return ValueOf(t, depth);
    Fail(t.where, "expected a number");
  }

  long long Expr(int depth = 0) {
    long long v = Unary(depth);
    for (;;) {
      if (Accept("|")) {
        if (IsWord(Peek(), "NOT")) {
          Next();
          v &= ~Unary(depth);
        } else {
          v |= Unary(depth);
        }
      } else if (Accept("+")) v += Unary(depth);
      else if (Accept("-")) v -= Unary(depth);
      else if (Accept("&")) v &= Unary(depth);
      else return v;
    }
  }

  // A style: terms joined by '|' applied to a starting value; "NOT x" removes x.
  uint32_t Style(uint32_t base) {
    do {
      if (IsWord(Peek(), "NOT")) {
        Next();
        base &= ~static_cast<uint32_t>(Unary());
      } else {
        long long v = Unary();
        while (IsPunct(Peek(), "+") || IsPunct(Peek(), "-")) v = Next().text == "+" ? v + Unary() : v - Unary();
        base |= static_cast<uint32_t>(v);
      }
    } while (Accept("|"));
    return base;
  }

  ResourceId Id(const Tok& t) {
    ResourceId id;
    if (t.kind == Tok::Num) {
      id.number = static_cast<uint16_t>(t.value);
    } else if (t.kind == Tok::Str) {
      id.isName = true;
      id.name = Upper(platform::Utf8ToCp936(t.text));
    } else if (t.kind == Tok::Ident && Defined(t.text)) {
      id.number = static_cast<uint16_t>(ValueOf(t, 0));
    } else if (t.kind == Tok::Ident) {
      id.isName = true;
      id.name = Upper(t.text);
    } else {
      Fail(t.where, "expected a resource name or number");
    }
    return id;
  }

  void Add(const ResourceId& type, const ResourceId& name, std::string data, const std::string& where) {
    auto same = [](const ResourceId& a, const ResourceId& b) {
      return a.isName == b.isName && (a.isName ? platform::EqualsNoCase(a.name, b.name) : a.number == b.number);
    };
    for (const auto& e : res_.entries)
      if (same(e.type, type) && same(e.name, name)) Fail(where, "resource defined twice");
    res_.entries.push_back(ResourceEntry{type, name, std::move(data)});
  }

  void SkipMemoryOptions() {
    static const std::set<std::string> opts = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD",
                                               "LOADONCALL", "SHARED", "NONSHARED"};
    while (Peek().kind == Tok::Ident && opts.count(Upper(Peek().text))) Next();
  }

  void SkipBlock() {
    while (!IsBegin(Peek())) {
      if (Peek().kind == Tok::End) Fail(Peek().where, "expected BEGIN");
      Next();
    }
    Next();
    int depth = 1;
    while (depth > 0) {
      Tok t = Next();
      if (t.kind == Tok::End) Fail(t.where, "missing END");
      if (IsBegin(t)) ++depth;
      if (IsEndTok(t)) --depth;
    }
  }

  // ---- statements ----
  void Statement() {
    Tok t = Next();
    if (IsWord(t, "STRINGTABLE")) return StringTable();
    if (IsWord(t, "LANGUAGE")) {
      Expr();
      Expect(",");
      Expr();
      return;
    }
    ResourceId name = Id(t);
    Tok typeTok = Next();
    std::string typeWord = typeTok.kind == Tok::Ident ? Upper(typeTok.text) : "";
    if (typeWord == "DIALOG" || typeWord == "DIALOGEX") return Dialog(name, typeWord == "DIALOGEX", t.where);
    if (typeWord == "MENU") return Menu(name, t.where);
    if (typeWord == "ACCELERATORS") return Accelerators(name, t.where);
    if (typeWord == "MENUEX" || typeWord == "VERSIONINFO" ||
        typeWord == "TOOLBAR" || typeWord == "DLGINIT" || typeWord == "DESIGNINFO" || typeWord == "TEXTINCLUDE" ||
        typeWord == "GUIDELINES") {
      if (typeWord != "DESIGNINFO" && typeWord != "TEXTINCLUDE" && typeWord != "GUIDELINES" && typeWord != "DLGINIT")
        res_.warnings.push_back(t.where + ": " + typeWord + " is not compiled (skipped)");
      SkipBlock();
      return;
    }
    ResourceId type;
    if (typeTok.kind == Tok::Num) {
      type.number = static_cast<uint16_t>(typeTok.value);
    } else if (typeTok.kind == Tok::Ident && NumberedTypes().count(typeWord)) {
      type.number = static_cast<uint16_t>(NumberedTypes().at(typeWord));
    } else if (typeTok.kind == Tok::Ident || typeTok.kind == Tok::Str) {
      type = Id(typeTok);
    } else {
      Fail(typeTok.where, "expected a resource type");
    }
    SkipMemoryOptions();
    Tok src = Next();
    std::string data;
    if (src.kind == Tok::Str) {
      std::string file = Resolve(src.text, src.where.substr(0, src.where.find_last_of(':')));
      if (file.empty() || !ReadFile(file, &data)) Fail(src.where, "cannot read " + src.text);
      res_.dependencies.push_back(file);
    } else if (IsBegin(src)) {
      data = InlineData();
    } else {
      Fail(src.where, "expected a file name or BEGIN");
    }
    Add(type, name, std::move(data), t.where);
  }

  // An accelerator table: per entry u16 flags (FVIRTKEY 1, FNOINVERT 2, FSHIFT 4, FCONTROL 8,
  // FALT 0x10; 0x80 marks the last entry), u16 key, u16 command, u16 0. Keys are a quoted
  // character ("N", or "^N" for Ctrl+N as a character), a number or a VK_ name.
  void Accelerators(const ResourceId& name, const std::string& where) {
    static const std::map<std::string, int> keys = {
        {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_RETURN", 0x0D}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20},
        {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23}, {"VK_HOME", 0x24}, {"VK_LEFT", 0x25},
        {"VK_UP", 0x26}, {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
        {"VK_F1", 0x70}, {"VK_F2", 0x71}, {"VK_F3", 0x72}, {"VK_F4", 0x73}, {"VK_F5", 0x74}, {"VK_F6", 0x75},
        {"VK_F7", 0x76}, {"VK_F8", 0x77}, {"VK_F9", 0x78}, {"VK_F10", 0x79}, {"VK_F11", 0x7A}, {"VK_F12", 0x7B}};
    SkipMemoryOptions();
    while (!IsBegin(Peek())) {
      if (Peek().kind == Tok::End) Fail(Peek().where, "expected BEGIN");
      Next();
    }
    Next();
    std::string data;
    while (!IsEndTok(Peek())) {
      Tok k = Next();
      if (k.kind == Tok::End) Fail(k.where, "missing END");
      int key = 0;
      const bool quoted = k.kind == Tok::Str;
      if (quoted) {
        if (k.text.size() == 2 && k.text[0] == '^') key = (std::toupper(static_cast<unsigned char>(k.text[1])) - '@') & 0x1F;
        else if (k.text.size() == 1) key = static_cast<unsigned char>(k.text[0]);
        else Fail(k.where, "expected one character as the key");
      } else if (k.kind == Tok::Ident && keys.count(Upper(k.text))) {
        key = keys.at(Upper(k.text));
      } else if (k.kind == Tok::Num || (k.kind == Tok::Ident && Defined(k.text))) {
        key = static_cast<int>(ValueOf(k, 0));
      } else {
        Fail(k.where, "expected an accelerator key");
      }
      Expect(",");
      const long long command = Expr();
      int flags = 0;
      while (Accept(",")) {
        Tok f = Next();
        const std::string w = f.kind == Tok::Ident ? Upper(f.text) : "";
        if (w == "VIRTKEY") flags |= 0x01;
        else if (w == "NOINVERT") flags |= 0x02;
        else if (w == "SHIFT") flags |= 0x04;
        else if (w == "CONTROL") flags |= 0x08;
        else if (w == "ALT") flags |= 0x10;
        else if (w != "ASCII") Fail(f.where, "unknown accelerator option " + f.text);
      }
      // A letter given as a virtual key is its upper-case key code.
      if (quoted && (flags & 0x01) && key >= 'a' && key <= 'z') key -= 'a' - 'A';
      for (int v : {flags, key, static_cast<int>(command), 0}) {
        data += static_cast<char>(v & 0xFF);
        data += static_cast<char>((v >> 8) & 0xFF);
      }
    }
    Next();
    if (!data.empty()) data[data.size() - 8] = static_cast<char>(data[data.size() - 8] | 0x80);
    ResourceId type;
    type.number = 9;
    Add(type, name, std::move(data), where);
  }

  std::string InlineData() {
    std::string data;
    while (!IsEndTok(Peek())) {
      Tok t = Peek();
      if (t.kind == Tok::End) Fail(t.where, "missing END");
      if (t.kind == Tok::Str) {
        Next();
        data += platform::Utf8ToCp936(t.text);
      } else {
        bool isLong = t.kind == Tok::Num && t.longNum;
        long long v = Expr();
        for (int i = 0; i < (isLong ? 4 : 2); ++i) data += static_cast<char>((v >> (8 * i)) & 0xFF);
      }
      Accept(",");
    }
    Next();
    return data;
  }

  // MENU: the menu template of the window stand-in (platform/win/menu.h): a 4-byte header,
  // then per item a 16-bit flags word (0x80 on the last item of its level), for a command a
  // 16-bit id, then the zero-terminated cp936 text; a pop-up's items follow its text.
  void Menu(const ResourceId& name, const std::string& where) {
    SkipMemoryOptions();
    std::string out(4, '\0');
    MenuItems(&out);
    ResourceId type;
    type.number = 4;
    Add(type, name, std::move(out), where);
  }
  void MenuItems(std::string* out) {
    if (!IsBegin(Peek())) Fail(Peek().where, "expected BEGIN");
    Next();
    size_t lastFlags = std::string::npos;
    while (!IsEndTok(Peek())) {
      Tok t = Next();
      if (t.kind == Tok::End) Fail(t.where, "missing END");
      const bool popup = IsWord(t, "POPUP");
      if (!popup && !IsWord(t, "MENUITEM")) Fail(t.where, "expected MENUITEM or POPUP");
      uint16_t flags = popup ? 0x10 : 0;
      uint16_t id = 0;
      std::string text;
      if (!popup && IsWord(Peek(), "SEPARATOR")) {
        Next();
        flags = 0x800;
      } else {
        Tok s = Next();
        if (s.kind != Tok::Str) Fail(s.where, "a menu item needs its text");
        text = platform::Utf8ToCp936(s.text);
        if (!popup) {
          Accept(",");
          id = static_cast<uint16_t>(Expr());
        }
        while (Accept(",")) {
          Tok o = Next();
          if (IsWord(o, "CHECKED")) flags |= 0x8;
          else if (IsWord(o, "GRAYED")) flags |= 0x1;
          else if (IsWord(o, "INACTIVE")) flags |= 0x2;
          else if (!IsWord(o, "MENUBARBREAK") && !IsWord(o, "MENUBREAK") && !IsWord(o, "HELP"))
            Fail(o.where, "unknown menu option " + o.text);
        }
      }
      lastFlags = out->size();
      out->push_back(static_cast<char>(flags & 0xFF));
      out->push_back(static_cast<char>(flags >> 8));
      if (!popup) {
        out->push_back(static_cast<char>(id & 0xFF));
        out->push_back(static_cast<char>(id >> 8));
      }
      out->append(text);
      out->push_back('\0');
      if (popup) MenuItems(out);
    }
    Next();
    if (lastFlags != std::string::npos) (*out)[lastFlags] = static_cast<char>((*out)[lastFlags] | 0x80);
  }

  void StringTable() {
    SkipMemoryOptions();
    while (!IsBegin(Peek())) {
      if (Peek().kind == Tok::End) Fail(Peek().where, "expected BEGIN");
      Next();  // LANGUAGE, CHARACTERISTICS, VERSION and their values
    }
    Next();
    while (!IsEndTok(Peek())) {
      Tok at = Peek();
      if (at.kind == Tok::End) Fail(at.where, "missing END");
      long long id = Expr();
      Accept(",");
      Tok s = Next();
      if (s.kind != Tok::Str) Fail(s.where, "expected the string of " + std::to_string(id));
      ResourceId type, name;
      type.number = 6;
      name.number = static_cast<uint16_t>(id);
      Add(type, name, platform::Utf8ToCp936(s.text), at.where);
    }
    Next();
  }

  std::string TextOrId(const Tok& t) {
    if (t.kind == Tok::Str) return platform::Utf8ToCp936(t.text);
    return "#" + std::to_string(static_cast<int>(t.kind == Tok::Num ? t.value : ValueOf(t, 0)));
  }

  static std::string ClassName(std::string c) {
    static const std::map<std::string, std::string> canonical = {
        {"BUTTON", "Button"}, {"STATIC", "Static"}, {"EDIT", "Edit"}, {"LISTBOX", "ListBox"},
        {"COMBOBOX", "ComboBox"}, {"SCROLLBAR", "ScrollBar"}};
    auto it = canonical.find(Upper(c));
    return it == canonical.end() ? c : it->second;
  }

  void Dialog(const ResourceId& name, bool ex, const std::string& where) {
    SkipMemoryOptions();
    DialogTemplate d;
    d.x = static_cast<int>(Expr());
    Expect(",");
    d.y = static_cast<int>(Expr());
    Expect(",");
    d.cx = static_cast<int>(Expr());
    Expect(",");
    d.cy = static_cast<int>(Expr());
    if (ex && Accept(",")) Expr();  // help id
    bool styled = false;
    uint32_t style = 0;
    while (!IsBegin(Peek())) {
      Tok t = Next();
      std::string w = t.kind == Tok::Ident ? Upper(t.text) : "";
      if (w == "STYLE") {
        style = Style(0);
        styled = true;
      } else if (w == "EXSTYLE") {
        d.exStyle = Style(0);
      } else if (w == "CAPTION") {
        Tok s = Next();
        if (s.kind != Tok::Str) Fail(s.where, "CAPTION needs a string");
        d.caption = platform::Utf8ToCp936(s.text);
      } else if (w == "FONT") {
        d.fontPointSize = static_cast<int>(Expr());
        Expect(",");
        Tok s = Next();
        if (s.kind != Tok::Str) Fail(s.where, "FONT needs a face name");
        d.fontFace = platform::Utf8ToCp936(s.text);
        if (Accept(",")) {
          d.fontWeight = static_cast<int>(Expr());
          if (Accept(",")) {
            d.fontItalic = Expr() != 0;
            if (Accept(",")) d.fontCharSet = static_cast<int>(Expr());
          }
        }
      } else if (w == "CLASS") {
        Tok s = Next();
        d.className = s.kind == Tok::Str ? platform::Utf8ToCp936(s.text) : s.text;
      } else if (w == "MENU") {
        Tok s = Next();
        ResourceId m = Id(s);
        d.menu = m.isName ? m.name : "#" + std::to_string(m.number);
      } else if (w == "LANGUAGE") {
        Expr();
        Expect(",");
        Expr();
      } else if (w == "CHARACTERISTICS" || w == "VERSION") {
        Expr();
      } else {
        Fail(t.where, "unexpected '" + t.text + "' in a dialog");
      }
    }
    Next();
    if (!styled) style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    if (!d.caption.empty()) style |= WS_CAPTION;
    if (d.fontPointSize > 0) style |= DS_SETFONT;
    d.style = style;
    while (!IsEndTok(Peek())) {
      if (Peek().kind == Tok::End) Fail(Peek().where, "missing END");
      d.items.push_back(Control());
    }
    Next();
    ResourceId type;
    type.number = 5;
    Add(type, name, platform::win::WriteDialogTemplate(d), where);
  }

  void Rect(DialogItem* it) {
    it->x = static_cast<int>(Expr());
    Expect(",");
    it->y = static_cast<int>(Expr());
    Expect(",");
    it->cx = static_cast<int>(Expr());
    Expect(",");
    it->cy = static_cast<int>(Expr());
  }

  DialogItem Control() {
    Tok t = Next();
    std::string w = t.kind == Tok::Ident ? Upper(t.text) : "";
    DialogItem it;
    const uint32_t base = WS_CHILD | WS_VISIBLE;
    struct Shape {
      const char* cls;
      uint32_t style;
      bool text;
    };
    static const std::map<std::string, Shape> shapes = {
        {"LTEXT", {"Static", 0x0 | WS_GROUP, true}},          {"RTEXT", {"Static", 0x2 | WS_GROUP, true}},
        {"CTEXT", {"Static", 0x1 | WS_GROUP, true}},          {"PUSHBUTTON", {"Button", 0x0 | WS_TABSTOP, true}},
        {"DEFPUSHBUTTON", {"Button", 0x1 | WS_TABSTOP, true}}, {"CHECKBOX", {"Button", 0x2 | WS_TABSTOP, true}},
        {"AUTOCHECKBOX", {"Button", 0x3 | WS_TABSTOP, true}}, {"RADIOBUTTON", {"Button", 0x4, true}},
        {"AUTORADIOBUTTON", {"Button", 0x9, true}},           {"STATE3", {"Button", 0x5 | WS_TABSTOP, true}},
        {"AUTO3STATE", {"Button", 0x6 | WS_TABSTOP, true}},   {"GROUPBOX", {"Button", 0x7, true}},
        {"EDITTEXT", {"Edit", WS_BORDER | WS_TABSTOP, false}}, {"LISTBOX", {"ListBox", 0x1 | WS_BORDER, false}},
        {"COMBOBOX", {"ComboBox", 0x0, false}},               {"SCROLLBAR", {"ScrollBar", 0x0, false}},
    };
    if (w == "CONTROL") {
      it.text = TextOrId(Next());
      Expect(",");
      it.id = static_cast<int>(Expr());
      Expect(",");
      Tok c = Next();
      it.className = ClassName(c.kind == Tok::Str ? platform::Utf8ToCp936(c.text) : c.text);
      Expect(",");
      it.style = Style(base);
      Expect(",");
      Rect(&it);
      if (Accept(",")) {
        it.exStyle = Style(0);
        if (Accept(",")) Expr();
      }
      return it;
    }
    if (w == "ICON") {
      it.text = TextOrId(Next());
      Expect(",");
      it.id = static_cast<int>(Expr());
      Expect(",");
      it.x = static_cast<int>(Expr());
      Expect(",");
      it.y = static_cast<int>(Expr());
      it.className = "Static";
      it.style = base | 0x3;
      if (Accept(",")) {
        it.cx = static_cast<int>(Expr());
        Expect(",");
        it.cy = static_cast<int>(Expr());
        if (Accept(",")) it.style = Style(it.style);
        if (Accept(",")) it.exStyle = Style(0);
      }
      return it;
    }
    auto sh = shapes.find(w);
    if (sh == shapes.end()) Fail(t.where, "unknown dialog control '" + t.text + "'");
    if (sh->second.text) {
      it.text = TextOrId(Next());
      Expect(",");
    }
    it.id = static_cast<int>(Expr());
    Expect(",");
    Rect(&it);
    it.className = sh->second.cls;
    it.style = base | sh->second.style;
    if (Accept(",")) {
      it.style = Style(it.style);
      if (Accept(",")) it.exStyle = Style(0);
    }
    return it;
  }
};

}  // namespace

Result Compile(const std::string& path, const std::vector<std::string>& includeDirs) {
  Result r;
  try {
    Compiler c(r, includeDirs);
    c.Run(path);
    r.ok = true;
  } catch (const Error& e) {
    r.error = e.message;
    r.entries.clear();
  } catch (const std::exception& e) {
    r.error = path + ": " + e.what();
    r.entries.clear();
  }
  return r;
}

std::string EmbeddingSource(const std::string& table, const std::string& scriptName) {
  std::string out = "// Generated by the resource compiler from " + scriptName + "; do not edit.\n"
                    "#include \"platform/win/module.h\"\n\nnamespace {\n\nalignas(8) const unsigned char kResources[] = {";
  char buf[8];
  for (size_t i = 0; i < table.size(); ++i) {
    if (i % 20 == 0) out += "\n   ";
    std::snprintf(buf, sizeof buf, " %u,", static_cast<unsigned char>(table[i]));
    out += buf;
  }
  out += "\n};\n\n"
         "struct ResourceRegistration {\n"
         "  ResourceRegistration() { platform::win::RegisterModuleResources(kResources, kResources, sizeof kResources); }\n"
         "  ~ResourceRegistration() { platform::win::UnregisterModuleResources(kResources); }\n"
         "} resourceRegistration;\n\n"
         "}  // namespace\n";
  return out;
}

}  // namespace rc
