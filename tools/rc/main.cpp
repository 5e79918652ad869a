// torvane_rc [--cpp] [-I dir]... -o <output> [--depfile <file>] <script.rc>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "tools/rc/rc_compiler.h"

static std::string DepEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == ' ' || c == '#') o += '\\';
    if (c == '$') o += '$';
    o += c;
  }
  return o;
}

int main(int argc, char** argv) {
  bool cpp = false;
  std::string out, dep, script;
  std::vector<std::string> inc;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option given last without its value falls through to the unknown-argument error; of
    // several script names the last wins.
    if (a == "--cpp") cpp = true;
    else if (a == "-o" && i + 1 < argc) out = argv[++i];
    else if (a == "--depfile" && i + 1 < argc) dep = argv[++i];
    else if (a == "-I" && i + 1 < argc) inc.push_back(argv[++i]);
    else if (!a.empty() && a[0] != '-') script = a;
    else {
      std::cerr << "torvane_rc: unknown argument " << a << "\n";
      return 2;
    }
  }
  if (out.empty() || script.empty()) {
    std::cerr << "usage: torvane_rc [--cpp] [-I dir] -o <output> [--depfile <file>] <script.rc>\n";
    return 2;
  }
  rc::Result r = rc::Compile(script, inc);
  // Printed before the result is checked, so warnings gathered ahead of an error still appear.
  for (const auto& w : r.warnings) std::cerr << "warning: " << w << "\n";
  if (!r.ok) {
    std::cerr << "error: " << r.error << "\n";
    return 1;
  }
  std::string table = platform::win::WriteResourceTable(r.entries);
  std::string data = cpp ? rc::EmbeddingSource(table, script) : table;
  std::ofstream f(out, std::ios::binary);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  // A failed open is caught here too, since writing to an unopened stream leaves it failed.
  if (!f) {
    std::cerr << "error: cannot write " << out << "\n";
    return 1;
  }
  if (!dep.empty()) {
    std::ofstream d(dep);
    d << DepEscape(out) << ":";
    // The script itself comes first, then included files and resource data files as they were
    // read.
    for (const auto& p : r.dependencies) d << " " << DepEscape(p);
    d << "\n";
  }
  return 0;
}
