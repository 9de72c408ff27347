// vekInitApp and the module registry: loading module libraries, binding each
// through the service codes of its vekDllInit export, and finding exports by
// decorated name. Loading goes through the platform's module layer (dlopen);
// a module that does not register itself while loading is registered by the
// host right after, so both kinds of module bind the same way.
#include "core/framework/vek_cfg_local.h"
#include "core/framework/vekapp.h"
#include "platform/win/winmodule.h"

#include <cstdlib>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

// One registry slot. A null handle marks a slot whose module was detached. The bound field holds
// the module's own answer to VEK_DLL_QUERY, and 0 means binding is still to be done.
struct Entry {
  int32_t bound;
  vekMODULE handle;
  char fileName[VEK_PATH_MAX];
};

// ---- state -----------------------------------------------------------------

Entry g_modules[VEK_MODULE_MAX];
// Number of slots handed out, detached ones included. It drops only in vekFreeLibs, so an index
// stays with its module until then.
int32_t g_moduleCount = 0;
// The support library never exists on this platform.
vekMODULE g_supportLib = nullptr;

// Appears only as text in the error boxes; it is not asked from the loader.
constexpr int32_t CODE_PROC_NOT_FOUND = 127;
constexpr size_t DECORATED_MAX = 255;

// ---- internal functions ----------------------------------------------------

vekPtrInt fn(auto* function) { return reinterpret_cast<vekPtrInt>(function); }
vekPtrInt ptr(const void* p) { return reinterpret_cast<vekPtrInt>(p); }

// Every service in the order the module receives it (code 4 goes first, to
// the module just loaded only).
void sendServices(vekDLLINIT init) {
  const vekREGINFO* reg = vekGetRegInfo();
  // Texts go over as plain pointers and the other values as they are at this moment. A module
  // already bound is not sent them again when, say, the main window changes later.
  const struct {
    uint32_t code;
    vekPtrInt value;
  } services[] = {
      {VEK_DLL_APP_INSTANCE, ptr(vekGetInstance())},
      {VEK_DLL_LIB_INSTANCE, ptr(g_supportLib)},
      {VEK_DLL_MAIN_WINDOW, ptr(vekGetMainWindow())},
      {VEK_DLL_APP_TITLE, ptr(vekGetAppTitle())},
      {VEK_DLL_SHARED_VERSION, static_cast<vekPtrInt>(reg->sharedVersion)},
      {VEK_DLL_SHARED_FILES_DIR, ptr(reg->sharedFilesDir)},
      {VEK_DLL_CONFIG_FILES_DIR, ptr(reg->configFilesDir)},
      {VEK_DLL_LOCAL_FILES_DIR, ptr(reg->localFilesDir)},
      {VEK_DLL_LOCAL_FILES_TBL, ptr(reg->localFilesTbl)},
      {VEK_DLL_COMMON_CONFIG, ptr(reg->commonConfig)},
      {VEK_DLL_APP_VERSION, static_cast<vekPtrInt>(reg->appVersion)},
      {VEK_DLL_APP_CONFIG, ptr(reg->appConfig)},
      {VEK_DLL_SOURCE_PATH, ptr(reg->sourcePath)},
      {VEK_DLL_INSTALL_PATH, ptr(reg->installPath)},
      {VEK_DLL_ASSERT, fn(&vekRaiseSignal)},
      {VEK_DLL_MESSAGE, fn(&vekMessage)},
      {VEK_DLL_WARNING, fn(&vekWarning)},
      {VEK_DLL_ERROR, fn(&vekError)},
      {VEK_DLL_LOG, fn(&vekLogPrintf)},
      {VEK_DLL_PROGRESS, fn(&vekProgress)},
      {VEK_DLL_SET_PROGRESS, fn(&vekSetProgressCB)},
      {VEK_DLL_PRINT, fn(&vekPrint)},
      {VEK_DLL_MALLOC + 0, fn(&vekMalloc)},
      {VEK_DLL_MALLOC + 1, fn(&vekCalloc)},
      {VEK_DLL_MALLOC + 2, fn(&vekRealloc)},
      {VEK_DLL_MALLOC + 3, fn(&vekFree)},
      {VEK_DLL_POOL + 0, fn(&vekPoolCreate)},
      {VEK_DLL_POOL + 1, fn(&vekPoolDestroy)},
      {VEK_DLL_POOL + 2, fn(&vekPoolAlloc)},
      {VEK_DLL_POOL + 3, fn(&vekPoolCalloc)},
      {VEK_DLL_POOL + 4, fn(&vekPoolFree)},
      {VEK_DLL_CFG + 0, fn(&vekCfgGetStore)},
      {VEK_DLL_CFG + 1, fn(&vekCfgGetDefaultSection)},
      {VEK_DLL_CFG + 2, ptr(vekCfgSectionPool())},
      {VEK_DLL_CFG + 3, ptr(vekCfgValuePool())},
      {VEK_DLL_CFG + 4, fn(&vekCfgNoteChange)},
  };
  for (const auto& s : services) init(s.code, s.value);
}

