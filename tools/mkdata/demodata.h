// The demo data set: the names its consumers ask for (files, nodes, textures,
// markers, script sections) and the one call that writes the whole set into a
// folder. The builder is one module per consumer; each module's names live
// here so that the builder, its contract tests, the level view and the
// end-to-end test share them.
// Depends on nothing; mkdataWriteAll needs the framework and the data I/O
// library started (it starts and ends the model database itself).
// Errors: mkdataWriteAll returns false after a message on stderr naming the
// file. Ownership: none. Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Folders below the data folder -------------------------------------------

#define DEMO_TEXTURE_DIR "Textures"  // .pxa pictures, the texture manager's path
#define DEMO_MODEL_DIR "Models"      // .qv model databases

// ---- Main model database (interface) ---------------------------------------------

#define DEMO_MAIN_DB "main.qv"
#define DEMO_MAIN_ROOT "Drovak demo"
#define DEMO_MAIN_CAMERA "Camera01"
#define DEMO_SNCH_DIALOG "Dialog sounds"
#define DEMO_SNCH_CONTROL "Control sounds"
#define DEMO_SOUND_DIALOG "dlg_click"
#define DEMO_SOUND_CONTROL "ctl_move"
// The interface's car preview cameras "CarPreview1".."CarPreview3": number
// i looks at its car, which stands at the origin, down the slope
// DEMO_PREVIEW_CAMERA_DIR at the point (0, DEMO_PREVIEW_TARGET_Y[i - 1], 0)
// from DEMO_PREVIEW_CAMERA_DISTANCE away: near enough that the turning car
// fills about half the width of a preview of 4:3 (the cameras' own shape)
// or more, far enough that every car stays inside it at every turn. The
// car previews' prototypes "Car1".."Car3", models made prototypes at
// start-up, are the demo cars of types 0..2 (demoCarModel).
#define DEMO_PREVIEW_CAMERA "CarPreview%d"
#define DEMO_PREVIEW_PROTO "Car%d"
constexpr int32_t DEMO_PREVIEW_CAMERAS = 3;
constexpr float DEMO_PREVIEW_CAMERA_DIR[3] = {0.0f, -0.35f, -1.0f};  // along -z, down a little
constexpr float DEMO_PREVIEW_CAMERA_DISTANCE = 0.5f;
// A little below the middle of each car type's height, as the car's near
// half shows larger; type 2 stands lower, its origin level with its wheels'
// middles.
constexpr float DEMO_PREVIEW_TARGET_Y[DEMO_PREVIEW_CAMERAS] = {0.035f, 0.035f, -0.01f};
// Where camera i (1..3) stands, x, y and z.
void demoPreviewCameraPos(int32_t i, float out[3]);

// ---- Level database --------------------------------------------------------------
// Its root holds the level 'MODL' (ExState 0x01) and the prototype 'MODL's
// (ExState 0x02), the car's among them: the beach is track 1's race map (see
// "Demo race maps" below). Meshes of the level are numbered
// 0..DEMO_LEVEL_MESHES-1 in the order below, the arrow posts after them;
// ground, ramp, wall, box and hut collide (they hang below the ground), sea,
// buoy and posts do not.

#define DEMO_LEVEL_DB "beach.qv"
#define DEMO_LEVEL_ROOT "Beach demo"
#define DEMO_LEVEL_MODEL "Beach_1"  // also the map of the main menu's idle demo race
#define DEMO_MESH_GROUND "Ground"
#define DEMO_MESH_RAMP "Ramp"
#define DEMO_MESH_WALL "Wall"
#define DEMO_MESH_BOX "Box"
#define DEMO_MESH_SEA "Sea_ANIMUS5"   // scrolls u smoothly at 0.5
#define DEMO_MESH_BUOY "Buoy_BLINK2"  // blinks white to red
#define DEMO_MESH_HUT "Hut"           // its "Visibility" key: drawn only from inside its box
constexpr int32_t DEMO_LEVEL_MESHES = 7;
constexpr int32_t DEMO_ID_GROUND = 0, DEMO_ID_RAMP = 1, DEMO_ID_WALL = 2, DEMO_ID_BOX = 3, DEMO_ID_HUT = 4,
                  DEMO_ID_SEA = 5, DEMO_ID_BUOY = 6;
// Ground: a square of DEMO_GROUND_HALF x 2 on a side around the origin at
// y = 0, in 4 x 4 quads; the sea lies beyond x = DEMO_GROUND_HALF, the wall
// stands along z = -DEMO_WALL_Z facing +z.
constexpr float DEMO_GROUND_HALF = 20.0f;
constexpr float DEMO_WALL_Z = 10.0f;
constexpr float DEMO_WALL_HEIGHT = 4.0f;

#define DEMO_SUN_MARKER "SUN_AF"
// Low over the far side of the wall, so that the default views see it.
constexpr float DEMO_SUN_X = -150.0f, DEMO_SUN_Y = 40.0f, DEMO_SUN_Z = -250.0f;
#define DEMO_TRIGGER_VOLUME "Trigger_start"  // the 'EVOL' node; kinds bind by name prefix
#define DEMO_VISIBILITY_KEY "Visibility"     // on DEMO_MESH_HUT, value "Self"
#define DEMO_VISIBILITY_TYPE_KEY "VisibilityType"

// Collision grid over the level: cells and box.
constexpr int32_t DEMO_COLL_CELLS_X = 4, DEMO_COLL_CELLS_Y = 1, DEMO_COLL_CELLS_Z = 4;

// Colours the camera must see. The conversion carries no face colour into the
// render data, so each surface's texture is painted flat in its colour (the
// faces carry the same colour for tools that read them). Every value is
// exact in its texture's pixel format: a pixel of an unlit surface is its
// colour, one of the ground its colour times the light map's level there.
constexpr uint32_t DEMO_COLOUR_GROUND = 0xFFE6CA94;  // sand, RGB565
constexpr uint32_t DEMO_COLOUR_WALL = 0xFF926D55;    // rock, RGB332
constexpr uint32_t DEMO_COLOUR_SEA = 0xFF246DAA;     // sea blue, ARGB8332
constexpr uint32_t DEMO_COLOUR_RAMP = 0xFF888888;    // concrete, ARGB4444
constexpr uint32_t DEMO_COLOUR_BOX = 0xFF996633;     // wood, ARGB4444
constexpr uint32_t DEMO_COLOUR_PAINT = 0xFFFFFFFF;   // the buoy, RGB565
constexpr uint32_t DEMO_COLOUR_SAIL = 0xFFEEEEEE;    // the windmill's sails, ARGB4444
// The clear colour of the view and the game's background: config.gm sets
// "REND_BkColor" to it (0xAARRGGBB, as the game's clear takes it) and
// "REND_UseBkColor" to 1.
constexpr uint32_t DEMO_COLOUR_SKY = 0xFF80B0E0;
// The sun's disc (DEMO_TEX_SUN, ARGB8888).
constexpr uint32_t DEMO_COLOUR_SUN = 0xFFFFF2B2;

// The ground's light map: DEMO_LIGHTMAP_BLOCKS x DEMO_LIGHTMAP_BLOCKS flat
// blocks over the whole ground, u along +x, v along -z, darker toward the
// corner (+x, -z), and one dark patch, the block x 0..10, z -10..0 along the
// wall, where the beach's bucket and kettle stand in shade; the grey level
// (0..255) of block (bu, bv).
constexpr int32_t DEMO_LIGHTMAP_BLOCKS = 4;
constexpr int32_t DEMO_LIGHTMAP_DARK_BU = 2, DEMO_LIGHTMAP_DARK_BV = 2, DEMO_LIGHTMAP_DARK = 60;
constexpr int32_t demoLightMapLevel(int32_t bu, int32_t bv) {
  return bu == DEMO_LIGHTMAP_DARK_BU && bv == DEMO_LIGHTMAP_DARK_BV ? DEMO_LIGHTMAP_DARK : 255 - 25 * (bu + bv);
}

// The animated prototype and its placement.
#define DEMO_PROTO_WINDMILL "Windmill"
#define DEMO_WINDMILL_SEQUENCE "Turn"
#define DEMO_WINDMILL_HUB "Hub"
#define DEMO_WINDMILL_SAILS "Sails"
#define DEMO_WINDMILL_PLACEMENT "Windmill01"  // 'INST' in the level
#define DEMO_WINDMILL_CLASS "Dummy"           // the registered class its instances get
// Where it stands, turned about y so that its sails face the level's middle.
constexpr float DEMO_WINDMILL_X = -14.0f, DEMO_WINDMILL_Z = 12.0f, DEMO_WINDMILL_YAW = 90.0f;
constexpr float DEMO_WINDMILL_HUB_Y = 5.0f;  // height of the sails' axis
#define DEMO_WINDMILL_SECTION "Windmill"     // script section of the prototype
#define DEMO_WINDMILL_SPEED_KEY "Speed"

