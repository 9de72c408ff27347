// The scene script player 'GLEX': compiles one scene script of the database
// or of the loaded map into timed commands and runs them against a script
// clock: the start countdown, camera flights, focus and camera bindings,
// showing and hiding objects, the finish screens and the network start.
// Depends on the message framework, the text reader of the data I/O library
// (tokenizer and expressions), the model database (script, camera and
// marker nodes), the math layer's camera and the game's cameras and loader.
#include "game/level/gm_level_local.h"

#include "core/dataio/text/tiotext.h"
#include "core/dataio/tio.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm_texts.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "modeldb/mod.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

// The six node lists: the database's, then the map's (searched first).
enum List : int32_t { DB_SCRIPTS, DB_MARKERS, DB_CAMERAS, MAP_SCRIPTS, MAP_MARKERS, MAP_CAMERAS, LIST_COUNT };

// Tells frame() what to do with the script clock. After Waiting the frame's time is added to it.
// After Blocked it stands still, because a Block is not open yet, the list has run out or step()
// was entered from within itself.
enum class Step { Waiting, Blocked };

// One bit for an argument kind, so that a keyword's allowed forms fit in one word: GM_ARG_TEXT is
// 4 and gives 0x10. The kinds run from 0 to 12, and a new one has to stay below 32.
constexpr uint32_t form(gmSCRIPTARGKIND kind) { return 1u << kind; }
constexpr uint32_t kObject =
    form(GM_ARG_NAME) | form(GM_ARG_PLAYER) | form(GM_ARG_CONTROL) | form(GM_ARG_FOLLOW) | form(GM_ARG_ADDRESS);
constexpr uint32_t kPlace = form(GM_ARG_MARKER) | form(GM_ARG_CAMERA);
// Forms of the commands that bind a camera or a focus channel. None is among them so that a script
// can pass a null address to the binding call.
constexpr uint32_t kBinding = form(GM_ARG_NONE) | form(GM_ARG_NAME) | form(GM_ARG_ADDRESS);

// A keyword and the forms of its arguments (the keywords with a syntax of
// their own read theirs in readSpecial).
struct Keyword {
  const char* word;
  // Number of arguments that the general reader takes. 0 sends the keyword to readSpecial, which
  // either reads a syntax of its own or accepts the keyword without arguments.
  int32_t argCount;
  uint32_t forms[GM_SCRIPT_ARGS];
};
// The order must match gmSCRIPTKEYWORD, because keyword n is found at index n - 1. SetCamera, for
// example, is number 10 and stands at index 9. An entry added or moved here needs the same change
// in the enum.
constexpr Keyword kKeywords[GM_KW_LAST] = {
    {"NOP", 0, {}},
    {"Label", 0, {}},
    {"SetIdle", 0, {}},
    {"ClearIdle", 0, {}},
    {"Set", 0, {}},
    {"Console", 1, {form(GM_ARG_TEXT)}},
    {"Message", 0, {}},
    {"CameraFollow", 1, {kBinding | form(GM_ARG_PLAYER) | form(GM_ARG_CONTROL)}},
    {"CameraFollow2", 1, {kBinding | form(GM_ARG_PLAYER) | form(GM_ARG_CONTROL)}},
    {"SetCamera", 1, {form(GM_ARG_NAME) | kPlace}},
    {"TranslateCamera", 2, {kPlace, form(GM_ARG_FLOAT)}},
    {"CameraInterest", 1, {form(GM_ARG_NONE) | kObject | kPlace}},
    {"SetFocus", 1, {kBinding | form(GM_ARG_PLAYER) | form(GM_ARG_FOLLOW)}},
    {"SetFocus2", 1, {kBinding | form(GM_ARG_PLAYER) | form(GM_ARG_FOLLOW)}},
    {"SetActive", 1, {kBinding | form(GM_ARG_CONTROL) | form(GM_ARG_FOLLOW)}},
    {"SetActive2", 1, {kBinding | form(GM_ARG_CONTROL) | form(GM_ARG_FOLLOW)}},
    {"SetPosition", 2, {kObject, kPlace}},
    {"ShowInstance", 1, {kObject | form(GM_ARG_ALL)}},
    {"HideInstance", 1, {kObject | form(GM_ARG_ALL)}},
    {"Cancel", 0, {}},
    {"CloseMap", 0, {}},
    {"Block", 0, {}},
    {"OnKey", 0, {}},
    {"LoadMap", 0, {}},
    {"Show3", 0, {}},
    {"Show2", 0, {}},
    {"Show1", 0, {}},
    {"StartRace", 0, {}},
    {"ShowFinish", 0, {}},
    {"ShowTable", 0, {}},
    {"EnterDemo", 0, {}},
    {"ShowWin", 0, {}},
    {"HideWin", 0, {}},
    {"ShowSync", 0, {}},
    {"NetStartRace", 0, {}},
};

// The Block words and the flag that opens each.
struct BlockWord {
  const char* word;
  int32_t number;
  // Bit of the player's flag word that must be set before step() goes past a Block of this kind.
  uint32_t flag;
};
constexpr BlockWord kBlocks[] = {{"GMP_INIT_MAP", GM_BLOCK_INIT_MAP, GM_SCRIPT_GOT_INIT_MAP},
                                 {"GMP_INIT", GM_BLOCK_INIT, GM_SCRIPT_GOT_INIT},
                                 {"GMP_RENDER", GM_BLOCK_RENDER, GM_SCRIPT_GOT_RENDER},
                                 {"PressKey", GM_BLOCK_PRESS_KEY, GM_SCRIPT_KEY},
                                 {"Syncronize", GM_BLOCK_SYNC, GM_SCRIPT_SYNCED}};

// The message panel's alignment flags, known to the expressions.
constexpr struct {
  const char* name;
  int32_t value;
} kAlignment[] = {{"IF_LEFT", 0x10000}, {"IF_CENTERX", 0x20000},  {"IF_RIGHT", 0x40000},  {"IF_BLINK", 0x80000},
                  {"IF_TOP", 0x100000}, {"IF_CENTERY", 0x200000}, {"IF_BOTTOM", 0x400000}};

