// Server entry points of the module of stand-in controls (PtbControls): the socket control
// and the chat, person-list, ranking-list and show-board controls and the web browser. These four functions are
// all the module exports.
#include <string>

#include "platform/base/path.h"
#include "platform/com/registrar.h"
#include "platform/controls/control_base.h"
#include "platform/controls/movie_control.h"
#include "platform/controls/movie_player.h"
#include "platform/controls/ptb_controls.h"
#include "platform/controls/sock_control.h"
#include "platform/controls/standin_controls.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using CreateFn = HRESULT (*)(IUnknown*, REFIID, void**);

// One static class factory for each control class, holding just the function that creates it.
// Since the object is never freed, it has no count of its own: AddRef and Release move the
// module's lock count instead, and so a client holding a factory keeps DllCanUnloadNow at S_FALSE.
class Factory final : public IClassFactory {
 public:
  // Being constexpr and given a function's address, it lets the static factories be initialized at
  // compile time, with no dependence on the order of other static objects.
  explicit constexpr Factory(CreateFn create) : m_create(create) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    // The reference handed out is a module lock, which the client gives back through Release.
    AddRef();
    return S_OK;
  }
  // The factories are static: a reference locks the module instead of counting on the object.
  ULONG AddRef() override {
    ptb_controls::LockModule(true);
    // A fixed value, not a count: the results 2 and 1 tell a caller that the object is still
    // alive, and Release never reports 0.
    return 2;
  }
  ULONG Release() override {
    ptb_controls::LockModule(false);
    return 1;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override { return m_create(outer, riid, ppv); }
  // Shares the lock count with AddRef and Release, so each LockServer(TRUE) needs its
  // LockServer(FALSE) before the module can unload.
  HRESULT LockServer(BOOL lock) override {
    ptb_controls::LockModule(lock != FALSE);
    return S_OK;
  }

 private:
  CreateFn m_create;
};

// One factory per class id tested in DllGetClassObject. A new control needs an entry here, a
// branch there and a key in the registry script.
Factory g_sock(&ptb_controls::CreatePtbSock);
Factory g_parley(&ptb_controls::CreateParley);
Factory g_cohort(&ptb_controls::CreateCohortPane);
Factory g_roster(&ptb_controls::CreateRosterPane);
Factory g_vitrine(&ptb_controls::CreateVitrine);
Factory g_browser(&ptb_controls::CreateWebBrowser);
Factory g_movie(&ptb_controls::CreateMoviePlayer);

// Classes and ProgIDs; the ranking list names its type library.
constexpr const char* kRegistryScript = R"(HKCR
{
  Parlance.Parley.1 = s 'Parley Class' { CLSID = s '{F0C79968-FBDF-4FDF-A878-CDCCF0E71ADC}' }
  Parlance.Parley = s 'Parley Class' { CLSID = s '{F0C79968-FBDF-4FDF-A878-CDCCF0E71ADC}' CurVer = s 'Parlance.Parley.1' }
  Cohort.CohortPane.1 = s 'CohortPane Class' { CLSID = s '{B58FDAA2-8E8B-49F0-8577-98CA71C19131}' }
  Cohort.CohortPane = s 'CohortPane Class' { CLSID = s '{B58FDAA2-8E8B-49F0-8577-98CA71C19131}' CurVer = s 'Cohort.CohortPane.1' }
  Roster.RosterPane.1 = s 'RosterPane Class' { CLSID = s '{C3F9F120-695E-49DD-884C-4C94C4FA54DF}' }
  Roster.RosterPane = s 'RosterPane Class' { CLSID = s '{C3F9F120-695E-49DD-884C-4C94C4FA54DF}' CurVer = s 'Roster.RosterPane.1' }
  Vitrine.Vitrine.1 = s 'Vitrine Class' { CLSID = s '{D58DC3A5-4C7A-435A-8725-792B5BF1F7F6}' }
  Vitrine.Vitrine = s 'Vitrine Class' { CLSID = s '{D58DC3A5-4C7A-435A-8725-792B5BF1F7F6}' CurVer = s 'Vitrine.Vitrine.1' }
  Shell.Explorer.2 = s 'Microsoft Web Browser' { CLSID = s '{8856F961-340A-11D0-A96B-00C04FD705A2}' }
  NoRemove CLSID
  {
    ForceRemove {27A5EEE4-7504-4876-BCB8-11B52CC6F0EE} = s 'PtbSock Class'
    {
      InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }
      'Control'
    }
    ForceRemove {F0C79968-FBDF-4FDF-A878-CDCCF0E71ADC} = s 'Parley Class'
    {
      ProgID = s 'Parlance.Parley.1'
      VersionIndependentProgID = s 'Parlance.Parley'
      InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }
      'Control'
    }
    ForceRemove {B58FDAA2-8E8B-49F0-8577-98CA71C19131} = s 'CohortPane Class'
    {
      ProgID = s 'Cohort.CohortPane.1'
      VersionIndependentProgID = s 'Cohort.CohortPane'
      InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }
      'Control'
    }
    ForceRemove {C3F9F120-695E-49DD-884C-4C94C4FA54DF} = s 'RosterPane Class'
    {
      ProgID = s 'Roster.RosterPane.1'
      VersionIndependentProgID = s 'Roster.RosterPane'
      InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }
      'Control'
      'TypeLib' = s '{B55A4EA1-98C7-4941-BE98-AA6F38FB3416}'
      'Version' = s '1.1'
    }
    ForceRemove {D58DC3A5-4C7A-435A-8725-792B5BF1F7F6} = s 'Vitrine Class'
    {
      ProgID = s 'Vitrine.Vitrine.1'
      VersionIndependentProgID = s 'Vitrine.Vitrine'
      InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }
      'Control'
    }
    ForceRemove {8856F961-340A-11D0-A96B-00C04FD705A2} = s 'Microsoft Web Browser'
    {
      ProgID = s 'Shell.Explorer.2'
      InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }
      'Control'
    }
    ForceRemove {D27CDB6E-AE6D-11CF-96B8-444553540000} = s 'Shockwave Flash Object'
    {
      InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }
      'Control'
    }
  }
}
)";

