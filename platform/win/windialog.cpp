// The dialog model and its scripted front end. Controls live in creation
// order in a small vector (a dialog has a few dozen at most); the script
// queue is process-wide, like the user in front of the screen.
#include "platform/win/windialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/win/winbox.h"
#include "platform/win/windialog_local.h"
#include "platform/win/winquit.h"

// ---- state -----------------------------------------------------------------

namespace {

// Holds dialogs as lists of controls that code reads and changes by id, and runs them without a
// window by replaying queued text lines as user actions. A run first looks for a quit signal, then
// picks a front end, and falls back to the script when no window can be made. A scripted action
// that alters a control stores the new state before it tells the dialog's procedure, whose answer
// keeps the run going or ends it. Changes made through the public setters do not reach the
// procedure. The queue and the front end choice are shared by all dialogs.
std::deque<std::string> g_script;
int g_frontEnd = WIN_FRONT_AUTO;

// Template items without an id of their own are numbered from here.
constexpr int ANONYMOUS_ID = 0x10000;

// ---- internal functions ----------------------------------------------------

const winDLGCONTROL* find(const winDIALOG* d, int id) { return _winDialogFind(const_cast<winDIALOG*>(d), id); }

bool isList(const winDLGCONTROL* c) { return c && (c->kind == WIN_CTL_COMBO || c->kind == WIN_CTL_LIST); }

bool validIndex(const winDLGCONTROL* c, int index) {
  return isList(c) && index >= 0 && static_cast<size_t>(index) < c->items.size();
}

// Accepts null, so the result of a search can be passed straight in. Only user actions ask this;
// the program may change a disabled or hidden control.
bool takesAction(const winDLGCONTROL* c) { return c && c->enabled && c->visible; }

// Reads a decimal number (with sign) and the blanks after it; false when none.
bool number(const char*& s, long* out) {
  while (*s == ' ') ++s;
  char* end;
  long v = std::strtol(s, &end, 10);
  // strtol leaves end at the start when it reads no digits, which tells a missing number from a
  // real 0.
  if (end == s) return false;
  s = end;
  // One blank at most is taken here: in "text 5  ab" the second blank stays and becomes the first
  // typed character.
  if (*s == ' ') ++s;
  *out = v;
  return true;
}

// Applies one line; returns the run's result, or WIN_DLG_STAY.
int apply(winDIALOG* d, const std::string& line) {
  const char* s = line.c_str();
  // Matches a whole word, so "press 1" passes and "pressed 1" does not. The position moves only on
  // a match, which leaves it at the start for the next word tried.
  auto word = [&](const char* w) {
    size_t n = std::char_traits<char>::length(w);
    if (line.compare(0, n, w) != 0 || (line.size() > n && line[n] != ' ')) return false;
    s += n;
    return true;
  };
  long id, v;
  if (word("press")) {
    if (!number(s, &id) || id <= 0) return WIN_DLG_STAY;
    const winDLGCONTROL* c = find(d, static_cast<int>(id));
    // A command without a button of its own (Esc's 2) is pressed all the same.
    if (c && !(takesAction(c) && c->kind == WIN_CTL_BUTTON)) return WIN_DLG_STAY;
    return _winDialogAct(d, static_cast<int>(id), WIN_NOTIFY_PRESS);
  }
  if (word("check")) {
    winDLGCONTROL* c = number(s, &id) ? _winDialogFind(d, static_cast<int>(id)) : nullptr;
    // A line that asks for the state the box already has is dropped without a notification. Any
    // number other than 0 counts as ticked.
    if (takesAction(c) && c->kind == WIN_CTL_CHECK && number(s, &v) && (v ? 1 : 0) != c->checked) {
      c->checked = v ? 1 : 0;
      return _winDialogAct(d, c->id, WIN_NOTIFY_CHECK);
    }
  } else if (word("select")) {
    winDLGCONTROL* c = number(s, &id) ? _winDialogFind(d, static_cast<int>(id)) : nullptr;
    // validIndex also checks the kind, so only combo boxes and lists get past it. Selecting the
    // item that is already selected still notifies the procedure.
    if (takesAction(c) && number(s, &v) && validIndex(c, static_cast<int>(v))) {
      c->selected = static_cast<int>(v);
      return _winDialogAct(d, c->id, WIN_NOTIFY_SELECT);
    }
  } else if (word("text")) {
    // Typed as a user types: into an edit field only, what it takes.
    winDLGCONTROL* c = number(s, &id) ? _winDialogFind(d, static_cast<int>(id)) : nullptr;
    if (!takesAction(c) || c->kind != WIN_CTL_EDIT) return WIN_DLG_STAY;
    std::string typed;
    // Refused characters are skipped and do not count towards the limit: with limit 3 and digits
    // only, "12a45" gives "124". A line without any text empties the field.
    for (const char* p = s; *p && static_cast<int>(typed.size()) < c->limit; ++p)
      if (_winEditTakes(*c, static_cast<unsigned char>(*p))) typed += *p;
    c->text = typed;
    return _winDialogAct(d, c->id, WIN_NOTIFY_CHANGE);
  }
  return WIN_DLG_STAY;
}

}  // namespace

