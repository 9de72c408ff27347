// Message boxes over SDL_ShowMessageBox with a headless form, and the debugger trap.
#include "platform/win/winbox.h"

#include <SDL.h>

#include "platform/win/winquit.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

// Answers message boxes and stops in an attached debugger. winMessageBox takes one of three
// routes: an immediate answer once a quit signal has come, a scripted or default answer when
// headless, or an SDL dialog, which falls back to the headless route if SDL cannot show it. The
// routes share one table of buttons per style and end at the observer. The headless setting, reply
// queue and observer are process-wide and unlocked, so they must be set before the box they are
// meant for.
int g_headless = -1;  // -1 automatic
std::deque<int> g_replies;
winBoxObserver g_observer = nullptr;

// Only the first `count` entries of both arrays are meaningful; the rest are zero or null.
struct ButtonSet {
  int count;
  int ids[3];
  const char* names[3];
};

ButtonSet buttonsFor(uint32_t style) {
  // The mask drops icon and default-button bits: 0x134 gives 4, Yes and No. An unknown set becomes
  // a lone OK, so a box has at least one button.
  switch (style & 0x0F) {
    case WIN_MB_OKCANCEL: return {2, {WIN_IDOK, WIN_IDCANCEL}, {"OK", "Cancel"}};
    case WIN_MB_ABORTRETRYIGNORE:
      return {3, {WIN_IDABORT, WIN_IDRETRY, WIN_IDIGNORE}, {"Abort", "Retry", "Ignore"}};
    case WIN_MB_YESNOCANCEL: return {3, {WIN_IDYES, WIN_IDNO, WIN_IDCANCEL}, {"Yes", "No", "Cancel"}};
    case WIN_MB_YESNO: return {2, {WIN_IDYES, WIN_IDNO}, {"Yes", "No"}};
    case WIN_MB_RETRYCANCEL: return {2, {WIN_IDRETRY, WIN_IDCANCEL}, {"Retry", "Cancel"}};
    default: return {1, {WIN_IDOK}, {"OK"}};
  }
}

int defaultIndex(uint32_t style, int count) {
  int idx = 0;
  if (style & WIN_MB_DEFBUTTON3) idx = 2;
  else if (style & WIN_MB_DEFBUTTON2) idx = 1;
  // A default beyond the last button falls back to the first: WIN_MB_DEFBUTTON3 on a Yes/No box
  // gives index 2 of 2, so Yes.
  return idx < count ? idx : 0;
}

bool answerAllowed(const ButtonSet& b, int answer) {
  for (int i = 0; i < b.count; ++i)
    if (b.ids[i] == answer) return true;
  return false;
}

// SDL wants UTF-8; box texts are Latin-1 code-page text.
std::string toUtf8(const char* s) {
  std::string out;
  if (!s) return out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else {
      // Latin-1 bytes equal their code points, so two UTF-8 bytes are enough: 0xE9 becomes 0xC3
      // 0xA9.
      out += static_cast<char>(0xC0 | (*p >> 6));
      out += static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  return out;
}

// After a quit signal nobody answers: Cancel or No where the box has them.
int quitAnswer(const ButtonSet& b) {
  // Cancel is tried before No, so Yes/No/Cancel answers Cancel. A box with neither, such as
  // Abort/Retry/Ignore, gives its first button.
  for (int wanted : {WIN_IDCANCEL, WIN_IDNO})
    if (answerAllowed(b, wanted)) return wanted;
  return b.ids[0];
}

int headlessBox(const char* text, const char* caption, uint32_t style) {
  ButtonSet b = buttonsFor(style);
  int answer = b.ids[defaultIndex(style, b.count)];
  // A queued reply serves one box and goes before the environment's, which stays for later boxes
  // and counts only where the box has that button.
  if (!g_replies.empty()) {
    answer = g_replies.front();
    g_replies.pop_front();
  } else if (const char* env = std::getenv("DROVAK_BOX_REPLY")) {
    int a = std::atoi(env);
    if (answerAllowed(b, a)) answer = a;
  }
  std::fprintf(stderr, "[box] %s: %s -> %d\n", caption ? caption : "", text ? text : "", answer);
  return answer;
}

}  // namespace

int winBoxDefaultAnswer(uint32_t style) {
  ButtonSet b = buttonsFor(style);
  return b.ids[defaultIndex(style, b.count)];
}

void winSetHeadless(int headless) { g_headless = headless; }

bool winIsHeadless() {
  if (g_headless >= 0) return g_headless != 0;
  const char* h = std::getenv("DROVAK_HEADLESS");
  // An empty value counts as unset and leaves the choice to the checks below.
  if (h && *h) return std::strcmp(h, "0") != 0;
  const char* drv = std::getenv("SDL_VIDEODRIVER");
  if (drv && (std::strcmp(drv, "offscreen") == 0 || std::strcmp(drv, "dummy") == 0)) return true;
  return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

void winPushBoxReply(int answer) { g_replies.push_back(answer); }
void winClearBoxReplies() { g_replies.clear(); }

winBoxObserver winSetBoxObserver(winBoxObserver observer) {
  winBoxObserver prev = g_observer;
  g_observer = observer;
  return prev;
}

int winMessageBox(void* owner, const char* text, const char* caption, uint32_t style) {
  int answer;
  // Tested before the headless route, so queued replies are not used up after a quit signal.
  if (winQuitSignal()) {
    answer = quitAnswer(buttonsFor(style));
    std::fprintf(stderr, "[box] %s: %s -> %d (quit signal)\n", caption ? caption : "", text ? text : "", answer);
  } else if (winIsHeadless()) {
    answer = headlessBox(text, caption, style);
  } else {
    ButtonSet b = buttonsFor(style);
    int def = defaultIndex(style, b.count);
    SDL_MessageBoxButtonData buttons[3];
    // SDL lays buttons out in array order on X11; keep the reading order.
    for (int i = 0; i < b.count; ++i) {
      buttons[i].flags = 0;
      if (i == def) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (b.ids[i] == WIN_IDCANCEL || b.ids[i] == WIN_IDNO || b.count == 1)
        buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      buttons[i].buttonid = b.ids[i];
      buttons[i].text = b.names[i];
    }
    uint32_t icon = style & 0xF0;
    SDL_MessageBoxData data{};
    data.flags = icon == WIN_MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                 : icon == WIN_MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    data.window = static_cast<SDL_Window*>(owner);
    // These strings must outlive the SDL call, since `data` holds only their pointers.
    std::string t = toUtf8(text), c = toUtf8(caption);
    data.title = c.c_str();
    data.message = t.c_str();
    data.numbuttons = b.count;
    data.buttons = buttons;
    int pressed = -1;
    // The platform's box waits where no event of ours reaches: a quit
    // signal meanwhile ends the process.
    winQuitBlockingBegin();
    const int shown = SDL_ShowMessageBox(&data, &pressed);
    winQuitBlockingEnd();
    if (shown != 0) {
      // No way to show it: fall back to the text on stderr.
      answer = headlessBox(text, caption, style);
    } else {
      // SDL reports -1 when the box was closed without a button; the default button then stands
      // in.
      answer = pressed < 0 ? b.ids[def] : pressed;
    }
  }
  if (g_observer) g_observer(text, caption, style, answer);
  return answer;
}

bool winDebuggerAttached() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  bool attached = false;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      // The field holds the tracer's process id, 0 when there is none.
      attached = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(f);
  return attached;
}

bool winDebugBreak() {
  // Without a debugger, SIGTRAP's default action would end the process.
  if (!winDebuggerAttached()) return false;
  std::raise(SIGTRAP);
  return true;
}