bool validIndex(int32_t index) { return index >= 0 && index < g_moduleCount; }

}  // namespace

// ---- public functions ------------------------------------------------------

int vekInitApp(const char* name, const char* version, uint32_t flags) {
  // The flags are stored as given, not widened like the steps below. _vekCfgStartup and
  // _vekCfgTeardown read them later to decide which stores to load and save, so this call has to
  // come before vekInit.
  vekSetStartupFlags(flags);
  vekLogPrintf(8, "vekInitApp(): enter '%s' '%s' %x\n", name ? name : "", version ? version : "", flags);
  uint32_t steps = flags & (VEK_INIT_SHARED_KEY | VEK_INIT_APP_KEY);
  // A store needs the file name that its key step provides. With VEK_INIT_APP_STORE alone, steps
  // ends up holding both the shared and the app key.
  if (flags & (VEK_INIT_SUPPORT_LIB | VEK_INIT_COMMON_STORE)) steps |= VEK_INIT_SHARED_KEY;
  if (flags & VEK_INIT_APP_STORE) steps |= VEK_INIT_SHARED_KEY | VEK_INIT_APP_KEY;
  vekLogPrintf(8, "vekInitApp(): full states %x\n", steps);
  int32_t quiet = (flags & VEK_INIT_QUIET) ? 1 : 0;
  if (steps & VEK_INIT_SHARED_KEY) _vekLoadCommonCfg(quiet);
  if (steps & VEK_INIT_APP_KEY) _vekLoadAppCfg(name, version, quiet);
  return 1;
}

// Exported with a plain C name so that a module can register itself while it is being loaded. It
// does not look for duplicates; vekLoadLib checks for the handle before calling it. A full table
// gives 0.
extern "C" __attribute__((visibility("default"))) int32_t vekProcessDllAttach(vekMODULE module) {
  if (g_moduleCount >= VEK_MODULE_MAX) return 0;
  Entry& e = g_modules[g_moduleCount++];
  e.bound = 0;
  e.handle = module;
  e.fileName[0] = 0;
  return 1;
}

// Empties the slot but does not close the gap, since moving entries would change the indices of
// the modules behind it. An unknown handle changes nothing and still gives 1.
extern "C" __attribute__((visibility("default"))) int32_t vekProcessDllDetach(vekMODULE module) {
  for (int32_t i = 0; i < g_moduleCount; ++i) {
    Entry& e = g_modules[i];
    if (e.handle != module) continue;
    e.handle = nullptr;
    e.fileName[0] = 0;
    e.bound = 0;
  }
  return 1;
}

vekMODULE vekLoadLib(int32_t fromSharedDir, const char* fileName, vekPtrInt userData) {
  if (!fileName) return nullptr;
  // The two parts are joined without a separator, so the shared folder text must bring its own at
  // the end.
  std::string path = fromSharedDir ? std::string(vekGetRegInfo()->sharedFilesDir) + fileName : fileName;
  vekLogPrintf(8, "vekLoadLib(): %s\n", path.c_str());
  vekMODULE module = winLoadModule(path.c_str());
  if (!module) {
    vekLogPrintf(8, "vekLoadLib(): %s\n", winModuleError());
    return nullptr;
  }
  bool registered = false;
  // A module that registered itself during winLoadModule is recognised by its handle alone. If
  // that entry is already bound, the bind below skips it and userData is not sent.
  for (int32_t i = 0; i < g_moduleCount && !registered; ++i) registered = g_modules[i].handle == module;
  if ((!registered && !vekProcessDllAttach(module)) || !vekBindModules(module, userData)) {
    // The slot is cleared before the library is closed, so the registry never keeps a handle that
    // has been freed here.
    vekProcessDllDetach(module);
    winFreeModule(module);
    return nullptr;
  }
  vekLogPrintf(8, "vekLoadLib: success\n");
  return module;
}