// The Dynamic object: a prototype with two sequences and a 'DYNM' placement
// (text: the prototype's name) whose script has the sections Common, Anim1
// and Anim2, each animation naming its sequence.
#define DEMO_PROTO_GATE "Gate"
#define DEMO_GATE_POST "GatePost"  // the root part
#define DEMO_GATE_LEAF "GateLeaf"  // the part the sequences turn, below the post
#define DEMO_GATE_OPEN "Open"
#define DEMO_GATE_CLOSE "Close"
#define DEMO_GATE_PLACEMENT "Gate01"
constexpr float DEMO_GATE_X = 12.0f, DEMO_GATE_Z = 8.0f;  // where it stands (the hinge)
constexpr int32_t DEMO_GATE_MSG_OPEN = 200;               // Common: Anim1
constexpr int32_t DEMO_GATE_MSG_CLOSE = 201;              // Common: Anim2

// ---- Textures ----------------------------------------------------------------------
// Asked for by name by the engine; each is DEMO_TEXTURE_DIR\<name>.pxa.

#define DEMO_TEX_SHADOW_CHAR "sh_char"
#define DEMO_TEX_SHADOW_WHITE "shex_wht"
#define DEMO_TEX_SHADOW_WHITE_INV "shex_wht_inv"
#define DEMO_TEX_PARTICLE "particle"
#define DEMO_TEX_SUN "sun_disc"  // a disc of DEMO_COLOUR_SUN, opaque in its middle, fading at its rim
#define DEMO_TEX_FLARE1 "lens_flare_1"
#define DEMO_TEX_FLARE2 "lens_flare_2"
#define DEMO_TEX_FLARE3 "lens_flare_3"
#define DEMO_TEX_SHINE "shine"
#define DEMO_TEX_DETAIL "detailer"  // and "detailer2".."detailer6"
constexpr int32_t DEMO_DETAIL_LEVELS = 6;
#define DEMO_TEX_CUBE "cubemap_racer"  // and its faces "cubemap_racer.1".."6"
constexpr int32_t DEMO_CUBE_FACES = 6;
// The level's global textures, 'GLTX' IDs 0..6 in this order.
#define DEMO_TEX_SAND "sand"
#define DEMO_TEX_LIGHTMAP "lm_ground"
#define DEMO_TEX_ROCK "rock"
#define DEMO_TEX_SEA "sea"
#define DEMO_TEX_WOOD "wood"
#define DEMO_TEX_CONCRETE "concrete"
#define DEMO_TEX_PAINT "paint"
constexpr int32_t DEMO_LEVEL_TEXTURES = 7;
// The windmill's, IDs 0 and 1 ("wood" for the hub, then the sails'); the
// gate's, ID 0 ("wood").
#define DEMO_TEX_SAIL "sail"

// ---- The sun's lens flares -------------------------------------------------------
// The flares' tuning is the section DEMO_FLARE_SECTION of the tuning store:
// the slider file DEMO_SLIDER_DIR/<section>.ini of integer sliders whose
// positions are the values the flares read (sizes in hundredths of the
// view's width, distances along the flare line and times in hundredths,
// colours 0..255). The level view sets the same values itself.

#define DEMO_FLARE_SECTION "LENS_FLARE"
struct demoTUNING_KEY {
  const char* key;
  int32_t value;
};
inline constexpr demoTUNING_KEY DEMO_LENS_FLARE[] = {
    {"SizeSun", 12},  {"ColorRSun", 255}, {"ColorGSun", 255}, {"ColorBSun", 255}, {"TimeShootRay", 10},
    {"CamOffset", 0}, {"Dist1", 30},      {"Dist2", 60},      {"Dist3", 40},      {"Dist4", 80},
    {"Size1", 6},     {"Size2", 4},       {"Size3", 8},       {"Size4", 5},       {"Size5", 20},
    {"ColorR1", 255}, {"ColorG1", 200},   {"ColorB1", 120},   {"ColorR3", 120},   {"ColorG3", 200},
    {"ColorB3", 255}, {"FadeTime", 20},
};

// ---- Checkpoint arrows ----------------------------------------------------------
// What the checkpoint arrows ask for (race/world/world.h names it): the six
// arrow frames, asked for by name when the application starts, as pictures
// with texture nodes in the main database (as the engine's textures above);
// the channel nodes ACP_CHANNEL_CHECKPOINT (ACP_CHECKPOINT_STATES sounds) and
// ACP_CHANNEL_PRESTART (one sound) in the main database, their sounds the
// demo's DEMO_SOUND_DIALOG and DEMO_SOUND_CONTROL in turn; and the slider
// file of the tuning section ACP_SECTION in the settings folder, in
// hundredths: an arrow of half a metre above the marker, fading in from 1 m
// to 4 m away, its frames changing every 0.12 s.

// The name of frame 1..3 of a texture pattern ("%d" for the frame).
std::string demoArrowTexture(const char* pattern, int32_t frame);
// The arrows' colours (ARGB4444): above every checkpoint but the start line,
// and above the start line.
constexpr uint32_t DEMO_COLOUR_ARROW = 0xFFFF9911, DEMO_COLOUR_ARROW_START = 0xFF33EE33;
constexpr int32_t DEMO_ACP_SIZE = 25, DEMO_ACP_SHIFT = 60, DEMO_ACP_MIN_DIST = 100, DEMO_ACP_MAX_DIST = 400,
                  DEMO_ACP_BLINK_DELTA = 12;

// ---- Stones ---------------------------------------------------------------------------
// The beach's loose props ('STON', mkdata_stones.cpp): a prototype of class
// "Stone" per kind with the knock channel, one placement of each along the
// track with its script keys, their textures, and the character light's
// curve (light-map value 0..255 to brightness: 64 + 0.75 x value).

#define DEMO_STONE_CLASS "Stone"
#define DEMO_STONE_CHANNEL "stone_knock"             // 'SNCH' below each stone prototype, one sound
#define DEMO_TEX_STONE "stone"                       // the stones' own texture, DEMO_COLOUR_STONE
#define DEMO_TEX_BUCKET "VEDRO"                      // the bucket's base texture, DEMO_COLOUR_BUCKET
#define DEMO_TEX_BUCKET_RECOLOR "VEDRO_R"            // what "_RECOLOR" buckets wear, DEMO_COLOUR_BUCKET_RECOLOR
constexpr uint32_t DEMO_COLOUR_STONE = 0xFF3050D0;   // blue, RGB565
constexpr uint32_t DEMO_COLOUR_BUCKET = 0xFF20A040;  // green, RGB565
constexpr uint32_t DEMO_COLOUR_BUCKET_RECOLOR = 0xFFD02020;  // red, RGB565
struct demoSTONE {
  const char* proto;  // the prototype model
  const char* name;   // the placement ('INST')
  int32_t kind;       // Geom/type
  float x, z;         // where it stands (settled onto the ground at set-up)
  int32_t wind;       // ExtForces/fWindBlow
};
constexpr int32_t DEMO_STONES = 5;
inline constexpr demoSTONE kDemoStones[DEMO_STONES] = {{"StoneBall", "Stone01", 1, -2.0f, 8.0f, 0},
                                                       {"StoneRock", "Rock01", 3, -5.0f, 3.0f, 0},
                                                       {"Bucket", "Bucket01_RECOLOR", 5, 0.5f, -8.0f, 0},
                                                       {"Kettle", "Kettle01", 7, 5.0f, -8.0f, 0},
                                                       {"Balloon", "Balloon01", 8, 11.0f, 9.0f, 1}};
#define DEMO_CURVE_LIGHT "light_feat.spl"  // in DROVAK_SPLINE_DIR
constexpr int32_t DEMO_STONE_FILES = 4;    // the three textures and the curve

// ---- Font page ----------------------------------------------------------------------
// DEMO_TEXTURE_DIR\albet16.pxa: cells of 16 x 16 pixels, 16 a row, holding
// the characters 32..126 from the top left (DEMO_FONT_CHARS is the list for
// fontLoadPage: a blank skips the cell of character 32).

#define DEMO_FONT_PAGE "albet16"
constexpr int32_t DEMO_FONT_CELL = 16;
constexpr int32_t DEMO_FONT_COLUMNS = 16;
constexpr int32_t DEMO_FONT_ROWS = 8;       // a page of 256 x 128
constexpr int32_t DEMO_FONT_PIXELS = 13;    // FreeType em size
constexpr int32_t DEMO_FONT_BASELINE = 12;  // row within a cell
constexpr int32_t DEMO_FONT_TOP_ROW = 0;
constexpr int32_t DEMO_FONT_BOTTOM_ROW = 15;
// The page keeps no advances: the font measures each glyph's ink, so text is
// set proportionally with DEMO_FONT_SPACING pixels between glyphs and blanks
// DEMO_FONT_BLANK wide (DejaVu Sans's advance at this size). A fixed advance
// would be the whole cell, far wider than the letters.
constexpr int32_t DEMO_FONT_SPACING = 1;
constexpr int32_t DEMO_FONT_BLANK = 4;
constexpr int32_t DEMO_FONT_LINE_GAP = 2;
#define DEMO_FONT_FIRST_CHAR 32
#define DEMO_FONT_LAST_CHAR 126
#define DEMO_FONT_TTF "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#define DEMO_FONT_BOLD_TTF "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"  // the cockpit digits'
// The character list: codes 32..126.
const char* demoFontChars();

