// The entry points of libVEKGame20.so: registration with the host program at
// load and unload (its exported vekProcessDllAttach / vekProcessDllDetach),
// and the C exports the host looks up by name. Everything else of the library
// is hidden, its copy of the framework and data I/O included, so none of its
// calls can bind to the host's functions of the same names.
// Not built: the splash window (headless and on Linux desktops alike the
// host shows none) and the export of the library's own string-table and
// data I/O functions (the host never calls them).
#include "core/framework/vekapp.h"
#include "gamelib/gamelib_local.h"
#include "gamelib/vekgdata.h"
#include "platform/win/wincrash.h"
#include "platform/win/winmodule.h"

#define VEKG_EXPORT extern "C" __attribute__((visibility("default")))

// ---- state -----------------------------------------------------------------

namespace {

winMODULE g_self = nullptr;

// ---- internal functions ----------------------------------------------------

using HostHook = int32_t (*)(vekMODULE module);

// The program's registration hooks; a program without them binds the library
// itself after loading it (vekLoadLib), or not at all.
void callHost(const char* decorated) {
  auto hook = reinterpret_cast<HostHook>(winFindExport(winProgramModule(), decorated));
  if (hook && g_self) hook(g_self);
}

__attribute__((constructor)) void attach() {
  vekgBorrowHost();
  g_self = winModuleOf(reinterpret_cast<const void*>(&attach));
  // A refusal cannot stop an ELF load; the host then refuses the module itself.
  callHost("_vekProcessDllAttach@4");
}

__attribute__((destructor)) void detach() { callHost("_vekProcessDllDetach@4"); }

}  // namespace

// ---- public functions ------------------------------------------------------

VEKG_EXPORT int32_t vekDllInit(uint32_t code, vekPtrInt value) { return vekgDllInit(code, value); }

VEKG_EXPORT gmpPROC VEKGameInitDll(int32_t) {
  winCrashInstall(VEKG_LOG_FILE);
  return vekgHandler;
}

// No splash window yet: the host shows none.
VEKG_EXPORT void* VEKShowStartup(int32_t*) { return nullptr; }

VEKG_EXPORT void VEKGameSetPath(const char* kind, const char* folder) { vekgSetPath(kind, folder); }

VEKG_EXPORT tioPACK* SetPackFile(const char* path, const char* password) {
  return vekgSetPackFile(path, password);
}

VEKG_EXPORT int32_t VEKGameSetLanguage(vekSTRTABLE* table) {
  vekgSetLanguage(table);
  return 1;
}

VEKG_EXPORT vekSTRTABLE* VEKGameInitLang(const char* languageFolder, int32_t* found) {
  return vekgInitLang(languageFolder, found);
}

VEKG_EXPORT int32_t VEKGameInitHWR(void* hardware) { return vekgInitHwr(hardware); }

VEKG_EXPORT int32_t VEKFailInit(int32_t code) { return vekgFailInit(code, 0); }

VEKG_EXPORT int32_t VEKFailInitEx(int32_t code, int32_t subCode) { return vekgFailInit(code, subCode); }

VEKG_EXPORT const char* VEKFailLoad(int32_t code) { return vekgFailLoad(code); }

VEKG_EXPORT int32_t VEKGmdErrorCB(const char* line) { return vekgErrorLine(line); }

VEKG_EXPORT int32_t VEKSettingsRead(const char* fileName, vekSlider*** out) {
  return vekgReadSliders(fileName, out);
}

VEKG_EXPORT int32_t VEKSoundDatRead(const char* fileName, vekSoundDatEntry*** out) {
  return vekgReadSoundDat(fileName, out);
}
