// The interface's handlers of 'G_IF' 0 and of its control classes, installed in the game's class table,
// and its entries of the game's interface table.
// Depends on the game manager's class and interface tables.
#include "ui/ui_local.h"

#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"

// ---- public functions ------------------------------------------------------

void gmrInstall() {
  gmSetClassProc(GM_ADR_INTERFACE, gmrInterfaceProc);
  gmSetClassProc(GM_CLASS_BUTTON, gmrButtonProc);
  gmUISERVICES services{};
  services.version = GM_UI_VERSION;
  services.loadInterface = gmrLoadInterface;
  services.unloadInterface = gmrUnloadInterface;
  services.applyVideoQuality = gmrApplyVideoQuality;
  services.menuFrameProc = gmrMenuFrameProc;
  services.inRaceFrameProc = gmrInRaceFrameProc;
  services.layoutControl = gmrLayoutControl;
  gmInstallUI(&services);
}