// ---- Message scripts ----------------------------------------------------------------
// The "Script" folder's message scripts the race address needs: the
// championship's prices of every track and the AI layouts of every track
// with the AI players they name.

#define DEMO_SCRIPT_DIR "Scripts"          // holds GM_SCRIPT_CHAMPIONSHIP and GM_SCRIPT_AI_LAYOUTS (game/gm.h)
constexpr int32_t DEMO_CHAMP_TRACKS = 10;  // sections "Track1".."Track10"
// Prices of section "Track<i>", i = 1..10.
constexpr int32_t demoAccessCash(int32_t i) { return 1000 * (i - 1); }
constexpr int32_t demoRaceTariff(int32_t i) { return 100 * i; }
constexpr int32_t demoPrize(int32_t i, int32_t place) { return (4 - place) * 500 * i; }  // place 1..3
// The text of GM_SCRIPT_CHAMPIONSHIP as the builder writes it.
std::string mkdataChampionshipText();
// The cars' and upgrades' prices (ui/texts/ui_texts.h names the sections and
// keys): car type t (0..2) in "Car<t+1>", upgrade kind 0..2 of type t at
// level 1..3 in the kind's section.
constexpr int32_t demoCarPrice(int32_t type) { return 1999 + 2000 * type; }
constexpr int32_t demoUpgradePrice(int32_t kind, int32_t type, int32_t level) {
  return 100 * level + 50 * kind + 500 * type;
}
// Sections of "AIlayouts.ini": "AIRace<track>" for every track (tracks
// 1..DEMO_CHAMP_TRACKS) with DEMO_AI_RACERS opponents and demo racers,
// "AIPlayer<n>" for n = 1..DEMO_AI_PLAYERS (names: the race texts); every name
// of a path is the pattern with the track and racer, a face the pattern
// with the demo faces in turn.
#define DEMO_AI_LAYOUT_PATTERN "AIRace%d"
#define DEMO_AI_PLAYER_PATTERN "AIPlayer%d"
#define DEMO_AI_PATH_PATTERN "Track%d_AI%d"
#define DEMO_AI_PLAYER_PATH_PATTERN "Track%d_Player"
#define DEMO_AI_GHOST_PATH_PATTERN "Track%d"
#define DEMO_AI_FACE_PATTERN "face%d"
constexpr int32_t DEMO_AI_RACERS = 5;
constexpr float DEMO_AI_COEFF = 1.0f;
constexpr int32_t DEMO_AI_RACES = 7;  // every single race level, championship and practice
// Data path types of the recorded paths and the ghosts, folders of their own
// (empty: the demo has no recordings). The race's names, spelt here for the
// game's tests, which may not include the race.
#define DEMO_PATH_CAR_PROFILES "CarProfilesPath"
#define DEMO_PATH_GHOSTS "GhostPath"
#define DEMO_CAR_PROFILES_DIR "Paths"
#define DEMO_GHOSTS_DIR "Ghosts"  // in the configuration folder: ghosts are the player's

// ---- Recorded paths ---------------------------------------------------------------------
// DEMO_CAR_PROFILES_DIR holds, for the first track of each race map, the
// paths of its layout's AI1 (with its second variant "_2.dat"), AI2, the
// player ("PlayerPath"), demo racers 1 and 2 (DEMO_AI_DEMO_PATH_PATTERN;
// demo racers 3..5 drive the AI paths' names) and AI3 .. AI5: one lap each from the car's
// marker round the map's loop, smooth, DEMO_PATH_HEIGHT above the ground,
// at about DEMO_PATH_SPEED, cycle index 0 (later laps start where the first
// did). demoPathFiles lists the files of a map in that order, mkdataWritePaths
// writes them (after the configuration).
#define DEMO_AI_DEMO_PATH_PATTERN "Track%d_Demo%d"
constexpr int32_t DEMO_PATH_DEMO_CARS = 2;
constexpr size_t DEMO_PATH_FILES = 9;     // a map's
constexpr float DEMO_PATH_SPEED = 4.0f;   // m/s
constexpr float DEMO_PATH_HEIGHT = 0.1f;  // the car's centre of mass over the ground
constexpr int32_t DEMO_PATH_WHEELS = 4;
constexpr float DEMO_PATH_SPRING = 0.075f;  // the springs' length at rest
std::vector<std::string> demoPathFiles(int32_t map);
bool mkdataWritePaths(const char* folder);

// ---- Race texts -------------------------------------------------------------------
// The game's string table holds, besides the track texts of game/gamedata.h
// (the first track the beach, the others the flat test level), the car types',
// AI players' and split-screen players' names at the race set-up's ids, the
// race's event texts and the lap ordinals for laps 1..DEMO_RACE_MAX_LAPS where
// the interface's own texts do not hold their ids (all at the ids of
// game/gamedata.h), and every car type's and upgrade's texts at the
// interface's ids (ui/texts/ui_texts.h).

constexpr int32_t DEMO_CAR_TYPES = 3;
constexpr int32_t DEMO_AI_PLAYERS = 7;
constexpr int32_t DEMO_RACE_MAX_LAPS = 20;

// ---- Per-face collision ----------------------------------------------------------
// DEMO_MODEL_DIR/DEMO_LEVEL_CDTF beside the level: per cell-object entry of
// the level's collision grid the faces of the entry's mesh that lie in the
// cell (the set the level's 'COLL' node gives; all faces where it has none).

#define DEMO_LEVEL_CDTF "beach.cdtf"

struct modOBJECT;
// A per-face collision file ("game/gm.h" gives the format): one bitmap per
// entry, each as long as its object's faces need. Written to a temporary
// name and renamed; false when it cannot be written.
bool mkdataWriteCdtf(const char* path, const std::vector<std::vector<uint8_t>>& bitmaps);
// The bitmaps of a level 'MODL' node from its 'COLL' node with ID 0, in the
// grid's entry order; empty when it has no collision grid.
std::vector<std::vector<uint8_t>> mkdataLevelCdtf(modOBJECT* level);

// ---- Player faces and profiles -------------------------------------------------------
// DEMO_FACES_DIR holds "face1.tga" .. "face<DEMO_FACE_COUNT>.tga", TGA
// pictures of the face size (game/gm.h), each of its own colour; new
// profiles go to DEMO_PLAYER_DIR of the configuration folder (the data
// folder may not be writable). DEMO_CONFIG_PROFILE_LINES are config.gm's
// lines of both path types, for every config.gm that starts the game.

#define DEMO_FACES_DIR "Faces"
// The name of the profile the game's first start makes (the language
// table's DROVAK_TEXT_DEFAULT_PLAYER), and the user settings a configuration
// folder without any starts with (`make run` and the game rig copy it in as
// DROVAK_SETTINGS_FILE): Player/Name naming that profile, as after a first
// start, so the menus open on it rather than on the profiles screen.
#define DEMO_DEFAULT_PLAYER "Player"
#define DEMO_USER_SETTINGS_FILE "DemoUser.vek"
#define DEMO_PLAYER_DIR "Players"
constexpr int32_t DEMO_FACE_COUNT = 3;
constexpr int32_t DEMO_DEFAULT_CASH = 1500;  // championship.ini Common/DefaultCash; Car1 alone is enabled
#define DEMO_CONFIG_PROFILE_LINES "FacesPath = \"" DEMO_FACES_DIR "\"\nPlayerPath = \"./" DEMO_PLAYER_DIR "\"\n"
// The colour 0xAARRGGBB of face n, 1..DEMO_FACE_COUNT.
constexpr uint32_t demoFaceColour(int32_t n) {
  return 0xFF000000u | (0x40u * static_cast<uint32_t>(n)) << 16 | 0x8060u;
}

// ---- Loading screen and start-up pictures ---------------------------------------------
// The texture folder holds the pictures game/gamedata.h names
// DROVAK_PICTURE_*: the desktop under the loading screen and the start-up's
// last frames, flat in DEMO_DESKTOP_COLOUR; the start-up's three logos (the
// game's, the left and the right one), each a disc of its colour on black
// (they are drawn added over the desktop) filling its picture's middle.
constexpr uint32_t DEMO_DESKTOP_COLOUR = 0x402818;
constexpr uint32_t DEMO_LOGO_COLOURS[3] = {0x406080, 0x603000, 0x006030};
// The files of the desktop and the logos.
constexpr size_t DEMO_DESKTOP_FILES = 1 + std::size(DEMO_LOGO_COLOURS);

// ---- Interface files ------------------------------------------------------------------
// The interface manager reads "<DataLocation>/Interface.qv" and
// "<DataLocation>/RaceTextures.qv" from the model folder; the setting's
// default names this folder. Each texture has its picture in the texture
// folder; a protected one's picture is handed to its slot at each menu load.

