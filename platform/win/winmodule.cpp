// Module loading over dlopen/dlsym/dlclose. ELF reads '@' in a symbol name as
// a version, so libraries export plain extern "C" names and a decorated name
// ("_Name@8", "@Name@8") is looked up by its undecorated form. Libraries load
// only by path, never through the search order, so no planted copy runs.
#include "platform/win/winmodule.h"

#include "platform/win/winpath.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

// Per thread, like the error code of the interface this replaces.
thread_local std::string t_error;

// ---- internal functions ----------------------------------------------------

void setError(std::string text) { t_error = std::move(text); }

std::string dlText() {
  const char* e = dlerror();
  return e ? e : "unknown reason";
}

std::string exePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

// ---- public functions ------------------------------------------------------

winMODULE winLoadModule(const char* path) {
  if (!path || !*path) {
    setError("cannot load module: no path given");
    return nullptr;
  }
  if (!std::strchr(path, '/') && !std::strchr(path, '\\')) {
    setError(std::string("cannot load module \"") + path +
             "\": modules load only by path, not through the library search order");
    return nullptr;
  }
  std::string resolved = winResolvePath(path);
  dlerror();
  void* handle = dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    setError("cannot load module \"" + resolved + "\": " + dlText());
    return nullptr;
  }
  return handle;
}

bool winFreeModule(winMODULE module) {
  if (!module) {
    setError("cannot unload module: no module given");
    return false;
  }
  dlerror();
  if (dlclose(module) != 0) {
    setError("cannot unload module: " + dlText());
    return false;
  }
  return true;
}

std::string winUndecorate(const char* name) {
  if (!name) return {};
  size_t len = std::strlen(name);
  // "_Name@N" (stdcall) and "@Name@N" (fastcall): a prefix, a name, '@', digits.
  if (len < 4 || (name[0] != '_' && name[0] != '@')) return name;
  const char* at = std::strrchr(name, '@');
  if (!at || at <= name + 1 || at[1] == '\0') return name;
  for (const char* p = at + 1; *p; ++p)
    if (*p < '0' || *p > '9') return name;
  return std::string(name + 1, static_cast<size_t>(at - name - 1));
}

void* winFindExport(winMODULE module, const char* name) {
  if (!module || !name || !*name) {
    setError(std::string("cannot find export \"") + (name ? name : "") + "\": no module or no name given");
    return nullptr;
  }
  std::string plain = winUndecorate(name);
  dlerror();
  void* sym = dlsym(module, plain.c_str());
  if (!sym && plain != name) {
    dlerror();
    sym = dlsym(module, name);
  }
  if (!sym) {
    std::string where = winModulePath(module);
    setError("export \"" + plain + "\"" + (plain != name ? std::string(" (as \"") + name + "\")" : "") +
             " not found in \"" + (where.empty() ? "?" : where) + "\": " + dlText());
    return nullptr;
  }
  return sym;
}

const char* winModuleError() { return t_error.c_str(); }

std::string winModulePath(winMODULE module) {
  if (!module) return exePath();
  link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) {
    dlerror();
    return {};
  }
  // The program's own entry has an empty name.
  if (!map->l_name || !*map->l_name) return exePath();
  return map->l_name;
}

winMODULE winProgramModule() {
  static winMODULE self = dlopen(nullptr, RTLD_NOW);
  return self;
}

winMODULE winModuleOf(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fname) {
    setError("no module holds that address");
    return nullptr;
  }
  // The handle of a module already loaded; the lookup's own reference is
  // dropped at once, so the handle stays valid exactly as long as the module.
  dlerror();
  void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) {
    setError(std::string("cannot find module \"") + info.dli_fname + "\": " + dlText());
    return nullptr;
  }
  dlclose(handle);
  return handle;
}
