// The report of a crash in the fresh process the handler starts: dialog 103
// with the exception's name and address. Its texts are not translated.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/win/wincrash.h"
#include "platform/win/windialog.h"

// ---- internal functions ----------------------------------------------------

namespace {

constexpr int ID_NAME = 1006, ID_ADDRESS = 1004, ID_CLOSE = 1001;

const winDLGITEM CRASH_ITEMS[] = {
    {1040, WIN_CTL_ICON, 5, 5, 20, 20, 0, nullptr, 0},
    {0, WIN_CTL_TEXT, 30, 5, 195, 15, 0, "Hardware exception", WIN_DS_CENTER | WIN_DS_SUNKEN},
    {ID_NAME, WIN_CTL_FIELD, 30, 25, 195, 12, 0, nullptr, 0},
    {0, WIN_CTL_TEXT, 25, 42, 70, 10, 0, "Exception address:", 0},
    {ID_ADDRESS, WIN_CTL_FIELD, 100, 40, 125, 12, 0, nullptr, 0},
    {ID_CLOSE, WIN_CTL_BUTTON, 175, 60, 50, 14, 0, "Close", WIN_DS_DEFAULT},
};
const winDLGTEMPLATE CRASH_DIALOG = {103, "Vekstan Games", 229,
                                     82,  CRASH_ITEMS,     static_cast<int>(std::size(CRASH_ITEMS))};

}  // namespace

// ---- public functions ------------------------------------------------------

int winCrashReport(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], WIN_CRASH_OPTION) != 0) return -1;
  const int kind = std::atoi(argv[2]);
  std::string name = winCrashKindName(kind);
  if (kind < 0 || kind >= WIN_CRASH_UNKNOWN) name += " " + std::to_string(kind);
  // The address as the handler wrote it, at most 16 hexadecimal digits.
  std::string address = "0x";
  for (const char* c = argv[3]; *c && address.size() < 18; ++c)
    if ((*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'F')) address += *c;
  if (winDIALOG* d = winDialogFromTemplate(CRASH_DIALOG)) {
    winSetItemText(d, ID_NAME, name.c_str());
    winSetItemText(d, ID_ADDRESS, address.c_str());
    winDialogRun(d);
    winDialogDestroy(d);
  }
  return EXIT_FAILURE;
}