// The object forms "$Active", "$Focus", "$Follow" and their highest number:
// the players' car and control channels, the viewport cameras.
constexpr struct {
  const char* word;
  gmSCRIPTARGKIND kind;
  // The counts are differences of channel numbers, so they hold while the control, player car and
  // camera channels follow each other in that order without gaps.
  int32_t count;
} kDollar[] = {{"Active", GM_ARG_PLAYER, GM_FOCUS_CAMERA - GM_FOCUS_PLAYER_CAR},
               {"Focus", GM_ARG_CONTROL, GM_FOCUS_PLAYER_CAR - GM_FOCUS_CONTROL},
               {"Follow", GM_ARG_FOLLOW, SVC_MAX_CAMERAS}};

#define GM_SCRIPT_NONE "None"

// A command list being compiled: the script and its includes fill one list;
// the names open on the include chain catch cycles.
struct Build {
  // Belongs to the build until gmScriptRun hands it to the player, or frees it when compiling
  // fails.
  gmSCRIPT_CMD* cmds = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  std::vector<std::string> open;
};

// ---- state -----------------------------------------------------------------

struct Player {
  // Allocated by gmScriptRun and freed by gmScriptStop. It is null while no script runs.
  gmSCRIPT_CMD* cmds = nullptr;
  int32_t count = 0;
  // Index of the next command to run. It equals count once the list is used up.
  int32_t current = 0;
  float clock = 0.0f;
  r3dCamera* work = nullptr;  // places the cameras of camera nodes
  // Target of the OnKey jump that is armed at the moment. An empty text means that none is armed.
  char label[TIO_WORD_MAX + 1] = "";
  // The object viewport camera 0 looks at, by address, so that an object
  // gone meanwhile is noticed; else the point.
  uint32_t interestClass = 0;
  int32_t interestNumber = 0;
  r3dV interestPoint{};
  r3dM flightFrom{};
  r3dM flightTo{};
  float flightTime = 0.0f;
  float flightDuration = 0.0f;
  uint32_t flags = 0;
  modOBJECT* lists[LIST_COUNT] = {};
  // Set while step() runs commands. It keeps a message sent by a command from starting a second
  // pass over the list.
  bool stepping = false;
};
Player g;

// Errors reported while a script compiles: any of them fails it (the text
// layer reports some read errors without marking the stream).
int32_t g_compileErrors = 0;
// The error callback that was installed before compiling. countError passes each text on to it,
// and gmScriptRun puts it back afterwards.
tioREPORTCB g_outerErrorCB = nullptr;

// ---- internal functions ----------------------------------------------------

int countError(const char* text) {
  ++g_compileErrors;
  return g_outerErrorCB ? g_outerErrorCB(text) : 1;
}

// Looks at both the stream's own state and the global count. An error inside an included script
// therefore also stops the scripts that include it, though each has a stream of its own.
bool failed(tioHANDLE* h) { return tiohGetErrorState(h) != 0 || g_compileErrors != 0; }

// Reports (format with text, or the plain message) and marks the stream.
bool fail(tioHANDLE* h, const char* format, const char* text = nullptr) {
  // With a text, the format must hold exactly one %s. A plain message goes through "%s", so a
  // percent sign in it is not taken as a format. The result is false so that readers can end with
  // "return fail(...)".
  if (text) tioError(format, text);
  else tioError("%s", format);
  tiohSetErrorState(h, 1);
  return false;
}

// The next character of the line without taking it; 0 at its end.
int peek(tioHANDLE* h) { return tiohReadChar(h, TIO_RC_PEEK | TIO_RC_THISLINE); }

// Arguments may be separated by a comma.
void skipComma(tioHANDLE* h) {
  if (peek(h) == ',') tiohReadChar(h, ',' | TIO_RC_THISLINE);
}

bool isNumberStart(int c) { return std::isdigit(c) || c == '-' || c == '+' || c == '.' || c == '('; }

// ---- node lists ----

bool qualifies(const modOBJECT* node, List* list) {
  // A script node without the scene script bit is passed over. The list comes back as one of the
  // DB_ values, and collectNode adds the offset of the group it fills.
  if (node->kind == MOD_SCRIPT && (node->exState & DROVAK_SCENE_SCRIPT_STATE)) *list = DB_SCRIPTS;
  else if (node->kind == MOD_MARKER) *list = DB_MARKERS;
  else if (node->kind == MOD_CAMERA) *list = DB_CAMERAS;
  else return false;
  return true;
}

// Removes the children but keeps the list's root for the next fill. The loop relies on modDestroy
// unlinking the child it destroys, since it takes the first child again each time.
void emptyList(modOBJECT* list) {
  if (!list) return;
  while (list->child) modDestroy(list->child);
}

struct Collect {
  int32_t first;  // DB_SCRIPTS or MAP_SCRIPTS
  bool ok;
};
int collectNode(modOBJECT* node, void* context) {
  auto* c = static_cast<Collect*>(context);
  List list;
  if (!qualifies(node, &list)) return 1;
  // The offset picks the group. A marker of the map gives MAP_SCRIPTS + DB_MARKERS = 3 + 1 = 4,
  // which is MAP_MARKERS.
  modOBJECT* into = g.lists[c->first + list];
  modOBJECT* copy = into ? modDuplicate(node) : nullptr;
  if (!copy || !modAttach(copy, into)) {
    modDestroy(copy);
    c->ok = false;
  }
  // The walk goes on after a failed copy, so the remaining nodes are still collected. The failure
  // is kept in ok for the caller.
  return 1;
}

// Copies of the qualifying nodes of the tree into the lists from `first` on,
// emptied first; false when a copy could not be made.
bool collect(modOBJECT* root, int32_t first) {
  // MAP_SCRIPTS is 3 and doubles as the number of lists in a group. The lists are emptied before
  // the root is looked at, so a null root simply clears the group.
  for (int32_t i = first; i < first + MAP_SCRIPTS; ++i) emptyList(g.lists[i]);
  Collect c{first, true};
  if (root) modWalk(root, MOD_ALL, collectNode, &c);
  return c.ok;
}

// The node of that name (without case): the map's, else the database's.
modOBJECT* findNode(List dbList, const char* name) {
  // dbList must be one of the three DB_ values, since its map counterpart lies MAP_SCRIPTS further
  // on. The node returned still belongs to the list and goes away when that list is emptied.
  for (const int32_t list : {dbList + MAP_SCRIPTS, static_cast<int32_t>(dbList)}) {
    const modOBJECT* parent = g.lists[list];
    if (!parent) continue;
    for (modOBJECT* n = modGetNextChild(parent, nullptr); n; n = modGetNextChild(parent, n))
      if (strcasecmp(n->name, name) == 0) return n;
  }
  return nullptr;
}

// ---- compiling ----

