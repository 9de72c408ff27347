// Start-up steps that the configuration stores and the module registry fill in.
#include "core/framework/vek_local.h"

int _vekCfgStartup() { return 1; }
void _vekCfgTeardown() {}
int _vekBindPendingModules() { return 1; }