// ---- module functions --------------------------------------------------------

winDLGCONTROL* _winDialogFind(winDIALOG* d, int id) {
  if (!d) return nullptr;
  // The result points into the control vector, so it must not be kept across the adding of another
  // control, which may move them all.
  for (winDLGCONTROL& c : d->controls)
    if (c.id == id) return &c;
  return nullptr;
}

int _winDialogAct(winDIALOG* d, int id, int notify) {
  // A procedure decides alone, even for a press. Without one, a press ends the run with its id and
  // other actions keep the dialog open.
  if (d->proc) return d->proc(d, id, notify, d->procUser);
  return notify == WIN_NOTIFY_PRESS ? id : WIN_DLG_STAY;
}

int _winDialogScriptStep(winDIALOG* d) {
  if (g_script.empty()) return WIN_DLG_STAY;
  // The line leaves the queue before it is applied, so a procedure that queues more lines or runs
  // another dialog does not meet it again.
  std::string line = std::move(g_script.front());
  g_script.pop_front();
  return apply(d, line);
}

bool _winDialogScriptQueued() { return !g_script.empty(); }

bool _winEditTakes(const winDLGCONTROL& c, unsigned ch) {
  // Control characters and DEL are refused in every edit field. Bytes from 0x80 up are text of the
  // code page and pass unless the field takes digits only.
  if (ch < 0x20 || ch == 0x7F) return false;
  return !(c.style & WIN_DS_NUMBER) || (ch >= '0' && ch <= '9');
}

int _winDialogNobody(winDIALOG* d, bool quit) {
  const std::string caption = winCodePageToUtf8(d->caption, d->codePage);
  // A quit signal comes before the unattended answer, and neither path calls the procedure. With
  // no quit and no unattended answer, WIN_DLG_STAY tells the caller that nothing was decided.
  if (quit) {
    std::fprintf(stderr, "[dialog %i] %s: quit signal %i, closed\n", d->templateId, caption.c_str(),
                 static_cast<int>(winQuitSignal()));
    return WIN_DLG_CANCEL;
  }
  if (!d->unattended) return WIN_DLG_STAY;
  std::fprintf(stderr, "[dialog %i, default %i] %s: nobody there to answer, %i taken\n", d->templateId,
               d->defaultButton, caption.c_str(), d->unattended);
  return d->unattended;
}

int _winDialogRunScript(winDIALOG* d) {
  while (!g_script.empty()) {
    // Checked before each line, so a signal that arrives during the script ends the run and leaves
    // the remaining lines queued.
    if (winQuitSignal()) return _winDialogNobody(d, true);
    std::string line = std::move(g_script.front());
    g_script.pop_front();
    int result = apply(d, line);
    if (result != WIN_DLG_STAY) return result;
  }
  if (winQuitSignal()) return _winDialogNobody(d, true);
  if (d->unattended) return _winDialogNobody(d, false);
  // No one there: the default button, then Esc, then Esc's answer.
  const winDLGCONTROL* def = find(d, d->defaultButton);
  // A default id without a control is pressed as a command, but a disabled or hidden default
  // button is passed over and the run goes on to Esc.
  if (!def || takesAction(def)) {
    const int result = _winDialogAct(d, d->defaultButton, WIN_NOTIFY_PRESS);
    if (result != WIN_DLG_STAY) return result;
  }
  const int result = _winDialogAct(d, WIN_DLG_CANCEL, WIN_NOTIFY_PRESS);
  // A procedure that keeps the dialog open even on Esc cannot hold the run: nobody is left to act,
  // so cancel is the answer.
  return result != WIN_DLG_STAY ? result : WIN_DLG_CANCEL;
}

