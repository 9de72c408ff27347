// Module loading over dlopen/dlsym/dlclose. Exports looked up by a decorated
// name ("_Name@8") are found by their undecorated extern "C" name.
// Depends on: libdl; nothing of the project.
// Errors: null or false, with the reason in winModuleError().
// Ownership: a loaded module is the caller's, unloaded by winFreeModule; the
// error text is valid until the next call on the same thread.
// Threads: any; each thread keeps its own last error.
#pragma once

#include <string>

using winMODULE = void*;

// Loads a shared library by path (RTLD_NOW | RTLD_LOCAL); null on failure,
// with the reason in winModuleError().
winMODULE winLoadModule(const char* path);
// Unloads; false on failure.
bool winFreeModule(winMODULE module);
// Finds an export; the name may be decorated ("_vekDllInit@8") or plain.
void* winFindExport(winMODULE module, const char* name);
// The undecorated form of a name: "_Name@N" -> "Name", anything else unchanged.
std::string winUndecorate(const char* name);
// Text of the last failure of the three calls above.
const char* winModuleError();
// The file a module was loaded from (empty when unknown). Null is the program.
std::string winModulePath(winMODULE module);
// The running program itself, for looking up its exports.
winMODULE winProgramModule();
// The loaded module that holds an address (a library finds its own handle
// this way); null when none does.
winMODULE winModuleOf(const void* address);