bool readText(tioHANDLE* h, int32_t max, char* out) {
  // max counts the closing zero. The check at the end also catches errors that were reported
  // without marking the stream.
  bool ok = false;
  const char* s = tiohReadStrEx(h, max, nullptr, &ok);
  if (!ok) return fail(h, "Quoted text expected");
  vekStrCopy(out, max, s);
  return !failed(h);
}

bool readWordArg(tioHANDLE* h, gmSCRIPT_ARG* a) {
  if (tiohCharClass(h, peek(h)) != TIO_CHAR_WORD) return fail(h, "Word expected");
  a->kind = GM_ARG_WORD;
  vekStrCopy(a->payload.text, sizeof a->payload.text, tiohReadWord(h, nullptr));
  return !failed(h);
}

// A marker's matrix from its position, rotation and scale; a camera node's:
// at its position, looking at its look-at point.
void placeMatrix(const modOBJECT* node, r3dM* out) {
  if (node->kind == MOD_MARKER) {
    const modTRS& t = reinterpret_cast<const modMARKER*>(node)->trs;
    r3dMComposeTRS(t.pos.x, t.pos.y, t.pos.z, t.rot.x, t.rot.y, t.rot.z, t.scale.x, t.scale.y, t.scale.z, out);
    return;
  }
  const auto* cam = reinterpret_cast<const modCAMERA*>(node);
  // The work camera is shared by all camera nodes, so it is reset first. Otherwise a node whose
  // look-at point coincides with its position would inherit the direction of the node placed
  // before it.
  r3dCameraSetMatrix(g.work, &r3dMIdentity, 0);
  r3dCameraSetPosition(g.work, cam->pos.x, cam->pos.y, cam->pos.z);
  const r3dV d{cam->dir.x - cam->pos.x, cam->dir.y - cam->pos.y, cam->dir.z - cam->pos.z};
  // cam->dir is a point, not a direction. When it lies within about 0.000001 units of the position
  // there is no direction to take from it, and the identity orientation stays.
  if (d.x * d.x + d.y * d.y + d.z * d.z > 1e-12f) r3dCameraLookAt(g.work, &cam->dir);
  *out = g.work->matrix;
}

bool readPlace(tioHANDLE* h, bool marker, gmSCRIPT_ARG* a) {
  char name[GM_SCRIPT_NAME_MAX];
  if (!readText(h, GM_SCRIPT_NAME_MAX, name)) return false;
  const modOBJECT* node = findNode(marker ? DB_MARKERS : DB_CAMERAS, name);
  // A camera node needs the work camera to get its matrix, while a marker's matrix is composed
  // without it.
  if (!node || (!marker && !g.work)) return fail(h, marker ? "Marker %s not found" : "Camera %s not found", name);
  a->kind = marker ? GM_ARG_MARKER : GM_ARG_CAMERA;
  r3dM m;
  placeMatrix(node, &m);
  static_assert(sizeof m == sizeof a->payload.matrix, "a matrix fits the payload");
  // The matrix is worked out while compiling and stored in the command. Running the command no
  // longer needs the node, and a later change of the lists does not reach it. The matrix shares
  // its memory with the text, so kind decides which of them may be read.
  std::memcpy(a->payload.matrix, &m, sizeof m);
  return true;
}

// "$Active", "$Focus" or "$Follow", with "$n" (1-based) for another player
// or camera than the first.
bool readDollar(tioHANDLE* h, uint32_t forms, gmSCRIPT_ARG* a) {
  tiohReadChar(h, '$' | TIO_RC_THISLINE);
  if (tiohCharClass(h, peek(h)) != TIO_CHAR_WORD) return fail(h, "Object expected after '$'");
  const std::string word = tiohReadWord(h, nullptr);
  for (const auto& d : kDollar) {
    if (word != d.word) continue;
    if (!(forms & form(d.kind))) return fail(h, "$%s not allowed here", d.word);
    a->kind = d.kind;
    // Without a second '$' the index stays 0, the first player or camera, because the command
    // memory was zeroed. "$Active$2" gives index 1.
    if (peek(h) != '$') return true;
    tiohReadChar(h, '$' | TIO_RC_THISLINE);
    if (!std::isdigit(peek(h))) return fail(h, "Number expected after '$'");
    const int32_t n = tiohReadInt(h);
    // The range is checked here because the index is later added to a focus channel number. One
    // too large would reach a channel of another kind.
    if (n < 1 || n > d.count) return fail(h, "Number of $%s out of range", d.word);
    a->index = n - 1;
    return !failed(h);
  }
  return fail(h, "Unknown object $%s", word.c_str());
}

// One argument of the forms allowed.
bool readArg(tioHANDLE* h, uint32_t forms, gmSCRIPT_ARG* a) {
  // The first character decides the form without being taken: a quote, an apostrophe, '$', the
  // start of a number or a word. The form is then checked against those the keyword allows.
  const int c = peek(h);
  if (!c) return fail(h, "Argument expected");
  if (c == '"') {
    // A quoted argument is a name wherever names are allowed, which also sets the shorter limit of
    // 64 bytes instead of 256.
    const bool name = forms & form(GM_ARG_NAME);
    if (!name && !(forms & form(GM_ARG_TEXT))) return fail(h, "Text not allowed here");
    a->kind = name ? GM_ARG_NAME : GM_ARG_TEXT;
    return readText(h, name ? GM_SCRIPT_NAME_MAX : GM_SCRIPT_TEXT_MAX, a->payload.text);
  }
  if (c == '\'') {
    if (!(forms & form(GM_ARG_ADDRESS))) return fail(h, "Address not allowed");
    a->kind = GM_ARG_ADDRESS;
    // The quoted class id is read as an integer expression, and the address number has to follow
    // it on the same line. Both are kept as numbers, and the address itself is looked up when the
    // command runs.
    a->ival = tiohReadExp_I(h);
    if (failed(h) || !isNumberStart(peek(h))) return fail(h, "Address number expected");
    a->number = tiohReadExp_I(h);
    return !failed(h);
  }
  if (c == '$') return readDollar(h, forms, a);
  if (isNumberStart(c)) {
    // Float goes before integer, so a keyword that allowed both would get a float.
    if (forms & form(GM_ARG_FLOAT)) {
      a->kind = GM_ARG_FLOAT;
      a->fval = tiohReadExp_F(h);
    } else if (forms & form(GM_ARG_INT)) {
      a->kind = GM_ARG_INT;
      a->ival = tiohReadExp_I(h);
    } else {
      return fail(h, "Number not allowed here");
    }
    return !failed(h);
  }
  if (tiohCharClass(h, c) != TIO_CHAR_WORD) return fail(h, "Argument expected");
  const std::string word = tiohReadWord(h, nullptr);
  if (word == GM_SCRIPT_NONE && (forms & form(GM_ARG_NONE))) a->kind = GM_ARG_NONE;
  else if (word == "All" && (forms & form(GM_ARG_ALL))) a->kind = GM_ARG_ALL;
  else if ((word == "Marker" || word == "Camera") && (forms & kPlace)) return readPlace(h, word == "Marker", a);
  else return fail(h, "Argument %s not allowed here", word.c_str());
  return !failed(h);
}

