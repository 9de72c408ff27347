// A stand-in for the shared game library that the binding accepts (it has
// vekDllInit and VEKGameInitDll) but that lacks VEKGameInitLang, which the
// language set-up must find. It keeps the folders VEKGameSetPath hands it,
// which the tests read back through stubSetPathCalls, and the last code
// VEKFailLoad was given (stubLastFailLoad).
#include <cstdint>
#include <cstdio>
#include <cstring>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

// The handler's type as the framework declares it (core/messages/gmp.h), so
// that the binding's call through its own pointer type is well defined.
struct gmpADDRESS;
using StubProc = int32_t (*)(uint32_t, gmpADDRESS*, intptr_t, intptr_t, gmpADDRESS*);

namespace {

constexpr uint32_t QUERY = 100;
constexpr int32_t QUERY_ANSWER = 5;

char g_calls[4096];
int32_t g_failLoad = 0;
char g_failText[64];

// Answers every message 1: takes no command, creation and destruction succeed.
int32_t handler(uint32_t, gmpADDRESS*, intptr_t, intptr_t, gmpADDRESS*) { return 1; }

}  // namespace

STUB_EXPORT int32_t vekDllInit(uint32_t code, intptr_t) { return code == QUERY ? QUERY_ANSWER : 1; }

STUB_EXPORT StubProc VEKGameInitDll(int32_t) { return &handler; }

// Each call as "kind=folder;".
STUB_EXPORT void VEKGameSetPath(const char* kind, const char* folder) {
  const size_t used = std::strlen(g_calls);
  std::snprintf(g_calls + used, sizeof g_calls - used, "%s=%s;", kind, folder);
}

STUB_EXPORT const char* stubSetPathCalls() { return g_calls; }

// Answers the load failure's text.
STUB_EXPORT const char* VEKFailLoad(int32_t code) {
  g_failLoad = code;
  std::snprintf(g_failText, sizeof g_failText, "load failure %d", static_cast<int>(code));
  return g_failText;
}

STUB_EXPORT int32_t stubLastFailLoad() { return g_failLoad; }