void vekFreeLibs() {
  for (int32_t i = 0; i < g_moduleCount; ++i) {
    Entry& e = g_modules[i];
    if (e.handle) winFreeModule(e.handle);
    e = Entry{};
  }
  // Reset only after the loop: a module that calls vekProcessDllDetach while it unloads is still
  // found, because that search runs up to this count.
  g_moduleCount = 0;
  g_supportLib = nullptr;
}

// Builds the name in the stdcall style: "vekDllInit" with 8 argument bytes is looked up as
// "_vekDllInit@8". A name over DECORATED_MAX characters counts as not found. With fatal set, a
// miss shows a box and ends the process, so the caller never sees null.
void* vekFindRunTimeFunc(vekMODULE module, const char* name, int32_t argumentBytes, int32_t fatal) {
  std::string decorated = std::string("_") + (name ? name : "") + "@" + std::to_string(argumentBytes);
  void* found = nullptr;
  if (module && name && decorated.size() <= DECORATED_MAX) found = winFindExport(module, decorated.c_str());
  if (found || !fatal) return found;
  if (module) {
    std::string file = winModulePath(module);
    vekErrorBox("Module %s: missing run-time function %s (error code %i)",
                file.empty() ? "<Unknown>" : file.c_str(), decorated.c_str(),
                static_cast<int>(CODE_PROC_NOT_FOUND));
  } else {
    vekErrorBox("Module <unknown>: missing run-time function %s", decorated.c_str());
  }
  std::exit(VEK_EXIT_FATAL);
}

int vekBindModules(vekMODULE justLoaded, vekPtrInt userData) {
  // The count is read again on each pass, so a module that registers another one from its init
  // call has it bound in this same loop.
  for (int32_t i = 0; i < g_moduleCount; ++i) {
    Entry& e = g_modules[i];
    if (!e.handle || e.bound) continue;
    std::string file = winModulePath(e.handle);
    vekStrCopy(e.fileName, sizeof e.fileName, file.empty() ? "<Unknown>" : file.c_str());
    auto init = reinterpret_cast<vekDLLINIT>(vekFindRunTimeFunc(e.handle, "vekDllInit", 8, 0));
    if (!init) {
      vekErrorBox("Module %s: missing run-time function vekDllInit (error code %i)", e.fileName,
                  static_cast<int>(CODE_PROC_NOT_FOUND));
      // The module stays registered and unbound, so the next bind call tries it again and shows
      // the box again.
      continue;
    }
    // An answer of 0 leaves the entry unbound, and the next vekBindModules call repeats the whole
    // exchange with it.
    e.bound = init(VEK_DLL_QUERY, 0);
    if (e.handle == justLoaded) init(VEK_DLL_USER_DATA, userData);
    sendServices(init);
  }
  return 1;
}

// Run by vekInit for modules registered before it. Entries with a null handle are skipped, so the
// null passed here matches no module and no user data is sent.
int _vekBindPendingModules() { return vekBindModules(nullptr, 0); }

int32_t vekModuleCount() { return g_moduleCount; }
vekMODULE vekModuleHandle(int32_t index) { return validIndex(index) ? g_modules[index].handle : nullptr; }
int32_t vekModuleBoundMark(int32_t index) { return validIndex(index) ? g_modules[index].bound : 0; }
// Points into the registry itself, so the text changes when the slot is emptied. A detached slot
// gives an empty text, an index out of range gives null.
const char* vekModuleFileName(int32_t index) { return validIndex(index) ? g_modules[index].fileName : nullptr; }
