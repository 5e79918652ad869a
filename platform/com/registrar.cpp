// The registrar: registry scripts parsed into a key tree and applied to the registry stand-in.
#include "platform/com/registrar.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/base/text.h"
#include "platform/com/registry_edge.h"
#include "platform/win/registry.h"

namespace platform::com {

namespace {

// Quoted stays apart from Word because keywords and type letters are recognised only as Word. A
// key that is itself called Delete or val has to be written in quotes.
struct Token {
  enum Kind { Word, Quoted, Open, Close, Equals, End } kind;
  std::string text;
};

// Fails only for a brace name or a quoted text that is not closed. Everything else becomes tokens,
// and their order is left to Parser.
bool Tokenize(std::string_view s, std::vector<Token>* out) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '=') {
      out->push_back({Token::Equals, "="});
      ++i;
    } else if (c == '}') {
      out->push_back({Token::Close, "}"});
      ++i;
    } else if (c == '{') {
      // "{XXXXXXXX-..." directly followed by a hex digit is a key name, else a block.
      if (i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
        // The braces stay part of the name. A block whose first word begins with 0-9 or A-F
        // therefore needs a space after its brace: "{CLSID" would be read as a name running to the
        // next "}".
        size_t end = s.find('}', i);
        if (end == std::string_view::npos) return false;
        out->push_back({Token::Word, std::string(s.substr(i, end - i + 1))});
        i = end + 1;
      } else {
        out->push_back({Token::Open, "{"});
        ++i;
      }
    } else if (c == '\'') {
      std::string text;
      ++i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '\'') {
          // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        text += s[i++];
      }
      if (!closed) return false;
      out->push_back({Token::Quoted, text});
    } else {
      size_t start = i;
      // The branches above have taken every character that stops this loop, so it consumes at
      // least one and the outer loop moves on.
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '{' && s[i] != '}' &&
             s[i] != '=' && s[i] != '\'')
        ++i;
      out->push_back({Token::Word, std::string(s.substr(start, i - start))});
    }
  }
  // Parser relies on this last token: Peek has something to look at even for an empty script.
  out->push_back({Token::End, ""});
  return true;
}

// data stays text for both types; NumberOf converts it when a 'd' value is written or compared.
struct Value {
  char type = 's';  // 's' text, 'd' number
  std::string data;
};

// One key of the script with all that lies below it. def is the key's unnamed value, and being
// optional it tells "not given" from "given as empty text". For a root's own block only values and
// children are used.
struct Key {
  enum Flag { None, NoRemove, ForceRemove, Delete } flag = None;
  std::string name;
  std::optional<Value> def;
  std::vector<std::pair<std::string, Value>> values;
  std::vector<Key> children;
};

// Recursive descent with one token of lookahead. It keeps references to the tokens and variables,
// so both must outlive it.
class Parser {
 public:
  Parser(const std::vector<Token>& t, const std::map<std::string, std::string>& vars) : t_(t), vars_(vars) {}

  bool ParseRoots(std::vector<std::pair<RootKey, Key>>* roots) {
    while (Peek().kind != Token::End) {
      if (Peek().kind != Token::Word) return false;
      RootKey root;
      if (!RootFromName(Next().text, &root)) return false;
      Key k;
      if (!ParseBlock(&k)) return false;
      roots->push_back({root, std::move(k)});
    }
    return true;
  }

