// Application set-up and module binding, the application object with its
// command line, and the helpers of the set-up dialogs. Modules are shared
// libraries with their own copy of the framework; the host hands each one its
// services through numbered codes sent to the module's vekDllInit export.
// Depends on vek.h, the registry set-up of vekcfg.h and platform/win
// (modules, dialogs, paths).
// Errors: calls answer 0 or null; a registry key or value missing without
// VEK_INIT_QUIET and a function vekFindRunTimeFunc must find (fatal set)
// show a box and end the program with VEK_EXIT_FATAL; a module without
// vekDllInit gets a box and stays unbound.
// Ownership: loaded modules stay until vekFreeLibs; the command line owns the
// copies its texts point into, until the next Parse or its destruction.
// Threads: main thread only.
#pragma once

#include "core/framework/vek.h"

#include <cstdint>
#include <string>

struct winDIALOG;

// ---- Application set-up ----------------------------------------------------

// Start-up flags of vekInitApp.
constexpr uint32_t VEK_INIT_SHARED_KEY = 0x01;
constexpr uint32_t VEK_INIT_APP_KEY = 0x02;
constexpr uint32_t VEK_INIT_SUPPORT_LIB = 0x04;
constexpr uint32_t VEK_INIT_NO_SUPPORT_LIB = 0x08;
constexpr uint32_t VEK_INIT_COMMON_STORE = 0x10;
constexpr uint32_t VEK_INIT_APP_STORE = 0x20;
constexpr uint32_t VEK_INIT_QUIET = 0x40;
constexpr uint32_t VEK_INIT_NO_SAVE = 0x80;

int vekInitApp(const char* name, const char* version, uint32_t flags);

// ---- Module binding --------------------------------------------------------

using vekMODULE = void*;
// The module's side: (service code, value) -> answer.
using vekDLLINIT = int32_t (*)(uint32_t code, vekPtrInt value);

constexpr int VEK_MODULE_MAX = 100;

// Service codes.
constexpr uint32_t VEK_DLL_APP_INSTANCE = 1;
constexpr uint32_t VEK_DLL_LIB_INSTANCE = 2;
constexpr uint32_t VEK_DLL_MAIN_WINDOW = 3;
constexpr uint32_t VEK_DLL_USER_DATA = 4;
constexpr uint32_t VEK_DLL_APP_TITLE = 5;
constexpr uint32_t VEK_DLL_QUERY = 100;
constexpr uint32_t VEK_DLL_SHARED_VERSION = 200;
constexpr uint32_t VEK_DLL_SHARED_FILES_DIR = 201;
constexpr uint32_t VEK_DLL_CONFIG_FILES_DIR = 202;
constexpr uint32_t VEK_DLL_LOCAL_FILES_DIR = 203;
constexpr uint32_t VEK_DLL_LOCAL_FILES_TBL = 204;
constexpr uint32_t VEK_DLL_COMMON_CONFIG = 205;
constexpr uint32_t VEK_DLL_APP_VERSION = 210;
constexpr uint32_t VEK_DLL_APP_CONFIG = 211;
constexpr uint32_t VEK_DLL_SOURCE_PATH = 212;
constexpr uint32_t VEK_DLL_INSTALL_PATH = 213;
constexpr uint32_t VEK_DLL_ASSERT = 300;
constexpr uint32_t VEK_DLL_MESSAGE = 301;
constexpr uint32_t VEK_DLL_WARNING = 302;
constexpr uint32_t VEK_DLL_ERROR = 303;
constexpr uint32_t VEK_DLL_LOG = 304;
constexpr uint32_t VEK_DLL_PROGRESS = 305;
constexpr uint32_t VEK_DLL_SET_PROGRESS = 306;
constexpr uint32_t VEK_DLL_PRINT = 307;
constexpr uint32_t VEK_DLL_MALLOC = 410;  // 410-413: malloc, calloc, realloc, free
constexpr uint32_t VEK_DLL_POOL = 419;    // 419-423: create, destroy, alloc, calloc, free
constexpr uint32_t VEK_DLL_CFG = 500;     // 500-504: store accessor, default section, pools, change call

// Exported by the program for modules that register themselves.
extern "C" int32_t vekProcessDllAttach(vekMODULE module);
extern "C" int32_t vekProcessDllDetach(vekMODULE module);