#define DEMO_INTERFACE_DIR "Data"
#define DEMO_INTERFACE_FILE "Interface.qv"
#define DEMO_RACE_TEXTURE_FILE "RaceTextures.qv"
#define DEMO_IF_TEX_BACKGROUND "Podl_LeftTop"  // plain
#define DEMO_IF_TEX_HEADER "HeaderSkin"        // plain
#define DEMO_IF_TEX_FLARE "Flar_1"             // AlwaysLoad
#define DEMO_IF_TEX_SKIN "skin_ik_vse"         // Protected
// The main menu's logo and the tracks' pictures (game/gamedata.h names
// them), plain pictures of their own colours: the logo's, and per track t
// and picture n (the large one after the small ones) demoTrackShotColour.
constexpr uint32_t DEMO_IF_LOGO_COLOUR = 0x60A0E0;
constexpr uint32_t demoTrackShotColour(int32_t track, int32_t n) {
  return 0x100000u * static_cast<uint32_t>(track + 2) + 0x001800u * static_cast<uint32_t>(n + 1) + 0x40u;
}
// The race texture file holds the race HUD's textures (DEMO_HUD_TEXTURES below).
// The sets DEMO_SNCH_DIALOG and DEMO_SNCH_CONTROL, their entries each one of
// the demo's two sounds in turn.
constexpr int32_t DEMO_IF_DIALOG_SOUNDS = 2;   // screen change, page change
constexpr int32_t DEMO_IF_CONTROL_SOUNDS = 8;  // focus .. notice
// The upgrades' pictures (three kinds, levels 0..3 of car types 1..3, the
// interface's "upgr_*%i_%i") and the skins of car types 2 and 3 (both
// textures, skins 1..4); car type 1's skins are the demo car's own.
constexpr int32_t DEMO_IF_UPGRADE_TEXTURES = 3 * 4 * 3;
constexpr int32_t DEMO_IF_SKIN_TEXTURES = 2 * 2 * 4;

// ---- Race HUD ---------------------------------------------------------------------
// The race texture file's textures: the cockpit's, the gauges' and the
// mini-map's marks, each a picture (ARGB8888, DEMO_HUD_TEXTURE_SIDE) of one
// plain colour of its own in every texel, apart from every other colour of
// the set, so that a probe of a frame tells which texture a pixel shows. The
// alpha draws the picture's shape (opaque) on clear ground, so that the race
// shows around the dials and between the pictures: the dial faces are discs
// of DEMO_HUD_DIAL_RADIUS about the middle of their square (a sixth of the
// screen's height across), the sectors rings at their rim, the needles
// inside the disc; the place pictures are digits, the lap picture a flag in
// its upper half (the lap number goes below it), the messages outlined
// banners with a sign. (u, v) is a point of each picture inside its shape,
// at least DEMO_HUD_PROBE_CLEAR of the side from any clear texel.
struct demoHUD_TEXTURE {
  const char* name;
  uint32_t colour;  // 0xRRGGBB
  float u, v;       // a probe point in the shape
};
constexpr uint32_t DEMO_HUD_TEXTURE_SIDE = 128;
constexpr float DEMO_HUD_DIAL_RADIUS = 0.21f;  // of the dial's side
constexpr float DEMO_HUD_PROBE_CLEAR = 0.02f;
inline constexpr demoHUD_TEXTURE DEMO_HUD_TEXTURES[] = {
    {"place1", 0xFF0000, 0.67f, 0.72f},        {"place2", 0x00FF00, 0.50f, 0.50f},
    {"place3", 0x0000FF, 0.50f, 0.50f},        {"place4", 0xFFFF00, 0.50f, 0.50f},
    {"place5", 0xFF00FF, 0.50f, 0.50f},        {"place6", 0x00FFFF, 0.50f, 0.50f},
    {"lap", 0xFF8000, 0.27f, 0.12f},           {"msg_low_signal", 0x800000, 0.50f, 0.07f},
    {"msg_pause", 0x008000, 0.30f, 0.07f},     {"msg_wrong_way", 0x000080, 0.50f, 0.07f},
    {"msg_hits", 0x808000, 0.50f, 0.045f},     {"msg_321_s_f", 0x800080, 0.125f, 0.076f},
    {"msg_bestlap", 0x008080, 0.50f, 0.07f},   {"split_uzel", 0xFF0080, 0.50f, 0.50f},
    {"split_arrows", 0x80FF00, 0.50f, 0.125f}, {"cockpit_sp1", 0x0080FF, 0.50f, 0.50f},
    {"cockpit_sp2", 0xFF8080, 0.68f, 0.50f},   {"cockpit_sp4", 0x80FF80, 0.32f, 0.25f},
    {"overtaking", 0x8080FF, 0.89f, 0.50f},    {"split_sp1", 0xC04000, 0.50f, 0.50f},
    {"split_sp2", 0x40C000, 0.68f, 0.50f},     {"split_sp3", 0x0040C0, 0.63f, 0.50f},
    {"split_sp4", 0xC00040, 0.32f, 0.25f},     {"map_arrow", 0x00C040, 0.25f, 0.60f},
    {"map_cp", 0x4000C0, 0.75f, 0.18f},
};
// The HUD texture of the name; one named "" (colour 0) when the set has none.
inline const demoHUD_TEXTURE& demoHudTexture(const std::string& name) {
  static constexpr demoHUD_TEXTURE kNone{"", 0, 0.0f, 0.0f};
  for (const demoHUD_TEXTURE& t : DEMO_HUD_TEXTURES)
    if (name == t.name) return t;
  return kNone;
}
#define DEMO_RACE_TEX_PLACE "place1"
#define DEMO_RACE_TEX_LAP "lap"
#define DEMO_RACE_TEX_PAUSE "msg_pause"

// Every race map's database root carries the cockpit's direction arrow, the
// prototype DEMO_PROTO_ARROW: a flat arrow lying in the ground plane, centred
// on its origin and pointing along +z, its head the root part
// DEMO_ARROW_HEAD, its shaft the part DEMO_ARROW_SHAFT below it, both white
// ("paint") and blended (transparency mode 1, which marks the render
// object's colour as set) for the cockpit to colour; and the in-race menu's
// sound set DEMO_SNCH_IN_RACE of DEMO_IN_RACE_SOUNDS entries (the demo's two
// sounds in turn).
#define DEMO_PROTO_ARROW "Arrow"
#define DEMO_ARROW_HEAD "extru9"
#define DEMO_ARROW_SHAFT "extru9_3"
constexpr float DEMO_ARROW_LENGTH = 1.0f;  // tip to tail, along z
constexpr float DEMO_ARROW_WIDTH = 0.7f;   // across the head
#define DEMO_SNCH_IN_RACE "MenuIngameSound"
constexpr int32_t DEMO_IN_RACE_SOUNDS = 5;

// The mini-maps' pictures: RACE_TRACK_MAP_TEXTURE (race/race_trackmaps.h)
// of every track, DEMO_TRACKMAP_SIDE pixels on a side (RGB888), each the
// level its track loads seen from above through that track's calibration
// pairs, so that the map under the followed car's mark is where the car is:
// the ground, the water, the road along the checkpoint loop
// (2 x DEMO_RACE_WIDTH wide) and the solids in these colours, all else
// DEMO_COLOUR_MAP_OUTSIDE. The checkpoints' marks are the track table's own
// and do not follow the demo's loop.
constexpr uint32_t DEMO_TRACKMAP_SIDE = 256;
constexpr uint32_t DEMO_COLOUR_MAP_OUTSIDE = 0x183018, DEMO_COLOUR_MAP_GROUND = 0xB09060,
                   DEMO_COLOUR_MAP_ROAD = 0x606060, DEMO_COLOUR_MAP_SOLID = 0x583818,
                   DEMO_COLOUR_MAP_WATER = 0x2858A0;
// The smallest width (metres) a solid is painted with, so a thin wall shows.
constexpr float DEMO_TRACKMAP_MIN_SOLID = 1.0f;

// The texts the race HUD and the in-race menu show, at the interface's ids.
struct demoTEXT {
  int32_t id;
  const char* english;
};
inline constexpr demoTEXT DEMO_HUD_TEXTS[] = {
    // The cockpit: the last lap's caption, the dials' labels, the demo race's notice.
    {41900, "Lap"},
    {41901, "km/h"},
    {41902, "Boost"},
    {41903, "Demo race: press Enter to race, Esc for the menu"},
    // The race HUD: the screenshot's chat lines, the network notices and their button.
    {20217, "Screenshot saved."},
    {20218, "The screenshot could not be saved."},
    {42110, "Waiting for the other players..."},
    {44801, "The connection to the session was lost."},
    {44802, "The network session has ended."},
    {44803, "The host has left: the session is over."},
    {10062, "Abort"},
    // The in-race menu: headings, settings, their choices and the buttons.
    {10030, "Video"},
    {10821, "Gamma"},
    {10154, "Texture quality"},
    {25, "High"},
    {26, "Medium"},
    {27, "Low"},
    {10031, "Cockpit"},
    {10816, "Standings"},
    {10840, "Mini-map"},
    {10817, "Direction arrow"},
    {10041, "Sound"},
    {10950, "Sound volume"},
    {10951, "Music volume"},
    {10829, "Joystick"},
    {10318, "Sensitivity"},
    {10319, "Dead zone"},
    {10070, "Resume"},
    {42000, "Reset car"},
    {42001, "Restart run"},
    {10067, "Race again"},
    {20201, "%s has left the race."},
};

