// The server state every in-process control module keeps: its object and lock counts, the one
// class object of its control, and registration from its registry script and type library.
// Each module builds its own copy from this static library with hidden visibility, so two
// modules loaded in one process never share counts or bind to each other's code.
#pragma once

#include <atomic>
#include <string>

#include "platform/com/com.h"

namespace controls_common {

// What a module registers: its control's class, the resource holding its registry script, and
// its type library with the control's interface and event interface.
struct ServerInfo {
  using Create = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);
  const CLSID* clsid;
  Create create;          // makes one control for the class object
  int registry_resource;  // "REGISTRY" resource of the module
  const GUID* libid;
  WORD lib_major;
  WORD lib_minor;
  const char* lib_description;
  const IID* iid;
  const char* iid_name;
  const IID* events_iid;
  const char* events_name;
  // Unregistering without the registry script fails before anything is removed when set;
  // otherwise the interfaces and type library are removed all the same.
  bool unregister_needs_script;
};

class ControlServer {
 public:
  explicit ControlServer(const ServerInfo& info);

  void ObjectCreated() { ++objects_; }
  void ObjectDestroyed() { --objects_; }
  void Lock() { ++locks_; }
  void Unlock() { --locks_; }
  long ObjectCount() const { return objects_; }
  long LockCount() const { return locks_; }

  HRESULT CanUnloadNow() const { return objects_ == 0 && locks_ == 0 ? S_OK : S_FALSE; }
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
  HRESULT RegisterServer() const;
  HRESULT UnregisterServer() const;

 private:
  // The class object: one per server; a reference locks the module instead of counting on it.
  class Factory final : public IClassFactory {
   public:
    explicit Factory(ControlServer* server) : server_(server) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL lock) override;

   private:
    ControlServer* server_;
  };

  bool RegistryScript(std::string* out) const;

  const ServerInfo& info_;
  std::atomic<long> objects_{0};
  std::atomic<long> locks_{0};
  Factory factory_{this};
};

// The file of the module this code is linked into, in Windows form.
std::string ModuleFileName();

}  // namespace controls_common