 private:
  const Token& Peek() const { return t_[pos_]; }
  // Stays on End once it gets there, so a script cut off in the middle fails a kind test instead
  // of reading past the vector.
  const Token& Next() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }

  // Replaces %NAME% in one pass, without expanding the inserted text again. With NAME set to
  // a.dll, "%NAME%,1" gives "a.dll,1" and "50%%" gives "50%". An unknown name stays as written,
  // percent signs included, and so does a lone "%" with what follows it.
  std::string Expand(const std::string& s) const {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '%') {
        size_t end = s.find('%', i + 1);
        if (end == std::string::npos) {
          r += s.substr(i);
          break;
        }
        std::string name = s.substr(i + 1, end - i - 1);
        if (name.empty()) {
          r += '%';
        } else {
          auto it = vars_.find(name);
          r += it != vars_.end() ? it->second : s.substr(i, end - i + 1);
        }
        i = end;
      } else {
        r += s[i];
      }
    }
    return r;
  }

  bool ParseValue(Value* v) {
    // after '=': s|d 'data'
    if (Peek().kind != Token::Word) return false;
    std::string type = Next().text;
    if (type != "s" && type != "d") return false;
    if (Peek().kind != Token::Quoted) return false;
    v->type = type[0];
    v->data = Expand(Next().text);
    return true;
  }

  // Fills parent from "{" to its matching "}", calling itself for nested blocks. The test for val
  // comes first, since otherwise val would be taken as a key name.
  bool ParseBlock(Key* parent) {
    if (Next().kind != Token::Open) return false;
    while (Peek().kind != Token::Close) {
      if (Peek().kind == Token::End) return false;
      if (Peek().kind == Token::Word && Peek().text == "val") {
        Next();
        if (Peek().kind != Token::Word && Peek().kind != Token::Quoted) return false;
        std::string name = Expand(Next().text);
        if (Next().kind != Token::Equals) return false;
        Value v;
        if (!ParseValue(&v)) return false;
        parent->values.push_back({name, v});
        continue;
      }
      Key k;
      if (Peek().kind == Token::Word) {
        const std::string& w = Peek().text;
        if (w == "NoRemove") k.flag = Key::NoRemove;
        else if (w == "ForceRemove") k.flag = Key::ForceRemove;
        else if (w == "Delete") k.flag = Key::Delete;
        if (k.flag != Key::None) Next();
      }
      if (Peek().kind != Token::Word && Peek().kind != Token::Quoted) return false;
      k.name = Expand(Next().text);
      // Tested after expansion, so a variable cannot bring in a bad name. A backslash would reach
      // several levels at once, and an empty top-level name would give an empty path, which
      // Unregister would pass to RegistryDeleteTree.
      if (k.name.empty() || k.name.find('\\') != std::string::npos) return false;
      if (Peek().kind == Token::Equals) {
        Next();
        Value v;
        if (!ParseValue(&v)) return false;
        k.def = v;
      }
      if (Peek().kind == Token::Open && !ParseBlock(&k)) return false;
      parent->children.push_back(std::move(k));
    }
    Next();
    return true;
  }

  const std::vector<Token>& t_;
  const std::map<std::string, std::string>& vars_;
  size_t pos_ = 0;
};

// Base 0 lets the prefix choose: "16" and "0x10" both give 16, while "010" is octal and gives 8.
// Text that is no number gives 0.
DWORD NumberOf(const Value& v) { return static_cast<DWORD>(std::strtoul(v.data.c_str(), nullptr, 0)); }

bool SetValue(const std::string& path, RootKey root, const std::string& name, const Value& v) {
  if (v.type == 'd') return RegistrySetDword(root, path, name, NumberOf(v));
  return RegistrySetString(root, path, name, v.data);
}

// Whether the registry holds a value as registration would leave it.
bool ValueHeld(RootKey root, const std::string& path, const std::string& name, const Value& v) {
  DWORD type = REG_NONE;
  std::string data;
  if (!RegistryGetValue(root, path, name, &type, &data)) return false;
  if (v.type == 'd') {
    const DWORD n = NumberOf(v);
    // A DWORD comes back as its raw bytes in host order, so the wanted number is viewed as bytes
    // as well.
    return type == REG_DWORD && data == std::string(reinterpret_cast<const char*>(&n), sizeof n);
  }
  // Stored text includes its terminating zero: "ab" is compared as three bytes.
  return type == REG_SZ && data == v.data + '\0';
}

bool Named(const std::string& name, const std::string& wanted) { return EqualsNoCase(name, wanted); }