// ---- Interface layout --------------------------------------------------------------
// One slider file DEMO_SLIDER_DIR/<section>.ini per layout section of the
// interface's tables (ui/desc/ui_desc.h): every laid-out stem's rectangle in
// pixels of the reference screen, inside it, one row per stem; the caption
// split of edits and enumerations; every further key of the section. The
// rows of sections that move their second player's rows down (shift2,
// plr2YShift) use the upper half, so the moved rows stay on the screen too.

// ---- The builder --------------------------------------------------------------------

// Writes the whole demo set into `folder` (made when missing): the car and
// the flat test level too.
bool mkdataWriteAll(const char* folder);
// Writes only the languages' pairs of string tables below `folder` (made
// when missing): DROVAK_LANGUAGE_DIR/{System,Game}/English.tbl and the
// second pair's Russian.tbl.
bool mkdataWriteLanguage(const char* folder);

// ---- The second language pair ------------------------------------------------------

// DROVAK_LANGUAGE_DIR/{System,Game}/Russian.tbl: its System table holds the
// shared library's dialog and report texts in Russian (code page 1251; here
// in UTF-8), the rest as in English; its Game table is the English one. Two
// pairs make the language dialog come at the first start.
#define DEMO_LANGUAGE_SECOND "Russian"
struct demoTRANSLATION {
  int32_t id;
  const char* utf8;
};
inline constexpr demoTRANSLATION DEMO_RUSSIAN_TEXTS[] = {
    {1015, "Выберите язык:"},
    {1005, "Показывать это окно, только если нажата клавиша Shift"},
    {1009, "ОК"},
    {1011, "Выход"},
    {1012, "Выберите драйвер 3D-ускорителя:"},
    {1014, "Разрешение экрана:"},
    {1010, "Запускать в окне"},
    {1020, "Выберите монитор драйвера:"},
    {1029, "Ошибка при запуске приложения"},
    {1032, "Непредвиденная ошибка в модуле:"},
    {1034, "Код ошибки:"},
    {1035, "Доп. ошибка:"},
    {1036, "Нажмите «Ещё...», чтобы увидеть список сообщений"},
    {1013, "Ещё..."},
    {30000, "Описание этой ошибки неизвестно"},
    {30001, "Нет"},
};

// ---- Cockpit and interface fonts --------------------------------------------------

#include <string>

// The text fonts' pages in the language's own folder
// (DROVAK_LANGUAGE_DIR/DROVAK_LANGUAGE_DEFAULT, game/gamedata.h names the
// files): "<stem>_<n>.pxa" with its character list "<stem>_<n>.dat", n = 0 ..
// DEMO_TEXT_FONT_PAGES - 1; the characters 32..126 are split over the pages,
// the money's euro sign (GM_EURO_SIGN) closing the last,
// each page holding DEMO_TEXT_FONT_COLUMNS x DEMO_TEXT_FONT_ROWS cells of
// DEMO_TEXT_FONT_CELL_W x DEMO_TEXT_FONT_CELL_H pixels (the cell the game's
// text fonts use). The digits texture DEMO_TEXTURE_DIR/cock_num.pxa holds
// cells of DEMO_DIGITS_CELL_W x DEMO_DIGITS_CELL_H; the cursor texture
// DEMO_TEXTURE_DIR/cursor.pxa is an arrow of DEMO_CURSOR_SIZE pixels, its tip
// at the top left. The main database has a 'GLTX' node for each of
// "cock_num", "cursor" and DEMO_FONT_PAGE holding a copy of its picture, so
// that they are in the texture manager after the start-up's database
// textures whatever the texture paths; the two font pages load with the
// first textures (mask 64) and keep their pictures, which the fonts read. So
// does every texture the engine's effect classes ask for by name when the
// application starts (shadows, particle, sun, flares, shine, detail levels).

constexpr int32_t DEMO_TEXT_FONT_PAGES = 2;
constexpr int32_t DEMO_TEXT_FONT_CELL_W = 25, DEMO_TEXT_FONT_CELL_H = 28;
constexpr int32_t DEMO_TEXT_FONT_COLUMNS = 10, DEMO_TEXT_FONT_ROWS = 5;
constexpr int32_t DEMO_DIGITS_CELL_W = 32, DEMO_DIGITS_CELL_H = 64;
constexpr int32_t DEMO_DIGITS_COLUMNS = 8, DEMO_DIGITS_ROWS = 2;
constexpr int32_t DEMO_CURSOR_SIZE = 32;
// Page n of a text font's stem ("<stem>_<n>"), and its character list.
std::string demoTextFontPage(const char* stem, int32_t n);
std::string demoTextFontChars(int32_t n);

// ---- Cars ------------------------------------------------------------------------
// DEMO_MODEL_DIR/DEMO_CAR_DB holds a car of each type t (0..2):
// demoCarModel(t, 0) ("Car1".."Car3", class DEMO_CAR_CLASS; types 1 and 2
// say their type in the script key "Geometry"/"typeCar") and its detail
// prototypes demoCarModel(t, 1..3), each a body DEMO_CAR_BODY with the
// type's running gear and the twelve upgrade parts below it. Type 0 stands
// on four wheels with steered supports and two axles; type 1 hangs its
// wheels on arms; type 2 carries six wheels on three swinging axles, its
// origin level with the wheels' middles (its roll tables ask it). The race
// maps copy type 0's models, their own racers' cars; the game's database
// DEMO_MAIN_DB holds the cars of types 1 and 2 with their detail prototypes
// (its car previews are the cars), which a race makes their cars from.
// DEMO_TEXTURE_DIR holds "tire3_1".."tire3_4" (types 0 and 2), "tire2_1".."4"
// (type 1) and type 0's skins "car_askin11".."car_askin14" (the interface's
// module writes the skins of types 1 and 2); DEMO_SLIDER_DIR every tuning
// section of the three car types; DEMO_SCRIPT_DIR the upgrade and AI
// scripts; the curve folder the engine, steering and AI curves. The names
// the cars read are the cars' own (cars/car.h); the contract test checks
// them against these files.

#define DEMO_CAR_DB "car.qv"
#define DEMO_CAR_ROOT "Car demo"
#define DEMO_CAR_MODEL "Car1"            // the prototype the race set-up makes car type 0 from
#define DEMO_CAR_TYPE_MODEL "Car%d"      // type + 1
#define DEMO_CAR_LOD_MODEL "Car%dLOD%d"  // type + 1, detail level 1..3
#define DEMO_CAR_CLASS "Car"
#define DEMO_CAR_BODY "ENVIR_CAR_BODY_body"
#define DEMO_CAR_SKIN_TEXTURE "car_askin%d%d"  // type + 1, skin + 1
constexpr int32_t DEMO_CAR_SKINS = 4;
// The skins' colours (0xRRGGBB, RGB565 pictures), "car_askin11" (skin 0) first.
constexpr uint32_t DEMO_CAR_SKIN_COLOURS[DEMO_CAR_SKINS] = {0xD02020, 0x2040D0, 0x20A040, 0xE0C020};
// The model of car type t (0..2): the car itself for lod 0, else its detail
// prototype 1..3.
std::string demoCarModel(int32_t type, int32_t lod);

// Writes the car's files into `folder`; needs the framework and the data I/O
// library started.
bool mkdataWriteCar(const char* folder);

// The car's wheel traces, wake and dirt (written with the car's files): the
// demo car's model names flat ARGB textures "t_halfdry_tire2_1".."4" (a grey
// that halves the ground it multiplies into at full alpha), "whr_horse" and
// "whr_horse_alpha", the clean layer "car_dirted_hw0" and "dirt_car1_1".."4"
// (one brown, more opaque with each level); DEMO_SLIDER_DIR the section
// "car_trace" (integer keys, none negative).
constexpr uint32_t DEMO_TRACE_TEXTURE_ARGB = 0xFF404040u;
#define DEMO_WAKE_TEXTURE "whr_horse"
// The wake's picture (a pale foam) and its alpha picture (half alpha).
constexpr uint32_t DEMO_WAKE_ARGB = 0xFFE0F0FFu, DEMO_WAKE_ALPHA_ARGB = 0x80FFFFFFu;
constexpr int32_t DEMO_DIRT_LEVELS = 5;  // the clean layer and four dirty ones
constexpr uint32_t DEMO_DIRT_ARGB[DEMO_DIRT_LEVELS] = {0x00806040u, 0x40806040u, 0x80806040u, 0xC0806040u,
                                                       0xFF806040u};
struct demoTRACE_KEY {
  const char* key;
  int32_t value;
};
// 6 s of life, segments up to 0.5 long, 2 texture repeats a unit, 0.02 of bend.
inline constexpr demoTRACE_KEY DEMO_TRACE_KEYS[] = {
    {"timeLife", 6}, {"maxLen", 50}, {"scaleCoeff", 200}, {"maxHeight", 20}};
// Their files: four track pictures, the wake's two, the dirt layers' and the section.
constexpr int32_t DEMO_CAR_EFFECT_FILES = 4 + 2 + DEMO_DIRT_LEVELS + 1;