// The keywords whose arguments have a syntax of their own.
bool readSpecial(tioHANDLE* h, gmSCRIPT_CMD* cmd) {
  gmSCRIPT_ARG* a = cmd->args;
  switch (cmd->keyword) {
    case GM_KW_LABEL: cmd->argCount = 1; return readWordArg(h, &a[0]);
    case GM_KW_SET:  // "key" = "text" | integer
      cmd->argCount = 2;
      a[0].kind = GM_ARG_TEXT;
      if (!readText(h, GM_SCRIPT_TEXT_MAX, a[0].payload.text)) return false;
      if (tiohReadChar(h, '=' | TIO_RC_THISLINE) != '=') return fail(h, "'=' expected");
      return readArg(h, form(GM_ARG_TEXT) | form(GM_ARG_INT), &a[1]);
    case GM_KW_MESSAGE:  // flags (an expression of the IF_ names), "text"
      cmd->argCount = 2;
      // Checked first because the expression reader is not limited to this line here, whereas peek
      // is. The flags are bits: IF_LEFT and IF_TOP together are 0x110000.
      if (!peek(h)) return fail(h, "Message flags expected");
      a[0].kind = GM_ARG_INT;
      a[0].ival = tiohReadExp_I(h);
      if (failed(h)) return false;
      skipComma(h);
      return readArg(h, form(GM_ARG_TEXT), &a[1]);
    case GM_KW_BLOCK: {
      cmd->argCount = 1;
      if (!readWordArg(h, &a[0])) return false;
      for (const BlockWord& b : kBlocks)
        if (std::strcmp(a[0].payload.text, b.word) == 0) a[0].ival = b.number;
      // ival starts at 0 in the zeroed command and the Block numbers start at 100, so 0 means that
      // no word matched.
      return a[0].ival ? true : fail(h, "Wrong Block type");
    }
    case GM_KW_ON_KEY:  // Any Goto label
      cmd->argCount = 1;
      // Any and Goto are fixed words and are not stored. The command keeps just the label.
      if (tiohCharClass(h, peek(h)) != TIO_CHAR_WORD || !*tiohReadWord(h, "Any")) return fail(h, "'Any' expected");
      if (tiohCharClass(h, peek(h)) != TIO_CHAR_WORD || !*tiohReadWord(h, "Goto"))
        return fail(h, "'Goto' expected");
      return readWordArg(h, &a[0]);
    case GM_KW_LOAD_MAP:  // "map" [, "entry point"]
      cmd->argCount = 1;
      a[0].kind = GM_ARG_TEXT;
      // The smaller limit is used, so the name fits both the loader's limit and the argument's
      // text.
      if (!readText(h, GM_MAP_NAME_MAX < GM_SCRIPT_TEXT_MAX ? GM_MAP_NAME_MAX : GM_SCRIPT_TEXT_MAX,
                    a[0].payload.text))
        return false;
      skipComma(h);
      if (peek(h) != '"') return true;
      cmd->argCount = 2;
      a[1].kind = GM_ARG_TEXT;
      return readText(h, GM_ENTRY_NAME_MAX, a[1].payload.text);
    default: return true;
  }
}

bool compileScript(Build& b, const std::string& name);

// One line: an Include, or a time, a keyword and its arguments.
bool compileLine(Build& b, tioHANDLE* h) {
  // A line starting with a letter can only be an Include. The included commands are put into the
  // same list at this point and keep their own times, with no offset added. One whose time has
  // already passed runs as soon as its turn comes.
  if (std::isalpha(peek(h))) {
    if (!*tiohReadWord(h, "Include")) return fail(h, "Include or a time expected");
    char included[GM_SCRIPT_NAME_MAX];
    if (!readText(h, GM_SCRIPT_NAME_MAX, included)) return false;
    if (!compileScript(b, included)) return fail(h, "Included script %s failed", included);
    return true;
  }
  if (b.count == b.capacity) {
    // The list starts with room for 100 commands and grows by 100, so a full list of 4000 is the
    // point where another command is refused.
    if (b.capacity >= GM_SCRIPT_MAX_COMMANDS) return fail(h, "Too many commands");
    void* grown = vekRealloc(b.cmds, sizeof(gmSCRIPT_CMD) * static_cast<size_t>(b.capacity + GM_SCRIPT_GROW));
    if (!grown) return fail(h, "Not enough memory");
    b.cmds = static_cast<gmSCRIPT_CMD*>(grown);
    // The added part must be zero like the first block. The readers leave fields unset and count
    // on that: index 0 is the first player, and ival 0 is an unknown Block word.
    std::memset(b.cmds + b.capacity, 0, sizeof(gmSCRIPT_CMD) * GM_SCRIPT_GROW);
    b.capacity += GM_SCRIPT_GROW;
  }
  // The pointer is taken after the list may have moved. It stays valid for the rest of the line,
  // because an Include, which can grow the list again, has already returned above.
  gmSCRIPT_CMD* cmd = &b.cmds[b.count++];
  cmd->time = tiohReadExp_F(h);
  if (failed(h)) return false;
  if (tiohCharClass(h, peek(h)) != TIO_CHAR_WORD) return fail(h, "Keyword expected");
  const std::string word = tiohReadWord(h, nullptr);
  const int32_t keyword = tiohCheckKeyword(h, word.c_str());
  if (keyword < 1 || keyword > GM_KW_LAST) {
    // Reported, not fatal: the line stays a command that does nothing.
    tioError("Undefined keyword %s", word.c_str());
    // Takes back the count that countError added for this report, so the script can still compile.
    // The rest of the line is left unread.
    --g_compileErrors;
    cmd->keyword = keyword < 0 ? 0 : keyword;
    return true;
  }
  cmd->keyword = keyword;
  const Keyword& k = kKeywords[keyword - 1];
  if (!k.argCount) return readSpecial(h, cmd);
  cmd->argCount = k.argCount;
  for (int32_t i = 0; i < k.argCount; ++i) {
    if (i) skipComma(h);
    if (!readArg(h, k.forms[i], &cmd->args[i])) return false;
  }
  return true;
}

