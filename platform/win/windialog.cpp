// The dialog model and its scripted front end. Controls live in creation
// order in a small vector (a dialog has a few dozen at most); the script
// queue is process-wide, like the user in front of the screen.
#include "platform/win/windialog.h"

#include <cstdlib>
#include <deque>

// ---- types -----------------------------------------------------------------

namespace {

struct Item {
  std::string text;
  intptr_t data = 0;
};

struct Control {
  int id = 0;
  int kind = WIN_CTL_NONE;
  std::string text;
  int checked = 0;
  std::vector<Item> items;
  int selected = WIN_ITEM_ERR;
};

}  // namespace

struct winDIALOG {
  std::string caption;
  std::vector<Control> controls;
  int defaultButton = 1;
};

// ---- state -----------------------------------------------------------------

namespace {

std::deque<std::string> g_script;

// ---- internal functions ----------------------------------------------------

Control* find(winDIALOG* d, int id) {
  if (!d) return nullptr;
  for (Control& c : d->controls)
    if (c.id == id) return &c;
  return nullptr;
}

const Control* find(const winDIALOG* d, int id) { return find(const_cast<winDIALOG*>(d), id); }

bool isList(const Control* c) { return c && (c->kind == WIN_CTL_COMBO || c->kind == WIN_CTL_LIST); }

bool validIndex(const Control* c, int index) {
  return isList(c) && index >= 0 && static_cast<size_t>(index) < c->items.size();
}

// Reads a decimal number (with sign) and the blanks after it; false when none.
bool number(const char*& s, long* out) {
  while (*s == ' ') ++s;
  char* end;
  long v = std::strtol(s, &end, 10);
  if (end == s) return false;
  s = end;
  if (*s == ' ') ++s;
  *out = v;
  return true;
}

// Applies one line; returns the id pressed, or 0.
int apply(winDIALOG* d, const std::string& line) {
  const char* s = line.c_str();
  auto word = [&](const char* w) {
    size_t n = std::char_traits<char>::length(w);
    if (line.compare(0, n, w) != 0 || (line.size() > n && line[n] != ' ')) return false;
    s += n;
    return true;
  };
  long id, v;
  if (word("press")) return number(s, &id) && id > 0 ? static_cast<int>(id) : 0;
  if (word("check")) {
    if (number(s, &id) && number(s, &v)) winSetCheck(d, static_cast<int>(id), static_cast<int>(v));
  } else if (word("select")) {
    if (number(s, &id) && number(s, &v)) winItemSetSel(d, static_cast<int>(id), static_cast<int>(v));
  } else if (word("text")) {
    if (number(s, &id)) winSetItemText(d, static_cast<int>(id), s);
  }
  return 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

winDIALOG* winDialogCreate(const char* caption) {
  auto* d = new winDIALOG;
  d->caption = caption ? caption : "";
  return d;
}

void winDialogDestroy(winDIALOG* dialog) { delete dialog; }

bool winDialogAddControl(winDIALOG* d, int id, int kind, const char* text) {
  if (!d || id < 1 || kind < WIN_CTL_TEXT || kind > WIN_CTL_LIST || find(d, id)) return false;
  Control c;
  c.id = id;
  c.kind = kind;
  c.text = text ? text : "";
  d->controls.push_back(std::move(c));
  return true;
}

int winDialogControlKind(const winDIALOG* d, int id) {
  const Control* c = find(d, id);
  return c ? c->kind : WIN_CTL_NONE;
}

std::vector<int> winDialogControlIds(const winDIALOG* d) {
  std::vector<int> ids;
  if (d)
    for (const Control& c : d->controls) ids.push_back(c.id);
  return ids;
}

bool winSetItemText(winDIALOG* d, int id, const char* text) {
  if (!d) return false;
  if (id == 0) {
    d->caption = text ? text : "";
    return true;
  }
  Control* c = find(d, id);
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
  const Control* c = find(d, id);
  if (!c) return false;
  *out = c->text;
  return true;
}

bool winSetCheck(winDIALOG* d, int id, int checked) {
  Control* c = find(d, id);
  if (!c || c->kind != WIN_CTL_CHECK) return false;
  c->checked = checked ? 1 : 0;
  return true;
}

int winGetCheck(const winDIALOG* d, int id) {
  const Control* c = find(d, id);
  return c && c->kind == WIN_CTL_CHECK ? c->checked : 0;
}

int winItemAdd(winDIALOG* d, int id, const char* text) {
  Control* c = find(d, id);
  if (!isList(c)) return WIN_ITEM_ERR;
  c->items.push_back(Item{text ? text : "", 0});
  return static_cast<int>(c->items.size() - 1);
}

bool winItemSetData(winDIALOG* d, int id, int index, intptr_t data) {
  Control* c = find(d, id);
  if (!validIndex(c, index)) return false;
  c->items[static_cast<size_t>(index)].data = data;
  return true;
}

intptr_t winItemGetData(const winDIALOG* d, int id, int index) {
  const Control* c = find(d, id);
  return validIndex(c, index) ? c->items[static_cast<size_t>(index)].data : WIN_ITEM_ERR;
}

int winItemCount(const winDIALOG* d, int id) {
  const Control* c = find(d, id);
  return isList(c) ? static_cast<int>(c->items.size()) : WIN_ITEM_ERR;
}

bool winItemGetText(const winDIALOG* d, int id, int index, std::string* out) {
  const Control* c = find(d, id);
  if (!out || !validIndex(c, index)) return false;
  *out = c->items[static_cast<size_t>(index)].text;
  return true;
}

int winItemGetSel(const winDIALOG* d, int id) {
  const Control* c = find(d, id);
  return isList(c) ? c->selected : WIN_ITEM_ERR;
}

bool winItemSetSel(winDIALOG* d, int id, int index) {
  Control* c = find(d, id);
  if (!isList(c)) return false;
  if (index == -1) {
    c->selected = WIN_ITEM_ERR;
    return true;
  }
  if (!validIndex(c, index)) return false;
  c->selected = index;
  return true;
}

void winItemReset(winDIALOG* d, int id) {
  Control* c = find(d, id);
  if (!isList(c)) return;
  c->items.clear();
  c->selected = WIN_ITEM_ERR;
}

void winDialogSetDefaultButton(winDIALOG* d, int id) {
  if (d) d->defaultButton = id;
}

void winDialogPushScript(const char* line) {
  if (line) g_script.emplace_back(line);
}

void winDialogClearScript() { g_script.clear(); }

int winDialogRun(winDIALOG* d) {
  if (!d) return WIN_ITEM_ERR;
  while (!g_script.empty()) {
    std::string line = std::move(g_script.front());
    g_script.pop_front();
    int pressed = apply(d, line);
    if (pressed) return pressed;
  }
  return d->defaultButton;
}