// ---- Flat test level of the cars ---------------------------------------------------
// DEMO_MODEL_DIR/DEMO_TEST_DB: a flat level to drive the demo car on, at the
// car's scale (a toy of about 0.34 m): the ground (DEMO_TEST_TILES x
// DEMO_TEST_TILES tiles of DEMO_TEST_TILE m around the origin at y = 0) with
// two tiles taken by a sand patch and a water pool, a ramp, a wall, the car
// markers and the car's prototypes copied from DEMO_CAR_DB. Every mesh but
// the water surface collides, cell by cell as the beach does, and
// DEMO_TEST_CDTF holds its per-face collision. A surface other than the
// plain ground is a material ('MSHD' node of the level, ID = the faces' tag,
// code OBJ_SURFACE_SHADER) whose first argument is the material flags
// word that the surface kinds are read from (flag 0x4: kind 3).

#define DEMO_TEST_DB "testflat.qv"
#define DEMO_TEST_CDTF "testflat.cdtf"
#define DEMO_TEST_ROOT "Flat test"
#define DEMO_TEST_MODEL "Flat"
#define DEMO_TEST_GROUND "Ground"
#define DEMO_TEST_RAMP "Ramp"
#define DEMO_TEST_WALL "Wall"
#define DEMO_TEST_SAND "Sand"
#define DEMO_TEST_POOL "Pool"         // the basin
#define DEMO_TEST_WATER "Water_pool"  // its surface; does not collide
constexpr int32_t DEMO_TEST_ID_GROUND = 0, DEMO_TEST_ID_RAMP = 1, DEMO_TEST_ID_WALL = 2, DEMO_TEST_ID_SAND = 3,
                  DEMO_TEST_ID_POOL = 4, DEMO_TEST_ID_WATER = 5;
constexpr int32_t DEMO_TEST_SAND_MATERIAL = 1;  // 'MSHD' ID of the sand
constexpr uint32_t DEMO_TEST_SAND_FLAGS = 0x4;  // surface kind 3
constexpr int32_t DEMO_TEST_SAND_KIND = 3;
constexpr int32_t DEMO_TEST_TILES = 6;
constexpr float DEMO_TEST_TILE = 4.0f;
constexpr float DEMO_TEST_HALF = DEMO_TEST_TILES * DEMO_TEST_TILE / 2;
// Tiles by their lower corner (x, z): the sand and the pool.
constexpr float DEMO_TEST_SAND_X = 4.0f, DEMO_TEST_SAND_Z = -4.0f;
constexpr float DEMO_TEST_POOL_X = -8.0f, DEMO_TEST_POOL_Z = -4.0f;
constexpr float DEMO_TEST_POOL_DEPTH = 0.1f;  // floor below the ground, an inset of 1 m sloping down
constexpr float DEMO_TEST_WATER_Y = -0.03f;
// The ramp: x -1..1, from (z DEMO_TEST_RAMP_Z0, y 0) up to (z DEMO_TEST_RAMP_Z1, y DEMO_TEST_RAMP_TOP).
constexpr float DEMO_TEST_RAMP_Z0 = 2.0f, DEMO_TEST_RAMP_Z1 = 4.0f, DEMO_TEST_RAMP_TOP = 0.4f;
// The wall: a box x -6..6, z DEMO_TEST_WALL_Z..+0.3, DEMO_TEST_WALL_HEIGHT high.
constexpr float DEMO_TEST_WALL_Z = 8.0f, DEMO_TEST_WALL_HEIGHT = 0.5f;
// The car markers stand at z DEMO_TEST_START_Z facing +z, the player's at x 0.
constexpr float DEMO_TEST_START_Z = -6.0f;

// ---- Demo race maps -------------------------------------------------------------------
// Three race maps: track 1 loads the beach, track 3 the sea shore (the beach
// with the sea of demodata_water.h, a lap along its shore), the other
// tracks the flat test level. Below each level model: the car markers DEMO_RACE_PLAYER,
// DEMO_RACE_AI1 and DEMO_RACE_AI2 ('INST' of the prototype DEMO_CAR_MODEL,
// the AI cars' 1 m to each side of the player's), with type 0's prototypes
// copied from DEMO_CAR_DB into the level's database so that the level alone
// makes its racers' cars; the folder DEMO_RACE_FOLDER with the checkpoint markers
// "cp_1".."cp_<DEMO_RACE_CHECKPOINTS>" (the start line first, just ahead of
// the car markers) and below each checkpoint marker its gate markers
// "cp_<n>_<m>" where the road bends, together a loop clear of the level's
// obstacles; the folder's keys size the gates for the toy car. Beside each
// checkpoint a thin post named with the token "_ACP<n>_" for the checkpoint
// arrows (not colliding). The scene scripts are script nodes of the level
// model marked DROVAK_SCENE_SCRIPT_STATE (game/gamedata.h; the scene script
// player lists them) and not compiled as message scripts. Every map carries
// the sun marker DEMO_SUN_MARKER, the beach and the test level the light map
// DEMO_TEX_LIGHTMAP on their ground (render data only: the collision is the same without them).

#define DEMO_RACE_PLAYER "Player"
#define DEMO_RACE_AI1 "AI1"
#define DEMO_RACE_AI2 "AI2"
#define DEMO_RACE_FOLDER "Checkpoints"
// The folder's keys (metres): half the road's width, half a gate's height and
// how far a gate reaches beyond its markers.
#define DEMO_RACE_WIDTH "1.5"
#define DEMO_RACE_HEIGHT "1.0"
#define DEMO_RACE_EXPAND "0.5"
constexpr int32_t DEMO_RACE_CHECKPOINTS = 4;  // on every map
// A point of the loop on the ground (x, z); the checkpoints with their gates
// in driving order, the first the start line.
struct demoRACE_POINT {
  const char* name;
  float x, z;
};
// One race map: its database and level model (the map name of its tracks),
// the first track (from 0) that loads it, the player's marker and its turn
// about +y (0 faces +z), the mesh ID of the first arrow post (the others
// follow in checkpoint order) and the loop.
struct demoRACE_MAP {
  const char* db;
  const char* model;
  int32_t track;
  float startX, startZ, startYaw;
  int32_t firstPost;
  const std::vector<demoRACE_POINT>& loop;
};
constexpr int32_t DEMO_MAP_BEACH = 0, DEMO_MAP_TEST = 1, DEMO_MAP_SEA = 2, DEMO_RACE_MAPS = 3;
const demoRACE_MAP& demoRaceMap(int32_t map);
// The arrow post of checkpoint n (1-based): "Post_ACP<n>_cp", a box
// 2 * DEMO_RACE_POST_HALF wide and DEMO_RACE_POST_HEIGHT high standing on the
// ground off the road; demoRacePostAt gives its middle on a map (false for a
// bad map or n).
std::string demoRacePostName(int32_t n);
constexpr float DEMO_RACE_POST_HALF = 0.05f, DEMO_RACE_POST_HEIGHT = 0.4f;
bool demoRacePostAt(int32_t map, int32_t n, float* x, float* z);

// The beach's start: on the sand behind the ramp, facing -z toward the wall
// and the sun, far enough back that the chase camera sees the sun above the
// ramp and beside the wall. The loop runs down between the ramp and the
// middle, along the wall, back up between the box and the gate and across
// behind the start, a lap of about 70 m.
constexpr float DEMO_BEACH_START_X = -3.5f, DEMO_BEACH_START_Z = 14.0f, DEMO_BEACH_START_YAW = 180.0f;

// The beach's reset zone: the strip of ground behind the wall, off the loop,
// a box (x0, y0, z0)..(x1, y1, z1); a car that stays in it longer than its
// script's "Params"/"FilterTime" (ms) is put back on its last gate.
#define DEMO_RESET_ZONE "car_reset_behind_wall"
constexpr float DEMO_RESET_BOX[6] = {-10.0f, -1.0f, -19.5f, 10.0f, 3.0f, -10.5f};
constexpr int32_t DEMO_RESET_FILTER_MS = 1000;
// A shortcut over the wall: the near edge of that strip, a box as above.
// The player's car entering it marks the lap it is on as a shortcut lap.
#define DEMO_SHORTCUT_ZONE "car_shortcut_over_wall"
constexpr float DEMO_SHORTCUT_BOX[6] = {-10.0f, -1.0f, -12.5f, 10.0f, 3.0f, -10.5f};

// With the game's GM_DEFAULT_ENTRY, GM_SCRIPT_RACE_AGAIN,
// GM_SCRIPT_LEVEL_FINISH and GM_SCRIPT_CHAMPIONSHIP_WIN (game/gm.h).
#define DEMO_SCRIPT_RACE_ENTRY "RaceEntry"
// The main menu's idle demo race: the countdown of a race marked a demo (Esc
// ends it) that hands no car the player's controls.
#define DEMO_SCRIPT_DEMO_ENTRY "DemoEntry"
// The countdown of the entry scripts: Show3 at DEMO_COUNTDOWN_START seconds
// after GMP_INIT, Show2 and Show1 a second apart, StartRace a second later.
constexpr float DEMO_COUNTDOWN_START = 1.0f;
constexpr float DEMO_COUNTDOWN_RACE = DEMO_COUNTDOWN_START + 3.0f;
// The finish shows the finish screen at once (after the win notice for 3 s
// in the championship's last race); its end button closes the map.