// Compiles a script node's text into the list; an include cycle, a chain too
// deep, a missing script or any error fails it.
bool compileScript(Build& b, const std::string& name) {
  // The chain holds the scripts open at this moment, not those already finished. The same script
  // may therefore be included twice one after the other, and 16 scripts can be open at once.
  if (static_cast<int32_t>(b.open.size()) >= GM_SCRIPT_INCLUDE_DEPTH) {
    tioError("Script %s: includes nested too deeply", name.c_str());
    return false;
  }
  for (const std::string& open : b.open)
    if (strcasecmp(open.c_str(), name.c_str()) == 0) {
      tioError("Script %s includes itself", name.c_str());
      return false;
    }
  const auto* node = reinterpret_cast<const modSCRIPT*>(findNode(DB_SCRIPTS, name.c_str()));
  // The text ends at its first zero or at the node's length, whichever comes first, so a text
  // without a zero is not read past its end. An empty text counts as missing.
  const size_t length = node && node->text ? strnlen(node->text, node->length) : 0;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = length && length < 0x7FFFFFFF ? tioInitMemory(node->text, static_cast<int32_t>(length),
                                                               TIO_READ | TIO_DIAG_LINE | TIO_DIAG_FILE)
                                               : nullptr;
  if (!h) {
    // The handle that was current before is put back on this path too, so the including script
    // goes on reporting against its own stream.
    tioSetHandle(previous);
    vekPrint("Script %s not found or has no body", name.c_str());
    return false;
  }
  // Must come before the variables are added and lines are read. tioError and tioAddVar_AUTO take
  // no handle, so they work on the current one.
  tioSetHandle(h);
  tiohChangeFileName(h, name.c_str());
  tiohSetCStyle(h);
  // The keywords belong to the handle, so an included script registers them again on its own. The
  // number is the index plus one, which leaves 0 free for a word that is not a keyword.
  for (int32_t k = 0; k < GM_KW_LAST; ++k) tiohAddKeyword(h, kKeywords[k].word, k + 1);
  for (const BlockWord& w : kBlocks) tiohAddKeyword(h, w.word, w.number);
  for (const auto& v : kAlignment) tioAddVar_AUTO(v.name, TIO_T_INT, 0, v.value);
  b.open.push_back(name);
  while (!failed(h) && tiohReadLine(h))
    if (!compileLine(b, h)) tiohSetErrorState(h, 1);
  b.open.pop_back();
  // Read before the handle is closed, since the error state goes with it.
  const bool ok = !failed(h);
  tiohTermHandle(h);
  tioSetHandle(previous);
  return ok;
}

// ---- running ----

scnINSTANCE* namedObject(const char* name) {
  // Objects are looked up by name when a command runs, unlike markers and cameras, which are fixed
  // while compiling. A script may thus name an object that does not exist yet.
  auto* scene = static_cast<scnSCENE*>(_gmScene);
  return scene ? scnFindInstName(scene, name) : nullptr;
}

// The address an object argument names now, or null.
gmpADDRESS* addressOf(const gmSCRIPT_ARG& a) {
  // None, and an object that cannot be found, both end as null. The camera and focus commands pass
  // that null on, while ShowInstance and HideInstance then send nothing.
  switch (a.kind) {
    case GM_ARG_NAME: {
      scnINSTANCE* o = namedObject(a.payload.text);
      return o ? o->address : nullptr;
    }
    case GM_ARG_PLAYER: return gmpGetFocus(GM_FOCUS_PLAYER_CAR + a.index);
    case GM_ARG_CONTROL: return gmpGetFocus(GM_FOCUS_CONTROL + a.index);
    case GM_ARG_FOLLOW: {
      gmCAMERA* camera = gmCameraGet(a.index);
      return camera ? gmCameraGetTarget(camera, nullptr) : nullptr;
    }
    case GM_ARG_ADDRESS: return gmpFindAddress(static_cast<uint32_t>(a.ival), a.number);
    default: return nullptr;
  }
}

const r3dM& matrixOf(const gmSCRIPT_ARG& a) { return *reinterpret_cast<const r3dM*>(a.payload.matrix); }

void lookAlong(r3dCamera* camera, const r3dM& m) {
  r3dV pos, z;
  r3dMGetPos(&m, &pos);
  r3dMGetZAxis(&m, &z);
  r3dCameraSetPosition(camera, pos.x, pos.y, pos.z);
  // A matrix whose z axis is almost zero gives no direction, so the camera is moved but keeps the
  // way it was facing.
  if (z.x * z.x + z.y * z.y + z.z * z.z > 1e-12f) r3dCameraSetDir(camera, &z);
}

void setCamera(const gmSCRIPT_ARG& a) {
  // A flight still under way would overwrite the new placement in the next frame, so it is ended
  // first, even when the named object is then not found.
  g.flags &= ~GM_SCRIPT_FLIGHT;
  gmCAMERA* camera = gmCameraGet(0);
  if (!camera) return;
  if (a.kind != GM_ARG_NAME) return lookAlong(&camera->camera, matrixOf(a));
  if (const scnINSTANCE* o = namedObject(a.payload.text)) lookAlong(&camera->camera, o->placement);
}

void startFlight(const gmSCRIPT_CMD& c) {
  gmCAMERA* camera = gmCameraGet(0);
  // The start is copied once, so the flight runs between two fixed matrices. It uses frame time
  // rather than the script clock and goes on while a Block holds the script. It ends with the
  // script, so a flight started by the last command needs a later one after it, such as a NOP, to
  // keep the script running.
  g.flightFrom = camera ? camera->camera.matrix : r3dMIdentity;
  g.flightTo = matrixOf(c.args[0]);
  g.flightTime = 0.0f;
  g.flightDuration = c.args[1].fval > 0.0f ? c.args[1].fval : 0.0f;  // also for a duration that is not a number
  g.flags |= GM_SCRIPT_FLIGHT;
}