// ---- public functions ------------------------------------------------------

winDIALOG* winDialogCreate(const char* caption) {
  auto* d = new winDIALOG;
  d->caption = caption ? caption : "";
  return d;
}

winDIALOG* winDialogFromTemplate(const winDLGTEMPLATE& t) {
  winDIALOG* d = winDialogCreate(t.caption);
  d->templateId = t.id;
  d->width = t.width;
  d->height = t.height;
  int anonymous = ANONYMOUS_ID;
  for (int i = 0; i < t.count; ++i) {
    const winDLGITEM& item = t.items[i];
    // Items without an id get 0x10000, 0x10001 and so on in template order, so several labels can
    // share id 0 in the template without clashing.
    const int id = item.id > 0 ? item.id : anonymous++;
    // One item that cannot be added discards the whole dialog, so a caller gets either all the
    // controls or null.
    if (!winDialogAddControl(d, id, item.kind, item.text)) {
      winDialogDestroy(d);
      return nullptr;
    }
    // Searched again for each item because adding a control may have moved the earlier ones in
    // memory.
    winDLGCONTROL* c = _winDialogFind(d, id);
    c->x = item.x;
    c->y = item.y;
    c->width = item.width;
    c->height = item.height;
    c->textId = item.textId;
    c->style = item.style;
    c->visible = !(item.style & WIN_DS_HIDDEN);
    // With several items marked as default, the last one wins.
    if (item.style & WIN_DS_DEFAULT) d->defaultButton = id;
  }
  return d;
}

void winDialogDestroy(winDIALOG* dialog) { delete dialog; }

bool winDialogAddControl(winDIALOG* d, int id, int kind, const char* text) {
  // The range test relies on the control kinds being consecutive from WIN_CTL_TEXT to
  // WIN_CTL_EDIT. A repeated id is refused because a search would only ever reach the first
  // control.
  if (!d || id < 1 || kind < WIN_CTL_TEXT || kind > WIN_CTL_EDIT || find(d, id)) return false;
  winDLGCONTROL c;
  c.id = id;
  c.kind = kind;
  c.text = text ? text : "";
  d->controls.push_back(std::move(c));
  return true;
}

bool winDialogPlaceControl(winDIALOG* d, int id, int x, int y, int width, int height) {
  winDLGCONTROL* c = _winDialogFind(d, id);
  if (!c) return false;
  c->x = x;
  c->y = y;
  c->width = width;
  c->height = height;
  return true;
}

bool winDialogControlRect(const winDIALOG* d, int id, int* x, int* y, int* width, int* height) {
  const winDLGCONTROL* c = find(d, id);
  // For a missing control the outputs are left as they were; a caller may pass null for values it
  // does not need.
  if (!c) return false;
  if (x) *x = c->x;
  if (y) *y = c->y;
  if (width) *width = c->width;
  if (height) *height = c->height;
  return true;
}

uint32_t winDialogControlStyle(const winDIALOG* d, int id) {
  const winDLGCONTROL* c = find(d, id);
  return c ? c->style : 0;
}

void winDialogSetSize(winDIALOG* d, int width, int height) {
  if (!d) return;
  d->width = width;
  d->height = height;
}

void winDialogGetSize(const winDIALOG* d, int* width, int* height) {
  if (width) *width = d ? d->width : 0;
  if (height) *height = d ? d->height : 0;
}

void winDialogSetCodePage(winDIALOG* d, int32_t codePage) {
  if (d) d->codePage = codePage;
}

int32_t winDialogCodePage(const winDIALOG* d) { return d ? d->codePage : WIN_CP_LATIN; }

void winDialogSetTexts(winDIALOG* d, int captionId, winDLGTEXTFN lookup, void* user) {
  if (!d || !lookup) return;
  // A null from the lookup keeps the current text, so a partly filled text table still leaves the
  // template's own words in place.
  if (captionId)
    if (const char* text = lookup(captionId, user)) d->caption = text;
  for (winDLGCONTROL& c : d->controls)
    if (c.textId)
      if (const char* text = lookup(c.textId, user)) c.text = text;
}

