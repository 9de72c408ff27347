// A module library for the binding tests: it keeps its own copy of the
// framework (hidden, so the host's copy is never mixed in), records every
// service code it receives and answers as the shared game library does.
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"

#include <vector>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<uint32_t> g_codes;
std::vector<vekPtrInt> g_values;
vekCFGSTORE* (*g_hostStore)(vekPtrInt) = nullptr;

[[maybe_unused]] bool known(uint32_t code) {
  return (code >= 1 && code <= 5) || (code >= 200 && code <= 205) || (code >= 210 && code <= 213) ||
         (code >= 300 && code <= 307) || (code >= 410 && code <= 413) || (code >= 419 && code <= 423) ||
         (code >= 500 && code <= 504);
}

}  // namespace

#ifndef TEST_MODULE_BARE
TEST_EXPORT int32_t vekDllInit(uint32_t code, vekPtrInt value) {
  g_codes.push_back(code);
  g_values.push_back(value);
  if (code == VEK_DLL_QUERY) return TEST_MODULE_MARK;
  if (code == VEK_DLL_APP_TITLE) vekSetAppTitle(reinterpret_cast<const char*>(value));
  if (code == VEK_DLL_CFG) g_hostStore = reinterpret_cast<vekCFGSTORE* (*)(vekPtrInt)>(value);
  return known(code) ? 1 : 0;
}
#endif

TEST_EXPORT int32_t testModuleCodeCount() { return static_cast<int32_t>(g_codes.size()); }
TEST_EXPORT uint32_t testModuleCode(int32_t i) { return g_codes[static_cast<size_t>(i)]; }
TEST_EXPORT vekPtrInt testModuleValue(int32_t i) { return g_values[static_cast<size_t>(i)]; }
// The module's own framework state, apart from the host's.
TEST_EXPORT const char* testModuleTitle() { return vekGetAppTitle(); }
TEST_EXPORT vekCFGSTORE* testModuleOwnStore() { return vekCfgGetStore(VEKCFG_APP); }
TEST_EXPORT vekCFGSTORE* testModuleHostStore() { return g_hostStore ? g_hostStore(VEKCFG_APP) : nullptr; }
// Adds an int to the host's application store through hooks made of the
// codes received, as the shared game library borrows the host's stores.
TEST_EXPORT int32_t testModuleAddHostInt(const char* section, const char* key, int32_t value) {
  vekCFGHOOKS hooks{};
  for (size_t i = 0; i < g_codes.size(); ++i) {
    const vekPtrInt v = g_values[i];
    if (g_codes[i] == VEK_DLL_CFG + 0) hooks.store = reinterpret_cast<decltype(hooks.store)>(v);
    if (g_codes[i] == VEK_DLL_CFG + 1) hooks.defaultSection = reinterpret_cast<decltype(hooks.defaultSection)>(v);
    if (g_codes[i] == VEK_DLL_CFG + 2) hooks.sectionPool = reinterpret_cast<vekPOOL*>(v);
    if (g_codes[i] == VEK_DLL_CFG + 3) hooks.valuePool = reinterpret_cast<vekPOOL*>(v);
    if (g_codes[i] == VEK_DLL_CFG + 4) hooks.changed = reinterpret_cast<decltype(hooks.changed)>(v);
  }
  vekCfgSetHooks(&hooks);
  const int32_t ok = vekCfgAddSection(VEKCFG_APP, section) && vekCfgAddInt(VEKCFG_APP, section, key);
  if (ok) vekCfgSetInt(VEKCFG_APP, section, key, value);
  vekCfgSetHooks(nullptr);
  return ok;
}