// Finds the module by the address of a function inside it, so the answer is this module and not
// the program that loaded it. The path is turned into Windows form because it is written to the
// registry.
std::string ModuleFileName() {
  return platform::ToWindowsPath(platform::com::ModulePathOf(reinterpret_cast<const void*>(&ModuleFileName)));
}

// Runs when the module is unloaded. The window class points at ControlWindowProc in this module's
// code, so a class left registered would send later windows to an unmapped address.
__attribute__((destructor)) void ModuleUnloaded() { ptb_controls::ForgetWindowClass(); }

}  // namespace

// S_FALSE as long as a control object exists, a factory is referenced or LockServer is in force.
MODULE_EXPORT HRESULT DllCanUnloadNow() { return ptb_controls::ModuleCanUnload() ? S_OK : S_FALSE; }

// Picks the factory by class id and lets its QueryInterface check the interface asked for. *ppv is
// null on each failure after the pointer check, and on success the caller owns one reference,
// which is a module lock.
MODULE_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* riid, void** ppv) {
  if (!clsid || !riid || !ppv) return E_POINTER;
  *ppv = nullptr;
  Factory* f = nullptr;
  if (*clsid == ptb_controls::kClsidPtbSock) f = &g_sock;
  else if (*clsid == ptb_controls::kClsidParley) f = &g_parley;
  else if (*clsid == ptb_controls::kClsidCohortPane) f = &g_cohort;
  else if (*clsid == ptb_controls::kClsidRosterPane) f = &g_roster;
  else if (*clsid == ptb_controls::kClsidVitrine) f = &g_vitrine;
  else if (*clsid == ptb_controls::kClsidWebBrowser) f = &g_browser;
  else if (*clsid == CLSID_ShockwaveFlash) f = &g_movie;
  // Reached for a class id that none of the branches above knows.
  if (!f) return CLASS_E_CLASSNOTAVAILABLE;
  return f->QueryInterface(*riid, ppv);
}

// Writes the class keys first, then the type library of the roster control, and reports which of
// the two steps failed through the error code. The module path is worked out once, so both steps
// record the same file.
MODULE_EXPORT HRESULT DllRegisterServer() {
  const std::string module = ModuleFileName();
  // The last argument chooses the direction: true here to register, false in DllUnregisterServer.
  // MODULE supplies the text for %MODULE% in the InprocServer32 entries.
  if (FAILED(platform::com::RunRegistryScript(kRegistryScript, {{"MODULE", module}}, true))) return SELFREG_E_CLASS;
  if (FAILED(RegisterTypeLibrary(ptb_controls::kLibidRoster, ptb_controls::kRosterLibMajor,
                                 ptb_controls::kRosterLibMinor, "Roster 1.1 Type Library", module.c_str())))
    return SELFREG_E_TYPELIB;
  return S_OK;
}

MODULE_EXPORT HRESULT DllUnregisterServer() {
  // The result is ignored, so a type library that is not registered does not keep the class keys
  // from being removed. The ids and version must match those given in DllRegisterServer.
  UnRegisterTypeLib(ptb_controls::kLibidRoster, ptb_controls::kRosterLibMajor, ptb_controls::kRosterLibMinor, 0, 0);
  return platform::com::RunRegistryScript(kRegistryScript, {{"MODULE", ModuleFileName()}}, false);
}