bool winEnableItem(winDIALOG* d, int id, int enable) {
  winDLGCONTROL* c = _winDialogFind(d, id);
  if (!c) return false;
  c->enabled = enable != 0;
  return true;
}

int winIsItemEnabled(const winDIALOG* d, int id) {
  const winDLGCONTROL* c = find(d, id);
  return c && c->enabled ? 1 : 0;
}

bool winShowItem(winDIALOG* d, int id, int show) {
  winDLGCONTROL* c = _winDialogFind(d, id);
  if (!c) return false;
  c->visible = show != 0;
  return true;
}

int winIsItemVisible(const winDIALOG* d, int id) {
  const winDLGCONTROL* c = find(d, id);
  return c && c->visible ? 1 : 0;
}

int winDialogControlKind(const winDIALOG* d, int id) {
  const winDLGCONTROL* c = find(d, id);
  return c ? c->kind : WIN_CTL_NONE;
}

std::vector<int> winDialogControlIds(const winDIALOG* d) {
  std::vector<int> ids;
  if (d)
    for (const winDLGCONTROL& c : d->controls) ids.push_back(c.id);
  return ids;
}

bool winSetItemText(winDIALOG* d, int id, const char* text) {
  if (!d) return false;
  if (id == 0) {
    d->caption = text ? text : "";
    return true;
  }
  winDLGCONTROL* c = _winDialogFind(d, id);
  if (!c) return false;
  c->text = text ? text : "";
  return true;
}

bool winGetItemText(const winDIALOG* d, int id, std::string* out) {
  if (!d || !out) return false;
  if (id == 0) {
    *out = d->caption;
    return true;
  }
  const winDLGCONTROL* c = find(d, id);
  if (!c) return false;
  *out = c->text;
  return true;
}

bool winSetEditLimit(winDIALOG* d, int id, int limit) {
  winDLGCONTROL* c = _winDialogFind(d, id);
  // The limit applies to the next typed text; what the field already holds is not cut.
  if (!c || c->kind != WIN_CTL_EDIT || limit < 1) return false;
  c->limit = limit;
  return true;
}

bool winSetCheck(winDIALOG* d, int id, int checked) {
  winDLGCONTROL* c = _winDialogFind(d, id);
  if (!c || c->kind != WIN_CTL_CHECK) return false;
  c->checked = checked ? 1 : 0;
  return true;
}

int winGetCheck(const winDIALOG* d, int id) {
  const winDLGCONTROL* c = find(d, id);
  return c && c->kind == WIN_CTL_CHECK ? c->checked : 0;
}

int winItemAdd(winDIALOG* d, int id, const char* text) {
  winDLGCONTROL* c = _winDialogFind(d, id);
  if (!isList(c)) return WIN_ITEM_ERR;
  winDLGITEMSTATE item{text ? text : "", 0};
  // An unsorted list appends, so the indices handed out earlier stay valid. In a sorted list an
  // insertion shifts the later ones, so data should be set with the returned index before the next
  // add.
  if (!(c->style & WIN_DS_SORTED)) {
    c->items.push_back(std::move(item));
    return static_cast<int>(c->items.size() - 1);
  }
  // A sorted list puts the item after those that do not sort after it.
  auto at = std::upper_bound(c->items.begin(), c->items.end(), item,
                             [](const winDLGITEMSTATE& a, const winDLGITEMSTATE& b) { return a.text < b.text; });
  const int index = static_cast<int>(at - c->items.begin());
  c->items.insert(at, std::move(item));
  // Keeps the selection on the same item: with "a" and "c" and index 1 selected, adding "b"
  // returns 1 and moves the selection to 2, still "c". No selection is -1 and stays so.
  if (c->selected >= index) ++c->selected;
  return index;
}

bool winItemSetData(winDIALOG* d, int id, int index, intptr_t data) {
  winDLGCONTROL* c = _winDialogFind(d, id);
  if (!validIndex(c, index)) return false;
  c->items[static_cast<size_t>(index)].data = data;
  return true;
}