// ---- The network race -----------------------------------------------------
// DEMO_SCRIPT_NET_ENTRY, the entry of a network race on every race map: the
// camera and the controls on the player's car, the synchronisation (this
// machine ready; the host waits for every player, then sends the timed
// start), held until the synchronised start, then the countdown's numbers
// as the other entries show them and the network race's start. A network
// race's six racers start from the track's recorded paths (PlayerPath,
// AI1Path .. AI5Path), side by side at the start marker; the beach's stone
// DEMO_NET_STONE and standing person (DEMO_STAND_X, DEMO_STAND_Z) lie within
// DEMO_NET_NEAR of its start. DEMO_NETWORK_* are the user settings' Network
// section a first start has: TCP/IP, this machine as the server to look for.
#define DEMO_SCRIPT_NET_ENTRY "NetEntry"
// DEMO_SCRIPT_2PL_ENTRY, the entry of a split-screen race on every race map:
// each viewport's camera on its player's car, each player's controls on it,
// the countdown as the other entries show it. The two cars start as the
// first two racers of a network race (PlayerPath and AI1Path).
#define DEMO_SCRIPT_2PL_ENTRY "2PLEntry"
#define DEMO_NET_STONE "Stone01"
constexpr int32_t DEMO_NET_RACERS = 6;
constexpr float DEMO_NET_NEAR = 10.0f;
#define DEMO_NETWORK_SECTION "Network"
#define DEMO_NETWORK_SERVER "127.0.0.1"
#define DEMO_NETWORK_SESSION "Drovak Cup"  // whole in the create screen's field (10 characters)
constexpr int32_t DEMO_NETWORK_PLAYERS = 6;

// Writes the test level and its collision file into `folder`; needs the
// framework and the data I/O library started, and DEMO_CAR_DB written first.
bool mkdataWriteTestLevel(const char* folder);

// ---- Creatures of the beach ---------------------------------------------------------
// Along the beach's loop (race/world/world.h names what the creatures ask
// for): two people of the prototype DEMO_PROTO_PERSON (class
// DEMO_PERSON_CLASS; its five sequences, the hand objects, a body), one
// walking the path file DEMO_PERSON_PATH (its script key Path/name) to and
// fro beside the road along the wall, one standing beside the start; two
// vultures of the prototype DEMO_PROTO_VULTURE on the level's two flight
// tracks. The path and the tracks are files of DEMO_PROFILES_DIR (the data
// path DEMO_PATH_PEOPLE of config.gm, the world's PEOP_PATH_DATA spelt here
// for the game's tests, which may not include the world); the textures of the prints and the
// clothes are pictures; the tuning sections DEMO_PEOP_SOLE and DEMO_VULTURE
// are slider files of DEMO_SLIDER_DIR.

#define DEMO_PROFILES_DIR "Profiles"
#define DEMO_PATH_PEOPLE "ProfilesPath"
#define DEMO_PROTO_PERSON "Walker"
#define DEMO_PERSON_CLASS "People"
#define DEMO_PERSON_BODY "WalkerBody"
#define DEMO_PERSON_WALKING "People01"
#define DEMO_PERSON_STANDING "People02"
#define DEMO_PERSON_PATH "beach_walk"
#define DEMO_PERSON_CHANNEL "people_hurt"  // 'SNCH' below the person prototype, one sound: Hurt
// The walk: along z = DEMO_WALK_Z from x DEMO_WALK_X0 to DEMO_WALK_X1 in
// DEMO_WALK_TIME seconds and back, a point every DEMO_WALK_STEP seconds
// (state 1: it leaves prints); the stander's place.
constexpr float DEMO_WALK_Z = -8.0f, DEMO_WALK_X0 = -2.0f, DEMO_WALK_X1 = 8.0f, DEMO_WALK_TIME = 10.0f;
constexpr float DEMO_WALK_STEP = 0.25f;
constexpr float DEMO_STAND_X = -1.0f, DEMO_STAND_Z = 6.0f;
#define DEMO_PROTO_VULTURE "Vulture"
#define DEMO_VULTURE_CLASS "Vulture"
#define DEMO_VULTURE_PLACEMENT "Vulture%d"  // 1, 2
// Track k circles the level's middle at radius DEMO_VULTURE_RADIUS * k / 2
// (k 1, 2), DEMO_VULTURE_HEIGHT high, once every DEMO_VULTURE_LAP seconds,
// keys every second.
constexpr float DEMO_VULTURE_RADIUS = 16.0f, DEMO_VULTURE_HEIGHT = 12.0f, DEMO_VULTURE_LAP = 20.0f;
// A crab of the prototype DEMO_PROTO_CRAB (class DEMO_CRAB_CLASS) placed at
// its land hole on the sand near the sea, its sea hole at the water's edge;
// its visibility prism (x, z corners) takes in the road along x 9.5.
#define DEMO_PROTO_CRAB "BeachCrab"
#define DEMO_CRAB_CLASS "Crab"
#define DEMO_CRAB_PLACEMENT "Crab01"
constexpr float DEMO_CRAB_LAND_X = 16.0f, DEMO_CRAB_SEA_X = 19.5f, DEMO_CRAB_Z = -2.0f;
constexpr float DEMO_CRAB_SEEN_X0 = 6.0f, DEMO_CRAB_SEEN_X1 = 20.0f, DEMO_CRAB_SEEN_Z0 = -9.0f,
                DEMO_CRAB_SEEN_Z1 = 4.0f;
// A spider of the prototype DEMO_PROTO_SPIDER (class DEMO_SPIDER_CLASS)
// beside the road along x 9.5: its holes DEMO_SPIDER_HOLES (x, z) on the
// sand, its visibility prism over x DEMO_SPIDER_SEEN_X0..X1, z Z0..Z1.
#define DEMO_PROTO_SPIDER "SandSpider"
#define DEMO_SPIDER_CLASS "Spider"
#define DEMO_SPIDER_PLACEMENT "Spider01"
inline constexpr float DEMO_SPIDER_HOLES[][2] = {{12.5f, -1.0f}, {11.5f, 3.0f}, {13.5f, 1.0f}};
constexpr float DEMO_SPIDER_SEEN_X0 = 7.0f, DEMO_SPIDER_SEEN_X1 = 15.0f, DEMO_SPIDER_SEEN_Z0 = -3.0f,
                DEMO_SPIDER_SEEN_Z1 = 5.0f;
inline constexpr demoTUNING_KEY DEMO_SPIDER[] = {
    {"CdtRad", 5}, {"CdtShiftY", 100}, {"HeightFloor", 10}, {"HeightFloorDead", 2}};
// A seagull of the prototype DEMO_PROTO_GULL (class DEMO_GULL_CLASS) on the
// sand between the road along x 9.5 and the sea: its inhabit prism over
// DEMO_GULL_HOME (x0, z0, x1, z1), its visibility prism over DEMO_GULL_SEEN,
// its flight marker DEMO_GULL_FLIGHT (x, y, z) out over the sea; its tuning
// DEMO_SEAGULL (the keys in the order of race/world/world.h's GULL_KEY_*).
#define DEMO_PROTO_GULL "BeachGull"
#define DEMO_GULL_CLASS "Seagull"
#define DEMO_GULL_PLACEMENT "Gull01"
inline constexpr float DEMO_GULL_HOME[4] = {12.5f, 9.0f, 16.5f, 13.0f};
inline constexpr float DEMO_GULL_SEEN[4] = {6.0f, 3.0f, 20.0f, 19.0f};
inline constexpr float DEMO_GULL_FLIGHT[3] = {60.0f, 8.0f, 11.0f};
inline constexpr demoTUNING_KEY DEMO_SEAGULL[] = {{"SpeedRun", 40},     {"SpeedFlight", 60}, {"FlightHeight", 600},
                                                  {"VertAngleMax", 35}, {"TimeIdle", 30},    {"TimeTurn", 200}};
// The creatures' files: the walker's path, two flight tracks, eight
// pictures (prints, body, two clothes, vulture, crab, spider, gull), four
// tuning sections (vultures, prints, spiders, gulls).
constexpr size_t DEMO_CREATURE_FILES = 1 + 2 + 8 + 4;
// The crab's, the spider's and the gull's two volumes: 'EVOL' nodes of the
// map, which the volume manager takes as it takes every one.
constexpr int32_t DEMO_CREATURE_VOLUMES = 4;
inline constexpr demoTUNING_KEY DEMO_VULTURE[] = {{"FlyVel", 100}, {"Scale", 100}, {"ShiftY", 100}};
inline constexpr demoTUNING_KEY DEMO_PEOP_SOLE[] = {{"TimeDelay", 40}, {"ShiftX", 8}, {"ShiftY", 2}, {"Size", 8}};