vekMODULE vekLoadLib(int32_t fromSharedDir, const char* fileName, vekPtrInt userData);
void vekFreeLibs();
// Finds "_<name>@<argumentBytes>"; a missing one with fatal set ends the program.
void* vekFindRunTimeFunc(vekMODULE module, const char* name, int32_t argumentBytes, int32_t fatal);
int vekBindModules(vekMODULE justLoaded, vekPtrInt userData);

// Registry entries, for inspection.
int32_t vekModuleCount();
vekMODULE vekModuleHandle(int32_t index);
int32_t vekModuleBoundMark(int32_t index);
const char* vekModuleFileName(int32_t index);

// ---- Objects and the command line ------------------------------------------

class IVEKObject {
 public:
  virtual ~IVEKObject() = default;
  virtual const char* GetObjectName() const = 0;
  virtual uint32_t GetObjectVersion() const = 0;
};

class VEKCommandLine : public virtual IVEKObject {
 public:
  VEKCommandLine() = default;
  ~VEKCommandLine() override;
  VEKCommandLine(const VEKCommandLine&) = delete;
  VEKCommandLine& operator=(const VEKCommandLine&) = delete;

  const char* GetObjectName() const override { return "VEKCommandLine"; }
  uint32_t GetObjectVersion() const override { return 0x10000; }

  void Parse(const char* text);
  int32_t GetArgCount() const { return m_count; }
  const char* GetArg(int32_t index, bool preferValue) const;
  int32_t FindOption(char prefix, const char* name) const;
  const char* GetOptionValue(const char* name, int32_t* index, bool* missing) const;
  void SetCaseSensitive(bool on) { m_caseSensitive = on; }

 private:
  void Clear();

  char m_prefix = '-';
  int32_t m_count = 0;
  bool m_caseSensitive = false;
  char* m_text = nullptr;
  char** m_args = nullptr;
  char** m_values = nullptr;
};

// A program's arguments as the command line Init takes: blanks separate, so
// an argument with blanks (or an empty one) goes in quotes. False when an
// argument holds a double quote, which the line cannot carry.
bool vekCommandLineFromArgs(int argc, char** argv, std::string* text);

class VEKApplication : public IVEKObject {
 public:
  VEKApplication() = default;
  ~VEKApplication() override;
  VEKApplication(const VEKApplication&) = delete;
  VEKApplication& operator=(const VEKApplication&) = delete;

  const char* GetObjectName() const override { return "VEKApplication"; }
  uint32_t GetObjectVersion() const override { return 0x10000; }
  virtual int32_t OnInit() { return 0; }
  virtual void OnTerm() {}

  void Init(const char* commandLine);
  void Term();

  bool IsInitialised() const { return m_initialised; }
  VEKCommandLine* GetCommandLine() const { return m_commandLine; }
  const char* GetProgramFolder() const { return m_programFolder; }  // null when unknown
  const char* GetComputerName() const { return m_computerName; }
  void SetComMode(int32_t mode) { m_comMode = mode; }
  int32_t GetComMode() const { return m_comMode; }

 protected:
  bool m_initialised = false;
  VEKCommandLine* m_commandLine = nullptr;
  char* m_programFolder = nullptr;
  void* m_iconTitleFont = nullptr;
  void* m_captionFont = nullptr;
  void* m_waitCursor = nullptr;
  void* m_instance = nullptr;
  void* m_mainWindow = nullptr;
  char m_computerName[16] = {};
  int32_t m_comMode = 0;
};

// The program's application object: fonts, cursor, common controls and COM
// have no meaning on this platform; it takes the handles and the computer name.
class VEKApplicationWin : public VEKApplication {
 public:
  int32_t OnInit() override;
  void OnTerm() override;
};

// The one application object of a program.
extern VEKApplicationWin vekApp;

// ---- Dialog helpers --------------------------------------------------------

int32_t vekComboAddString(winDIALOG* dialog, int32_t id, const char* format, vekPtrInt itemData, ...)
    VEK_PRINTF(3, 5);
vekPtrInt vekComboGetSelData(winDIALOG* dialog, int32_t id);
int32_t vekComboFindData(winDIALOG* dialog, int32_t id, vekPtrInt value);
void vekSetCheck(winDIALOG* dialog, int32_t id, int32_t state);
int32_t vekGetCheck(winDIALOG* dialog, int32_t id);
// Formats into 1024 bytes and sets the control's text, or the caption for id 0.
void vekSetItemTextF(winDIALOG* dialog, int32_t id, const char* format, ...) VEK_PRINTF(3, 4);