intptr_t winItemGetData(const winDIALOG* d, int id, int index) {
  const winDLGCONTROL* c = find(d, id);
  // An item whose data is -1 reads the same as a missing item, so check the index against
  // winItemCount where that value can occur.
  return validIndex(c, index) ? c->items[static_cast<size_t>(index)].data : WIN_ITEM_ERR;
}

int winItemCount(const winDIALOG* d, int id) {
  const winDLGCONTROL* c = find(d, id);
  return isList(c) ? static_cast<int>(c->items.size()) : WIN_ITEM_ERR;
}

bool winItemGetText(const winDIALOG* d, int id, int index, std::string* out) {
  const winDLGCONTROL* c = find(d, id);
  if (!out || !validIndex(c, index)) return false;
  *out = c->items[static_cast<size_t>(index)].text;
  return true;
}

int winItemGetSel(const winDIALOG* d, int id) {
  const winDLGCONTROL* c = find(d, id);
  // The same value means no selection and not a list; winItemCount tells the two apart.
  return isList(c) ? c->selected : WIN_ITEM_ERR;
}

bool winItemSetSel(winDIALOG* d, int id, int index) {
  winDLGCONTROL* c = _winDialogFind(d, id);
  if (!isList(c)) return false;
  if (index == -1) {
    c->selected = WIN_ITEM_ERR;
    return true;
  }
  // Apart from -1, an index out of range is refused and the old selection stays.
  if (!validIndex(c, index)) return false;
  c->selected = index;
  return true;
}

void winItemReset(winDIALOG* d, int id) {
  winDLGCONTROL* c = _winDialogFind(d, id);
  if (!isList(c)) return;
  c->items.clear();
  // The selection goes with the items, or it would point past the end of the empty list.
  c->selected = WIN_ITEM_ERR;
}

void winDialogSetDefaultButton(winDIALOG* d, int id) {
  if (d) d->defaultButton = id;
}

int winDialogDefaultButton(const winDIALOG* d) { return d ? d->defaultButton : 0; }

void winDialogSetProc(winDIALOG* d, winDLGPROC proc, void* user) {
  if (!d) return;
  d->proc = proc;
  d->procUser = user;
}

void winDialogSetUnattended(winDIALOG* d, int answer) {
  // Zero means no unattended answer, so negative values are stored as zero too.
  if (d) d->unattended = answer > 0 ? answer : 0;
}

int winDialogUnattended(const winDIALOG* d) { return d ? d->unattended : 0; }

void winDialogSetFrontEnd(int frontEnd) { g_frontEnd = frontEnd; }

int winDialogFrontEnd() {
  // A front end set explicitly wins even when headless or with lines queued. In automatic mode a
  // single queued line is enough to choose the script, display or not.
  if (g_frontEnd != WIN_FRONT_AUTO) return g_frontEnd;
  return winIsHeadless() || !g_script.empty() ? WIN_FRONT_SCRIPT : WIN_FRONT_IMGUI;
}

void winDialogPushScript(const char* line) {
  if (line) g_script.emplace_back(line);
}

void winDialogClearScript() { g_script.clear(); }

int winDialogRun(winDIALOG* d) {
  if (!d) return WIN_ITEM_ERR;
  // Tested before a front end is chosen, so no window opens once a quit signal has come.
  if (winQuitSignal()) return _winDialogNobody(d, true);
  if (winDialogFrontEnd() == WIN_FRONT_IMGUI) {
    const int result = _winDialogRunImGui(d);
    // A negative result means that no window could be made; the run then goes on with the script
    // below instead of failing.
    if (result >= 0) return result;
    std::fprintf(stderr, "dialog \"%s\": no window to show it in, its default answer is taken\n",
                 winCodePageToUtf8(d->caption, d->codePage).c_str());
  }
  const int result = _winDialogRunScript(d);
  // Headless, like a box, the dialog says what it answered.
  if (winIsHeadless())
    std::fprintf(stderr, "[dialog %i, default %i] %s -> %i\n", d->templateId, d->defaultButton,
                 winCodePageToUtf8(d->caption, d->codePage).c_str(), result);
  return result;
}

int winDialogTemplateId(const winDIALOG* d) { return d ? d->templateId : 0; }