// ---- Bursts and fog of the beach ----------------------------------------------------
// What the burst manager asks for (race/world/world.h names it): the bullet
// hole, dust and wheel shadow pictures as textures of the level model, the
// channels "burst" and "bullet" in the game database, and the tuning
// sections BURST_MNG, BULLET_DUST, BULLET_SMOKE, BULLET_EXPLODE as slider
// files of DEMO_SLIDER_DIR. The beach's fog: the slider file of its level
// section "fog_" DEMO_LEVEL_MODEL (colour, no density: clear air), and a
// fog zone DEMO_FOG_ZONE, a box (x0, y0, z0, x1, y1, z1) over the loop's
// stretch along the wall, whose script section "FOG" thickens the fog.
#define DEMO_TEX_WHEEL_SHADOW "wheel_shd"
#define DEMO_FOG_ZONE "Fog_wall"
inline constexpr float DEMO_FOG_BOX[6] = {-12.0f, -1.0f, -10.0f, 12.0f, 8.0f, -4.0f};
constexpr float DEMO_FOG_DENSITY = 0.06f;      // the zone's, per metre
constexpr uint32_t DEMO_FOG_COLOR = 0xC8C8D2;  // the zone's, 0xRRGGBB
inline constexpr demoTUNING_KEY DEMO_FOG_LEVEL[] = {{"Start", 0},    {"End", 300},    {"Density", 0},
                                                    {"ColorR", 180}, {"ColorG", 200}, {"ColorB", 220}};
inline constexpr demoTUNING_KEY DEMO_BURST_MNG[] = {
    {"NShoots", 10}, {"TimeShoot", 8}, {"Offset", 2}, {"Radius", 150}};
inline constexpr demoTUNING_KEY DEMO_BULLET_DUST[] = {
    {"Intensity", 40}, {"TimeEmit", 15},   {"TimePart", 80},     {"SpeedY", 50},           {"SpeedDecay", 95},
    {"DX", 800},       {"DY", 800},        {"TwistSpeed", 150},  {"ScaleX", 100},          {"ScaleXDisp", 20},
    {"ScaleY", 100},   {"ScaleYDisp", 20}, {"DynamicScale", 30}, {"DynamicScaleTime", 60}, {"ColorR", 190},
    {"ColorG", 170},   {"ColorB", 130},    {"ColorA", 200}};
inline constexpr demoTUNING_KEY DEMO_BULLET_SMOKE[] = {
    {"Intensity", 15}, {"TimeEmit", 200},  {"TimePart", 150},    {"SpeedY", 80},           {"SpeedDecay", 97},
    {"DX", 800},       {"DY", 800},        {"TwistSpeed", 120},  {"ScaleX", 100},          {"ScaleXDisp", 20},
    {"ScaleY", 100},   {"ScaleYDisp", 20}, {"DynamicScale", 40}, {"DynamicScaleTime", 80}, {"ColorR", 90},
    {"ColorG", 90},    {"ColorB", 90},     {"ColorA", 160}};
inline constexpr demoTUNING_KEY DEMO_BULLET_EXPLODE[] = {
    {"Intensity", 60}, {"EmitLife", 8}, {"AlphaAttenuation", 30}, {"TimeLife", 30}, {"TimeLifeDisp", 10},
    {"AngleSpan", 40}, {"VelLen", 300}, {"VelLenDisp", 100},      {"Scale", 5},     {"TimeScale", 50},
    {"DX", 300},       {"DY", 300},     {"ColorR", 255},          {"ColorG", 220},  {"ColorB", 120},
    {"ColorA", 255}};
// The files: two pictures (the dust's is the cars' DEMO_TEX_DUST), five
// tuning sections; the level's volumes.
constexpr size_t DEMO_BURST_FILES = 2 + 5;
// The hole's picture ("bullet_footprint"), flat: a dark hole, a little
// see-through (0xAARRGGBB).
constexpr uint32_t DEMO_BULLET_HOLE_COLOUR = 0xE0101010;
constexpr int32_t DEMO_FOG_VOLUMES = 1;
// ---- Animated objects and glints of the beach ------------------------------------------
// Level meshes found by their names (race/world/world.h's ANIM_TAG_*), with
// mesh IDs from DEMO_ANIM_FIRST_ID on (after the arrow posts) and level
// textures numbered after the level's others: the tyre trace DEMO_ANIM_TRACE
// (a strip of DEMO_ANIM_TRACE_QUADS quads along -z at x DEMO_ANIM_TRACE_X,
// z DEMO_ANIM_TRACE_Z0..Z1, translucent) with its second strip
// DEMO_ANIM_TRACE_SOFT below it, 1.4 further along +x, the one whose ends
// fade; a palm DEMO_ANIM_FLORA (translucent, textured DEMO_TEX_FLORA) below
// the colliding ground; a hatch DEMO_ANIM_HATCH; the radar DEMO_ANIM_RADAR
// (a mast, its centre node and the turning dish, the centre the last child
// so that it is the first of the converted tree); a submarine
// DEMO_ANIM_SUBMARINE in the sea. A glint: prototype DEMO_PROTO_SHINE (class
// DEMO_SHINE_CLASS), placed as DEMO_SHINE_PLACEMENT at DEMO_SHINE_AT with
// its radius key DEMO_SHINE_RADIUS. Tuning: DEMO_SUBMARINE and
// DEMO_HATCH_SMOKE, slider files of DEMO_SLIDER_DIR.
constexpr int32_t DEMO_ANIM_FIRST_ID = DEMO_LEVEL_MESHES + DEMO_RACE_CHECKPOINTS;
constexpr int32_t DEMO_ANIM_MESHES = 8;  // two trace strips, palm, hatch, mast, centre, dish, submarine
#define DEMO_ANIM_TRACE "Tyre_trace"
#define DEMO_ANIM_TRACE_SOFT "Tyre_trace_right"
#define DEMO_ANIM_FLORA "Palm01"
#define DEMO_TEX_FLORA "flora_palm"
#define DEMO_TEX_TRACE "tyre_trace"
#define DEMO_ANIM_HATCH "KOOLER_01"
#define DEMO_ANIM_RADAR "radar_ZRK_01"
#define DEMO_ANIM_RADAR_CENTRE "center_01"
#define DEMO_ANIM_RADAR_DISH "Radar_dish"
#define DEMO_ANIM_SUBMARINE "SUBMARINE_01"
constexpr int32_t DEMO_ANIM_TRACE_QUADS = 4;
constexpr float DEMO_ANIM_TRACE_X = -4.2f, DEMO_ANIM_TRACE_Z0 = 6.0f, DEMO_ANIM_TRACE_Z1 = 12.0f;
constexpr float DEMO_ANIM_TRACE_Y = 0.02f, DEMO_ANIM_TRACE_WIDTH = 0.3f;
constexpr float DEMO_ANIM_RADAR_X = 3.0f, DEMO_ANIM_RADAR_Z = 4.0f, DEMO_ANIM_RADAR_TOP = 1.2f;
constexpr float DEMO_ANIM_HATCH_X = -9.0f, DEMO_ANIM_HATCH_Z = 10.0f;
constexpr float DEMO_ANIM_FLORA_X = -8.0f, DEMO_ANIM_FLORA_Z = 17.0f;
constexpr float DEMO_ANIM_SUB_X = 28.0f, DEMO_ANIM_SUB_Z = 4.0f;
#define DEMO_PROTO_SHINE "Glint"
#define DEMO_SHINE_CLASS "Shine"
#define DEMO_SHINE_PLACEMENT "Glint01"
inline constexpr float DEMO_SHINE_AT[3] = {0.0f, 2.5f, 0.0f};
constexpr float DEMO_SHINE_RADIUS = 70.0f;
inline constexpr demoTUNING_KEY DEMO_SUBMARINE[] = {{"Y0", 30}, {"DY", 20}, {"T", 100}};
inline constexpr demoTUNING_KEY DEMO_HATCH_SMOKE[] = {
    {"Intensity", 8}, {"TimePart", 150}, {"TimePartDisp", 50}, {"SpeedY", 80},       {"SpeedDecay", 98},
    {"DX", 3},        {"DY", 3},         {"TwistSpeed", 150},  {"DynamicScale", 30}, {"DynamicScaleTime", 50},
    {"ColorR", 200},  {"ColorG", 200},   {"ColorB", 200},      {"ColorA", 160},      {"ShiftY", 30},
    {"ShiftXZ", 20},  {"ZOffset", 200}};
// The files: three pictures (palm, trace, the glint's body), two tuning
// sections.
constexpr size_t DEMO_ANIM_FILES = 3 + 2;
// ---- Car effects (mkdata_effects.cpp) ------------------------------------------------
// The slider files of the effects' tuning sections (the light adaption, the
// dust and its surfaces, the exhaust smoke), their curves in
// DROVAK_SPLINE_DIR and the dust's puff DEMO_TEXTURE_DIR/DEMO_TEX_DUST.pxa
// (white, its alpha falling off from the middle).
#define DEMO_TEX_DUST "dust"
constexpr int32_t DEMO_EFFECT_FILES = 13;  // 8 slider files, 4 curves, the texture
bool mkdataWriteEffects(const char* folder);