void setInterest(const gmSCRIPT_ARG& a) {
  if (a.kind == GM_ARG_NONE) {
    g.flags &= ~GM_SCRIPT_INTEREST;
    return;
  }
  // Cleared first so that a marker or camera is taken as a fixed point. An object fills it in
  // again below.
  g.interestClass = 0;
  if (a.kind == GM_ARG_MARKER || a.kind == GM_ARG_CAMERA) {
    r3dMGetPos(&matrixOf(a), &g.interestPoint);
  } else {
    const gmpADDRESS* address = addressOf(a);
    const scnINSTANCE* o = _gmInstOf(address);
    if (!o) return;
    g.interestClass = address->classId;
    g.interestNumber = static_cast<int32_t>(address->number);
  }
  g.flags |= GM_SCRIPT_INTEREST;
}

void cockpitBoth(int32_t message, float seconds) {
  for (int32_t player = 0; player < 2; ++player)
    gmUI().cockpitShowMessage(player, message, seconds, 0.0f, GM_COCKPIT_ZOOM);
}

// Runs one command; true when the step ends after it.
bool run(const gmSCRIPT_CMD& c, gmpADDRESS* self) {
  const gmSCRIPT_ARG& a = c.args[0];
  switch (c.keyword) {
    case GM_KW_SET_IDLE: gmpSetGMPIdle(); break;
    case GM_KW_CLEAR_IDLE: gmpClearGMPIdle(); break;
    case GM_KW_SET:
      if (c.args[1].kind == GM_ARG_INT) vekCfgSetInt(VEKCFG_APP, nullptr, a.payload.text, c.args[1].ival);
      else vekCfgSetString(VEKCFG_APP, nullptr, a.payload.text, c.args[1].payload.text);
      break;
    case GM_KW_CONSOLE:
      gmUI().consolePrintf(gmpFindAddress(GM_ADR_CONSOLE, GM_CONSOLE_NUMBER), "%s", a.payload.text);
      break;
    case GM_KW_MESSAGE:
      gmUI().messagesPost(gmpFindAddress(GM_ADR_MESSAGES, GM_MESSAGES_NUMBER), static_cast<uint32_t>(a.ival), "%s",
                          c.args[1].payload.text);
      break;
    case GM_KW_CAMERA_FOLLOW:
    case GM_KW_CAMERA_FOLLOW2:
      if (gmCAMERA* camera = gmCameraGet(c.keyword == GM_KW_CAMERA_FOLLOW ? 0 : 1))
        gmCameraSetTarget(camera, addressOf(a), 0);
      break;
    case GM_KW_SET_CAMERA: setCamera(a); break;
    case GM_KW_TRANSLATE_CAMERA: startFlight(c); break;
    case GM_KW_CAMERA_INTEREST: setInterest(a); break;
    case GM_KW_SET_FOCUS:
    // The two keywords follow each other in the enum, so their difference is the player: SetFocus
    // gives control channel 0 and SetFocus2 channel 1. SetActive and SetActive2 work the same way
    // on the car channels.
    case GM_KW_SET_FOCUS2: gmpSetFocus(addressOf(a), GM_FOCUS_CONTROL + c.keyword - GM_KW_SET_FOCUS, 0); break;
    case GM_KW_SET_ACTIVE:
    case GM_KW_SET_ACTIVE2:
      gmpSetFocus(addressOf(a), GM_FOCUS_PLAYER_CAR + c.keyword - GM_KW_SET_ACTIVE, 0);
      break;
    case GM_KW_SHOW_INSTANCE:
    case GM_KW_HIDE_INSTANCE: {
      const uint32_t message = c.keyword == GM_KW_SHOW_INSTANCE ? GM_MSG_SHOW_OBJECT : GM_MSG_HIDE_OBJECT;
      if (a.kind == GM_ARG_ALL) gmpBroadcast(message, 0, GMPB_PRIORITY);
      else if (gmpADDRESS* address = addressOf(a)) gmpSend(address, message, 0, self);
      break;
    }
    case GM_KW_CANCEL: gmScriptStop(); return true;
    case GM_KW_CLOSE_MAP: gmfUnloadScene(GM_UNLOAD_MAIN_MENU); return true;
    case GM_KW_BLOCK:
      // The flag is used up when the Block is passed, so a second PressKey Block further on needs
      // it to be set again.
      if (a.ival == GM_BLOCK_PRESS_KEY) g.flags &= ~GM_SCRIPT_KEY;
      break;
    case GM_KW_ON_KEY:
      // "OnKey Any Goto None" disarms the jump. The flag is cleared as well, so one set before
      // this command does not trigger the new jump.
      vekStrCopy(g.label, sizeof g.label, strcasecmp(a.payload.text, GM_SCRIPT_NONE) ? a.payload.text : "");
      g.flags &= ~GM_SCRIPT_KEY;
      break;
    case GM_KW_LOAD_MAP:
      // Stopped before the load because gmScriptRun refuses while a script runs, so the load can
      // start another one. The map name is still valid, as it lies in the copied command.
      gmScriptStop();
      gmfLoadScene(a.payload.text, c.argCount > 1 ? c.args[1].payload.text : nullptr);
      return true;
    case GM_KW_SHOW3:
      gmRace().countdownSound();
      gmUI().cockpitRestartTimer();
      cockpitBoth(GM_COCKPIT_COUNT3, 1.0f);
      break;
    case GM_KW_SHOW2: cockpitBoth(GM_COCKPIT_COUNT2, 1.0f); break;
    case GM_KW_SHOW1: cockpitBoth(GM_COCKPIT_COUNT1, 1.0f); break;
    case GM_KW_START_RACE:
    case GM_KW_NET_START_RACE:
      gmpBroadcast(GM_RACE_START, 0, GMPB_PRIORITY);
      cockpitBoth(GM_COCKPIT_GO, 2.0f);
      break;
    case GM_KW_SHOW_TABLE: {
      const gmpPROC screen = _gmIsNetworkRace() ? gmUI().scrNetFinish : gmUI().scrFinish;
      gmpPushDialog(gmUI().inRaceFrameProc, gmScreenPushParam(screen), GM_PUSH_LIVE_OVERLAY);
      break;
    }
    case GM_KW_ENTER_DEMO: gmRaceFlags |= GM_RACE_FLAG_DEMO; break;
    case GM_KW_SHOW_WIN: gmpPushDialog(gmUI().scrWinNotice, 0, 0); break;
    case GM_KW_HIDE_WIN:
      if (gmpDIALOG* top = gmpGetTopDialog()) gmpPopDialog(top, 1, 1, 1);
      break;
    case GM_KW_SHOW_SYNC:
      gmUI().messageBox(gmpGetTopDialog(), GM_TEXT_SYNC_WAIT, UI_TEXT_INRACE_QUIT, 0, UI_TEXT_INRACE_QUIT);
      // First step of the network start. Once the host waits for sync, the timer of 'RACE' polls
      // the players and, when all are in sync, sends GM_NET_ID_START. That message arrives here as
      // GMR_NET_SYNCSTART and leads through netStart to netStartNow, which opens the Syncronize
      // Block.
      gmNet().gmRaceNet_SetLocalSynced(1);
      if (gmIsNetHost()) gmNet().gmRaceNet_SetWaitSync(1);
      break;
    default: break;  // NOP, Label, SetPosition, ShowFinish and undefined words
  }
  return false;
}

