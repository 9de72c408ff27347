// The settings defaults of the game's modules in store 0: debug, video,
// sound and input, registered in that order at start-up (the network
// layer's follow from game/net/) so that every key a module reads exists (a
// missing one fails the start-up). Each table belongs to its module and
// moves there when the module is built; the settings tree and the network
// layer register their own tables through the same helper.
// Depends on the settings store only.
#include "game/config/gm_config_local.h"

#include "core/framework/vekcfg.h"

// ---- types -----------------------------------------------------------------

namespace {

using Default = gmcDEFAULT;

// ---- internal functions ----------------------------------------------------

vekCFGVALUE* addValue(const Default& d, vekPtrInt store = VEKCFG_APP) {
  vekCFGVALUE* v =
      d.textMax ? vekCfgAddString(store, d.section, d.key, d.textMax) : vekCfgAddInt(store, d.section, d.key);
  if (!v || d.noDefault) return v;
  const int set = d.textMax ? vekCfgSetDefault(v, d.text ? d.text : "") : vekCfgSetDefault(v, d.number);
  return set ? v : nullptr;
}

template <size_t N>
int registerAll(const Default (&table)[N]) {
  return gmcRegisterDefaults(table, N);
}

// The debug module's switches; the console's Set command lists the root ones.
const Default kDebug[] = {
    {nullptr, "ShowDebug", 0},
    {nullptr, "AdjustDebug", 0},
    {nullptr, "GML_Fps", 0},
    {nullptr, "FixedTime", 0},  // ms a frame in developer mode; 0 measures
};

// The debug camera's speeds, registered with the debug module's (so that
// config.gm may set them) and again by 'ZERO' as it is made.
const Default kZero[] = {
    {nullptr, "ZeroSpeed", GM_ZERO_SPEED_DEFAULT},
    {nullptr, "ZeroAngle", GM_ZERO_ANGLE_DEFAULT},
};

const Default kVideo[] = {
    {"Video", "VIDEO_LightMaps", 1},
    {"Video", "VIDEO_Light", 1},
    {"Video", "VIDEO_EnvMap", 1},
    {"Video", "VIDEO_Gamma", 100},
    {"Video", "VIDEO_TexQual", 1},
    {"Video", "VIDEO_LMBrightness", 0},
    {"Video", "VIDEO_Detailer", 1},
    {"Video", "VIDEO_TripleBuf", 0},
    {"Video", "FPS_Limit", 0},
    {"Video", "VIDEO_Fog", 1},
    {"Video", "VIDEO_FrontBuf", 0},
    {nullptr, "ManualDisplay", 0},
    {nullptr, "Alt+Enter", 1},
    {nullptr, "AutoRunIntro", 1},
    {nullptr, "RenderControlRect", 0},
    {nullptr, "VIDEO_Anisotropy", 0},
    {nullptr, "REND_BkColor", 0},
    {nullptr, "REND_UseBkColor", 1},
    {nullptr, "VIDEO_WBuf", 0},
    {nullptr, "VIDEO_VSync", 0},
    {nullptr, "VIDEO_Pending", 0},
    {nullptr, "VIDEO_ForceRefreshRate", 0},
    {nullptr, "ShowFPS", 0},
    {nullptr, "REND_Ind", 1},
    {nullptr, "Gamma_Changes", 1},
    {nullptr, "VIDEO_UseFog", 1},
    {nullptr, "REND_ZMin", 1},
    {nullptr, "REND_ZMax", 1000},
    {nullptr, "REND_ZMinStd", 1},
    {nullptr, "REND_ZMaxStd", 1000},
    {nullptr, "VIDEO_MultiStage", 1},
    {nullptr, "VIDEO_MipMaps", 1},
    {nullptr, "VIDEO_MipMapFilter", 0},
    {nullptr, "Tex_Compress", 1},
};

// The static scene's environment detail, in the session store beside the
// slider files that may bring their own values.
const Default kDetail[] = {
    {"Detail", "LODBias", 26},  {"Detail", "LODBias2", 14}, {"Detail", "LODBias3", 23}, {"Detail", "LODBias4", 50},
    {"Detail", "LODBias5", 50}, {"Detail", "LODBias6", 50}, {"Detail", "Density", 0},   {"Detail", "Density1", 0},
    {"Detail", "Density2", 0},  {"Detail", "Density3", 0},  {"Detail", "Density4", 0},  {"Detail", "Density5", 0},
    {"Detail", "Density6", 0},  {"Detail", "DistObj", 0},   {"Detail", "Scale", 60},    {"Detail", "Scale1", 60},
    {"Detail", "Scale2", 60},   {"Detail", "Scale3", 60},   {"Detail", "Scale4", 60},   {"Detail", "Scale5", 60},
    {"Detail", "Scale6", 60},
};

int registerDetail() {
  if (!vekCfgAddSection(VEKCFG_SESSION, "Detail")) return 0;
  int ok = 1;
  for (const Default& d : kDetail)
    if (!addValue(d, VEKCFG_SESSION)) ok = 0;
  return ok;
}

const Default kSound[] = {
    {nullptr, "SND_Init", 1},       {nullptr, "SNDCD_Init", 1},   {nullptr, "SNDMP_Init", 1},
    {nullptr, "SNDTrack", 0, 256},  {"Sound", "Use_Sound", 1},    {"Sound", "Use_BkSound", 1},
    {"Sound", "SoundVolume", 70},   {"Sound", "SoundQuality", 2}, {"Sound", "SoundBkVolume", 100},
    {"Sound", "SoundCDVolume", 50},
};

const Default kInput[] = {
    {"Input", "Use_Mouse", 0},
    {"Input", "MouseSens", 50},
    {nullptr, "Inp_Sync", 1},
    {nullptr, "DblClick", 300},
};

}  // namespace

// ---- public functions ------------------------------------------------------

// Sections first, then the values; 0 when one cannot be made.
int gmcRegisterDefaults(const gmcDEFAULT* table, size_t count) {
  int ok = 1;
  for (size_t i = 0; i < count; ++i) {
    const gmcDEFAULT& d = table[i];
    if (d.section && !vekCfgAddSection(VEKCFG_APP, d.section)) return 0;
    if (!addValue(d)) ok = 0;
  }
  return ok;
}

int gmdRegisterDefaults() {
  return vekCfgAddSection(VEKCFG_APP, "Debug") && registerAll(kDebug) && gmdWatchShowDebug() && registerAll(kZero)
             ? 1
             : 0;
}
int gmZeroRegisterDefaults() { return vekCfgAddSection(VEKCFG_APP, "Debug") && registerAll(kZero) ? 1 : 0; }
int gmVideoRegisterDefaults() { return registerAll(kVideo) && registerDetail(); }
int gmsSoundRegisterDefaults() { return registerAll(kSound); }
int gmInputRegisterDefaults() { return registerAll(kInput); }

int gmcRegisterModuleDefaults() {
  gmdRegisterDefaults();
  gmVideoRegisterDefaults();
  gmsSoundRegisterDefaults();
  gmInputRegisterDefaults();
  return gmnRegisterDefaults();
}