// Whether the registry already holds a key exactly as registration would leave it: its values
// and sub-keys are there with the same data, keys to delete are absent, and a ForceRemove key
// (rebuilt from nothing, with everything below it) has nothing the script does not name.
bool Holds(RootKey root, const std::string& prefix, const Key& k, bool exact) {
  std::string path = prefix.empty() ? k.name : prefix + "\\" + k.name;
  if (k.flag == Key::Delete) return !RegistryKeyExists(root, path);
  // Passed down to the children, because removing a ForceRemove key also clears everything below
  // it. Exactness asked for at one level thus covers the whole subtree.
  exact = exact || k.flag == Key::ForceRemove;
  if (exact) {
    std::vector<std::string> subkeys, values;
    if (!RegistryListKey(root, path, &subkeys, &values)) return false;
    for (const std::string& s : subkeys) {
      bool named = false;
      // A sub-key that the script names only to delete does not count as named, so finding it
      // means registration still has work to do.
      for (const Key& c : k.children) named = named || (c.flag != Key::Delete && Named(s, c.name));
      if (!named) return false;
    }
    for (const std::string& v : values) {
      // The unnamed value is listed under an empty name, and it is expected only when the script
      // gives the key a default or a value named "".
      bool named = v.empty() && k.def;
      for (const auto& [name, value] : k.values) named = named || Named(v, name);
      if (!named) return false;
    }
  } else if (!RegistryKeyExists(root, path)) {
    return false;
  }
  if (k.def && !ValueHeld(root, path, "", *k.def)) return false;
  for (const auto& [name, v] : k.values)
    if (!ValueHeld(root, path, name, v)) return false;
  for (const Key& c : k.children)
    if (!Holds(root, path, c, exact)) return false;
  return true;
}

// Applies one key and then its children, so a parent exists before anything goes below it. It
// stops at the first failure, and RunRegistryScript then returns without calling Commit.
bool Register(RootKey root, const std::string& prefix, const Key& k) {
  std::string path = prefix.empty() ? k.name : prefix + "\\" + k.name;
  if (k.flag == Key::Delete) {
    RegistryDeleteTree(root, path);
    return true;
  }
  // Must come before the key is created, or the removal would take the new key with it.
  if (k.flag == Key::ForceRemove) RegistryDeleteTree(root, path);
  if (!RegistryCreateKey(root, path)) return false;
  if (k.def && !SetValue(path, root, "", *k.def)) return false;
  for (auto& [name, v] : k.values)
    if (!SetValue(path, root, name, v)) return false;
  for (auto& c : k.children)
    if (!Register(root, path, c)) return false;
  return true;
}

// A key without NoRemove goes with its whole tree, including entries the script does not name.
// NoRemove keeps the key and its values but still visits the children, so a shared parent survives
// while the keys registered below it are removed.
void Unregister(RootKey root, const std::string& prefix, const Key& k) {
  std::string path = prefix.empty() ? k.name : prefix + "\\" + k.name;
  if (k.flag == Key::Delete) return;
  if (k.flag == Key::NoRemove) {
    for (auto& c : k.children) Unregister(root, path, c);
    return;
  }
  RegistryDeleteTree(root, path);
}

}  // namespace

// The whole script is tokenized and parsed before the registry is touched, so a syntax error gives
// E_INVALIDARG with nothing changed.
HRESULT RunRegistryScript(std::string_view script, const std::map<std::string, std::string>& vars,
                          bool doRegister) {
  std::vector<Token> tokens;
  if (!Tokenize(script, &tokens)) return E_INVALIDARG;
  std::vector<std::pair<RootKey, Key>> roots;
  if (!Parser(tokens, vars).ParseRoots(&roots)) return E_INVALIDARG;
  // Every change of the script in one write of the registry, read once.
  platform::win::RegistryUpdate update;
  if (doRegister) {
    // A registry that already holds everything the script writes is left alone: no lock, no write.
    bool held = true;
    for (auto& [root, top] : roots) {
      // Once held is false, the remaining registry lookups are skipped.
      for (auto& k : top.children) held = held && Holds(root, "", k, false);
      for (auto& [name, v] : top.values) held = held && ValueHeld(root, "", name, v);
    }
    if (held) return S_OK;
  }
  for (auto& [root, top] : roots) {
    for (auto& k : top.children) {
      if (doRegister) {
        if (!Register(root, "", k)) return E_FAIL;
      } else {
        Unregister(root, "", k);
      }
    }
    // Values written directly in a root's block belong to the root itself, hence the empty path.
    // Unregistering leaves them in place.
    if (!top.values.empty() && doRegister)
      for (auto& [name, v] : top.values)
        if (!SetValue("", root, name, v)) return E_FAIL;
  }
  return update.Commit() ? S_OK : E_FAIL;
}

}  // namespace platform::com