uint32_t blockFlag(const gmSCRIPT_CMD& c) {
  for (const BlockWord& b : kBlocks)
    if (b.number == c.args[0].ival) return b.flag;
  // Not reached for a compiled script, since readSpecial refuses unknown Block words. A flag of 0
  // would hold the script at that Block.
  return 0;
}

// Runs the commands that are due, from the current one on.
Step step(gmpADDRESS* self) {
  if (g.stepping) return Step::Blocked;  // a command's message came back here
  g.stepping = true;
  // With a jump armed and the key flag set, the search goes forward from the current command, so a
  // label already passed is not found. Without a match the index ends at count, and the script is
  // stopped below.
  if (g.label[0] && (g.flags & GM_SCRIPT_KEY)) {
    int32_t i = g.current;
    while (i < g.count &&
           !(g.cmds[i].keyword == GM_KW_LABEL && strcasecmp(g.cmds[i].args[0].payload.text, g.label) == 0))
      ++i;
    g.current = i;
    // The clock takes the label's time, so the commands after it keep their distance to it. With
    // the clock at 3.5 and the label at 12, a command at 13 runs one second after the jump.
    if (i < g.count) g.clock = g.cmds[i].time;
    g.label[0] = 0;
  }
  Step result = Step::Blocked;
  while ((g.flags & GM_SCRIPT_RUNNING) && g.current < g.count) {
    const gmSCRIPT_CMD& next = g.cmds[g.current];
    // Tested before the time, so a closed Block holds the clock as soon as it is next in line. A
    // Block at 5 reached at 2 stops the clock at 2. Once it is open, the script still waits until
    // the clock reaches 5.
    if (next.keyword == GM_KW_BLOCK && !(g.flags & blockFlag(next))) break;
    if (next.time > g.clock) {
      result = Step::Waiting;
      break;
    }
    const gmSCRIPT_CMD c = next;  // a command may stop the script and free the list
    // Moved on before the command runs. If the command leads to another script being started, that
    // one's index of 0 is left alone.
    ++g.current;
    if (run(c, self)) {
      result = Step::Waiting;
      break;
    }
  }
  // A script ends in the same step as its last command. A script held by a Block still has
  // commands left and is not touched here.
  if (result == Step::Blocked && (g.flags & GM_SCRIPT_RUNNING) && g.current >= g.count) gmScriptStop();
  g.stepping = false;
  return result;
}

// Extra step for the events that open a Block, so the commands behind it run within that message
// and not a frame later. The clock does not move, as that is left to frame().
void stepIfRunning(gmpADDRESS* self) {
  if (g.flags & GM_SCRIPT_RUNNING) step(self);
}

// Viewport camera 0 follows the flight and keeps looking at its interest.
void updateCamera(float elapsed) {
  gmCAMERA* camera = gmCameraGet(0);
  if (!camera) return;
  if (g.flags & GM_SCRIPT_FLIGHT) {
    g.flightTime += elapsed;
    // The last frame of a flight uses the target matrix itself, so the camera ends exactly there
    // however long the frame was. A duration of 0 gets there in the first update.
    r3dM m = g.flightTo;
    if (g.flightTime >= g.flightDuration) g.flags &= ~GM_SCRIPT_FLIGHT;
    else r3dCameraInterpolate(&g.flightFrom, &g.flightTo, g.flightTime, g.flightDuration, &m);
    r3dCameraSetMatrix(&camera->camera, &m, 0);
  }
  // Done after the flight, so the flight supplies the position and the interest overrides its
  // direction.
  if (!(g.flags & GM_SCRIPT_INTEREST)) return;
  if (g.interestClass)
    if (const scnINSTANCE* o = _gmInstOf(gmpFindAddress(g.interestClass, g.interestNumber)))
      r3dMGetPos(&o->placement, &g.interestPoint);  // an object gone leaves its last point
  r3dV eye;
  r3dMGetPos(&camera->camera.matrix, &eye);
  const r3dV d{g.interestPoint.x - eye.x, g.interestPoint.y - eye.y, g.interestPoint.z - eye.z};
  if (d.x * d.x + d.y * d.y + d.z * d.z > 1e-12f) r3dCameraLookAt(&camera->camera, &g.interestPoint);
}

void frame(gmpADDRESS* self) {
  if (!(g.flags & GM_SCRIPT_RUNNING)) return;
  // The camera is updated before the commands, so a flight or an interest set in this frame first
  // shows in the next one.
  updateCamera(gmpElapsedTime);
  // The time is added after the step, so commands at time 0 run in the first frame. With frames of
  // 0.4 seconds the steps see 0, 0.4, 0.8 and 1.2, and a command at 1.0 runs in the fourth.
  if (step(self) == Step::Waiting) g.clock += gmpElapsedTime;
}

void destroyLists() {
  for (modOBJECT*& list : g.lists) {
    modDestroy(list);
    list = nullptr;
  }
}

bool create() {
  // Has to come before the reset, which would otherwise drop the pointer to a running script's
  // commands without freeing them.
  gmScriptStop();
  g = Player{};
  g.work = r3dCameraCreate();
  bool ok = g.work != nullptr;
  for (modOBJECT*& list : g.lists) {
    // After one failure the remaining lists are set to null instead of being created, and the
    // cleanup below undoes what was made.
    list = ok ? modCreate(MOD_DESCR) : nullptr;
    ok = ok && list;
  }
  if (ok) return true;
  destroyLists();
  r3dCameraDestroy(g.work);
  g.work = nullptr;
  return false;
}

void destroy() {
  gmScriptStop();
  destroyLists();
  r3dCameraDestroy(g.work);
  g.work = nullptr;
}

// The timed start of a network race: the delay the host chose, read from
// the received bytes only when they hold it, and never longer than a timed
// command may be.
void netStart(const gmnRECV_REC* received, gmpADDRESS* self) {
  if (!received || !received->payload || received->size < 4) {
    vekWarning("Network start message without its delay");
    return;
  }
  const uint8_t* p = received->payload;
  // The delay comes with its lowest byte first: B8 0B 00 00 is 0x0BB8, or 3000 ms. It is kept
  // unsigned, so a value with the top bit set is cut to the maximum and not taken as negative.
  const uint32_t ms = p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  const uint32_t wait = ms > uint32_t(GM_NET_DELAY_MAX_MS) ? uint32_t(GM_NET_DELAY_MAX_MS) : ms;
  gmpSetTimer(self, GM_NET_RACE_START, static_cast<float>(wait) * 0.001f, 0, 0, self, 1);
}

void netStartNow(gmpADDRESS* self) {
  // Closes the dialog on top, where ShowSync put its waiting box.
  if (gmpDIALOG* top = gmpGetTopDialog()) gmpPopDialog(top, 1, 1, 1);
  g.flags |= GM_SCRIPT_SYNCED;
  // This address answers the same message by calling netStartNow, so the broadcast has to leave
  // out its sender. The script itself goes on at the next step, which finds the flag set.
  gmpBroadcastEx(GM_NET_RACE_START, 0, GMPB_NOSENDER, self, nullptr, nullptr);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmScriptRun(const char* name) {
  if (!name || (g.flags & GM_SCRIPT_RUNNING)) return 0;
  Build b;
  // Zeroed memory is required here, as it is for the parts added later. The list is built apart
  // from the player, so a script that fails to compile leaves the player's state as it was.
  b.cmds = static_cast<gmSCRIPT_CMD*>(vekCalloc(GM_SCRIPT_GROW, sizeof(gmSCRIPT_CMD)));
  if (!b.cmds) {
    vekError("Not enough memory");
    return 0;
  }
  b.capacity = GM_SCRIPT_GROW;
  g_compileErrors = 0;
  g_outerErrorCB = tioSetErrorCB(countError);
  const bool ok = compileScript(b, name);
  // Restored before the result is looked at, so both outcomes leave the caller's error callback in
  // place.
  tioSetErrorCB(g_outerErrorCB);
  g_outerErrorCB = nullptr;
  g_compileErrors = 0;
  if (!ok) {
    vekFree(b.cmds);
    return 0;
  }
  g.cmds = b.cmds;
  g.count = b.count;
  g.current = 0;
  g.clock = 0.0f;
  g.label[0] = 0;
  // Assigned rather than added, which also ends an old flight or interest and forgets earlier
  // events. A Block GMP_INIT in a script started after that message waits for the next one.
  g.flags = GM_SCRIPT_RUNNING;
  return 1;
}

int32_t gmScriptStop() {
  if (!(g.flags & GM_SCRIPT_RUNNING)) return 0;
  vekFree(g.cmds);
  g.cmds = nullptr;
  g.count = g.current = 0;
  g.label[0] = 0;
  // Clearing the whole word also ends the flight, the interest and the opened Blocks. The clock
  // keeps its last value until the next start.
  g.flags = 0;
  return 1;
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kScriptQuiet[] = {GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t gmScriptProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      gmpSetQuietMessages(gmScriptProc, kScriptQuiet, static_cast<int32_t>(std::size(kScriptQuiet)));
      return create() ? 1 : 0;
    case GMP_DESTROY: destroy(); return 1;
    case GMP_TIMER: frame(self); return 1;
    case GMP_TIMER_CLASS:
    case GMP_TERM: return 1;
    case GMP_RENDER:
      // Rendering comes every frame, but just the first one after a script's start opens the Block
      // and makes the extra step.
      if (!(g.flags & GM_SCRIPT_GOT_RENDER)) {
        g.flags |= GM_SCRIPT_GOT_RENDER;
        stepIfRunning(self);
      }
      return 1;
    // A copy that cannot be made is answered with 0 here, whereas for the map's nodes below the
    // result is not used.
    case GMP_INIT_APP: return collect(modGetDBRoot(), DB_SCRIPTS) ? 1 : 0;
    case GMP_TERM_APP:
      for (int32_t i = DB_SCRIPTS; i < MAP_SCRIPTS; ++i) emptyList(g.lists[i]);
      return 1;
    case GMP_INIT_MAP:
      g.flags |= GM_SCRIPT_GOT_INIT_MAP;
      stepIfRunning(self);
      if (_gmIsNetworkRace()) {
        // Each map of a network race starts out of sync: the flag is cleared, this address signs
        // up for the host's start message, and the local player is reported as not synchronised
        // until ShowSync.
        g.flags &= ~GM_SCRIPT_SYNCED;
        gmNet().gmnRegisterMsg(GM_NET_ID_START, GMR_NET_SYNCSTART, self);
        gmNet().gmRaceNet_SetLocalSynced(0);
      }
      return 1;
    case GMP_TERM_MAP:
      if (_gmIsNetworkRace()) gmNet().gmnUnregisterMsg(self);
      // Frees the commands before the next map. The lists emptied afterwards are the map's own,
      // and the database's scripts stay available.
      gmScriptStop();
      for (int32_t i = MAP_SCRIPTS; i < LIST_COUNT; ++i) emptyList(g.lists[i]);
      return 1;
    case GMP_INIT:
      g.flags |= GM_SCRIPT_GOT_INIT;
      stepIfRunning(self);
      return 1;
    // Has to arrive before a script of the map is started, because gmScriptRun looks names up in
    // these lists.
    case GM_MSG_SCRIPT_MAP: collect(GM_MSG_SCRIPT_MAP.read(param), MAP_SCRIPTS); return 1;
    case GMR_NET_SYNCSTART: netStart(GMR_NET_SYNCSTART.read(param), self); return 1;
    case GM_NET_RACE_START: netStartNow(self); return 1;
    // Framework messages not handled above are answered with 1, and unknown messages of the game
    // with 0.
    default: return message < GMP_FIRST_USER ? 1 : 0;
  }
}

// The list still belongs to the player. The pointer is good until the script stops, and is null
// when none runs.
const gmSCRIPT_CMD* _gmScriptCommands(int32_t* count) {
  if (count) *count = g.count;
  return g.cmds;
}
int32_t _gmScriptCurrent() { return g.current; }
float _gmScriptClock() { return g.clock; }
int32_t gmScriptIsRunning() { return (g.flags & GM_SCRIPT_RUNNING) ? 1 : 0; }
uint32_t _gmScriptFlags() { return g.flags; }
