// The ImGui front end of the dialog model: a modal loop in an SDL window of
// its own with an OpenGL context, one ImGui context a run (a dialog opened
// from another's procedure nests its own), DejaVu Sans at the character
// cell's height with the Latin and Cyrillic glyphs, controls placed by their
// dialog units. Enter presses the default button, Esc and closing press 2.
// Texts are drawn in UTF-8 made from the dialog's code page.
#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>  // ImTextCharFromUtf8

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/windialog_local.h"
#include "platform/win/winquit.h"

// ---- types -----------------------------------------------------------------

namespace {

struct Run {
  winDIALOG* dialog = nullptr;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ImGuiContext* imgui = nullptr;
  int result = WIN_DLG_STAY;
  int width = 0, height = 0;
  // The mouse as this window's events tell it: the backend of this ImGui
  // asks SDL's global state, which events fed by a test never reach.
  float mouseX = -1, mouseY = -1;
  bool mousePressed = false, mouseHeld = false;
  // Other windows' own events (shown, focus, size, close) wait for them;
  // their input is dropped, the dialog being modal.
  std::vector<SDL_Event> deferred;
  std::vector<SDL_Event> keyUps;  // handed to ImGui after the next frame
};

// ---- state -----------------------------------------------------------------

Run* g_run = nullptr;  // the innermost run
using winDLGFRAMEHOOK = void (*)(winDIALOG* dialog, int frame, void* user);
winDLGFRAMEHOOK g_hook = nullptr;
void* g_hookUser = nullptr;
// The texts of the frame being drawn, measured where they go (for the hook).
std::vector<winDLGDRAWNTEXT> g_drawn;

constexpr const char* FONT_FILES[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};
// Latin-1 with the code pages' punctuation and the euro sign, and Cyrillic.
constexpr ImWchar GLYPHS[] = {0x0020, 0x00FF, 0x0152, 0x0192, 0x02C6, 0x02DC, 0x0400,
                              0x052F, 0x2013, 0x2122, 0x20AC, 0x20AC, 0};
constexpr uint32_t IDLE_WAIT_MS = 50;
// A raise asked by another thread, served by the run's next frame.
std::atomic<bool> g_raise{false};

// Colours of the platform's classic dialogs.
const ImVec4 FACE(0.94f, 0.94f, 0.94f, 1.0f);
const ImVec4 INK(0.0f, 0.0f, 0.0f, 1.0f);
const ImVec4 BUTTON(0.88f, 0.88f, 0.88f, 1.0f);
const ImVec4 FIELD(1.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 HOVER(0.90f, 0.94f, 0.99f, 1.0f);
const ImVec4 PRESSED(0.80f, 0.89f, 0.97f, 1.0f);
const ImVec2 FIELD_PADDING(3, 1);               // a read-only field's text from its frame
const ImVec4 ACCENT(0.0f, 0.47f, 0.84f, 1.0f);  // default button's frame, ticks, selection

// ---- internal functions ----------------------------------------------------

std::string utf8(const winDIALOG* d, const std::string& text) { return winCodePageToUtf8(text, d->codePage); }

void setStyle() {
  ImGui::StyleColorsLight();
  ImGuiStyle& s = ImGui::GetStyle();
  s.WindowRounding = 0;
  s.FrameRounding = 2;
  s.FrameBorderSize = 1;
  s.WindowPadding = ImVec2(0, 0);
  s.FramePadding = ImVec2(4, 2);
  ImVec4* c = s.Colors;
  c[ImGuiCol_WindowBg] = FACE;
  c[ImGuiCol_PopupBg] = FIELD;
  c[ImGuiCol_ChildBg] = FIELD;
  c[ImGuiCol_Text] = INK;
  c[ImGuiCol_Button] = BUTTON;
  c[ImGuiCol_ButtonHovered] = HOVER;
  c[ImGuiCol_ButtonActive] = PRESSED;
  c[ImGuiCol_FrameBg] = FIELD;
  c[ImGuiCol_FrameBgHovered] = FIELD;
  c[ImGuiCol_FrameBgActive] = FIELD;
  c[ImGuiCol_CheckMark] = ACCENT;
  c[ImGuiCol_Border] = ImVec4(0.48f, 0.48f, 0.48f, 1.0f);
  c[ImGuiCol_Header] = PRESSED;
  c[ImGuiCol_HeaderHovered] = HOVER;
  c[ImGuiCol_HeaderActive] = PRESSED;
}

bool open(Run& run) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const winDIALOG* d = run.dialog;
  run.width = winDlgPixelsX(d->width > 0 ? d->width : 200);
  run.height = winDlgPixelsY(d->height > 0 ? d->height : 60);
  run.window = SDL_CreateWindow(utf8(d, d->caption).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                run.width, run.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!run.window) return false;
  run.context = SDL_GL_CreateContext(run.window);
  if (!run.context) return false;
  SDL_GL_MakeCurrent(run.window, run.context);
  run.imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(run.imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // a dialog keeps no layout file
  io.LogFilename = nullptr;
  for (const char* file : FONT_FILES)
    if (SDL_RWops* probe = SDL_RWFromFile(file, "rb")) {
      SDL_RWclose(probe);
      io.Fonts->AddFontFromFileTTF(file, static_cast<float>(WIN_DLG_CELL_Y), nullptr, GLYPHS);
      break;
    }
  if (io.Fonts->Fonts.empty()) io.Fonts->AddFontDefault();
  setStyle();
  return ImGui_ImplSDL2_InitForOpenGL(run.window, run.context) && ImGui_ImplOpenGL3_Init("#version 330 core");
}

void close(Run& run, Run* outer) {
  if (run.imgui) {
    ImGui::SetCurrentContext(run.imgui);
    if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
    if (ImGui::GetIO().BackendPlatformUserData) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(run.imgui);
  }
  if (run.context) SDL_GL_DeleteContext(run.context);
  if (run.window) SDL_DestroyWindow(run.window);
  if (outer) {
    ImGui::SetCurrentContext(outer->imgui);
    SDL_GL_MakeCurrent(outer->window, outer->context);
  }
}

ImVec2 pixels(int x, int y) {
  return ImVec2(static_cast<float>(winDlgPixelsX(x)), static_cast<float>(winDlgPixelsY(y)));
}

void act(Run& run, int id, int notify) {
  if (run.result != WIN_DLG_STAY) return;
  run.result = _winDialogAct(run.dialog, id, notify);
}

void press(Run& run, int id) {
  const winDLGCONTROL* c = _winDialogFind(run.dialog, id);
  if (id != WIN_DLG_CANCEL && !(c && c->enabled && c->visible)) return;
  act(run, id, WIN_NOTIFY_PRESS);
}

// Characters typed into an edit field: those its dialog's code page has and
// its style takes.
struct EditTyping {
  const winDLGCONTROL* control;
  int32_t codePage;
};
int editFilter(ImGuiInputTextCallbackData* data) {
  const auto* typing = static_cast<const EditTyping*>(data->UserData);
  const int32_t byte = winCodePageByte(data->EventChar, typing->codePage);
  return byte >= 0 && _winEditTakes(*typing->control, static_cast<unsigned>(byte)) ? 0 : 1;
}

// An edit field: its text in UTF-8 while ImGui edits it, back in the code
// page (at most its limit) when the user changed it.
void drawEdit(Run& run, winDLGCONTROL& c, ImVec2 size) {
  const winDIALOG* d = run.dialog;
  std::string buffer = utf8(d, c.text);
  buffer.resize(static_cast<size_t>(c.limit) * 4 + 1, '\0');
  ImGui::SetNextItemWidth(size.x);
  EditTyping typing{&c, d->codePage};
  if (!ImGui::InputText("##edit", buffer.data(), buffer.size(),
                        ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_AutoSelectAll, editFilter,
                        &typing))
    return;
  std::string text;
  for (const char* p = buffer.c_str(); *p && static_cast<int>(text.size()) < c.limit;) {
    const uint32_t point = winNextCodePoint(&p);
    const int32_t byte = point == WIN_NOT_UTF8 ? -1 : winCodePageByte(point, d->codePage);
    if (byte >= 0 && _winEditTakes(c, static_cast<unsigned>(byte))) text += static_cast<char>(byte);
  }
  if (text == c.text) return;
  c.text = text;
  act(run, c.id, WIN_NOTIFY_CHANGE);
}

// The code points of `text` the font has no glyph of, as "U+XXXX" each.
std::string missingGlyphs(const std::string& text) {
  std::string out;
  const ImFont* font = ImGui::GetFont();
  for (const char* p = text.c_str(); *p;) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, p, nullptr);
    if (n <= 0) break;
    p += n;
    if (c == ' ' || c == '\n' || c == '\r' || (c <= 0xFFFF && font->FindGlyphNoFallback(ImWchar(c)))) continue;
    char code[16];
    std::snprintf(code, sizeof code, "%sU+%04X", out.empty() ? "" : " ", c);
    out += code;
  }
  return out;
}

// A text drawn at `from` measuring `size`, let lie in `boxMin`..`boxMax`
// (window pixels); `scrolls` for a text its control clips or scrolls.
void noteText(const winDLGCONTROL& c, const std::string& text, ImVec2 from, ImVec2 size, ImVec2 boxMin,
              ImVec2 boxMax, bool scrolls) {
  if (!g_hook) return;
  winDLGDRAWNTEXT t;
  t.id = c.id;
  t.kind = c.kind;
  t.text = text;
  t.left = from.x;
  t.top = from.y;
  t.right = from.x + size.x;
  t.bottom = from.y + size.y;
  t.boxLeft = boxMin.x;
  t.boxTop = boxMin.y;
  t.boxRight = boxMax.x;
  t.boxBottom = boxMax.y;
  t.scrolls = scrolls;
  t.missing = missingGlyphs(text);
  g_drawn.push_back(std::move(t));
}

ImVec2 plus(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }

void drawText(const winDIALOG* d, const winDLGCONTROL& c, ImVec2 at, ImVec2 size) {
  const std::string text = utf8(d, c.text);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  if (c.style & WIN_DS_SUNKEN)
    draw->AddRect(ImVec2(origin.x + at.x, origin.y + at.y),
                  ImVec2(origin.x + at.x + size.x, origin.y + at.y + size.y), ImGui::GetColorU32(ImGuiCol_Border));
  float x = at.x;
  if (c.style & WIN_DS_CENTER) {
    const float w = ImGui::CalcTextSize(text.c_str(), nullptr, false, size.x).x;
    if (w < size.x) x += (size.x - w) / 2;
  }
  noteText(c, text, ImVec2(x, at.y), ImGui::CalcTextSize(text.c_str(), nullptr, false, at.x + size.x - x), at,
           plus(at, size), false);
  ImGui::SetCursorPos(ImVec2(x, at.y));
  ImGui::PushTextWrapPos(at.x + size.x);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
}

void drawControl(Run& run, winDLGCONTROL& c) {
  const winDIALOG* d = run.dialog;
  const ImVec2 at = pixels(c.x, c.y);
  const ImVec2 size = pixels(c.width, c.height);
  const std::string label = utf8(d, c.text) + "##" + std::to_string(c.id);
  ImGui::PushID(c.id);
  ImGui::BeginDisabled(!c.enabled);
  ImGui::SetCursorPos(at);
  switch (c.kind) {
    case WIN_CTL_TEXT: drawText(d, c, at, size); break;
    case WIN_CTL_BUTTON: {
      const bool isDefault = c.id == d->defaultButton;
      if (isDefault) {
        ImGui::PushStyleColor(ImGuiCol_Border, ACCENT);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
      }
      {
        // Centred in the frame less its padding; a longer label starts at
        // the padding and is cut.
        const std::string text = utf8(d, c.text);
        const ImVec2 pad = ImGui::GetStyle().FramePadding, measure = ImGui::CalcTextSize(text.c_str());
        const float x = std::max(at.x + pad.x, at.x + (size.x - measure.x) / 2);
        const float y = std::max(at.y + pad.y, at.y + (size.y - measure.y) / 2);
        noteText(c, text, ImVec2(x, y), measure, plus(at, pad),
                 ImVec2(at.x + size.x - pad.x, at.y + size.y - pad.y), false);
      }
      if (ImGui::Button(label.c_str(), size)) press(run, c.id);
      if (isDefault) {
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
      }
      break;
    }
    case WIN_CTL_CHECK: {
      bool on = c.checked != 0;
      // The box and its label keep within the row: a row lower than a
      // frame narrows the frame's padding.
      const ImGuiStyle& style = ImGui::GetStyle();
      const float padY = std::clamp((size.y - ImGui::GetFontSize()) / 2, 0.0f, style.FramePadding.y);
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, padY));
      const std::string text = utf8(d, c.text);
      noteText(c, text, ImVec2(at.x + ImGui::GetFrameHeight() + style.ItemInnerSpacing.x, at.y + padY),
               ImGui::CalcTextSize(text.c_str()), at, plus(at, size), false);
      if (ImGui::Checkbox(label.c_str(), &on)) {
        c.checked = on ? 1 : 0;
        act(run, c.id, WIN_NOTIFY_CHECK);
      }
      ImGui::PopStyleVar();
      break;
    }
    case WIN_CTL_COMBO:
    case WIN_CTL_LIST: {
      const bool combo = c.kind == WIN_CTL_COMBO;
      const std::string shown = c.selected >= 0 && static_cast<size_t>(c.selected) < c.items.size()
                                    ? utf8(d, c.items[c.selected].text)
                                    : "";
      {
        // A closed combo box shows its choice in its frame left of the
        // arrow, cut there; a list scrolls its items.
        const ImGuiStyle& style = ImGui::GetStyle();
        const float frame = ImGui::GetFrameHeight();
        const ImVec2 boxMax = combo ? ImVec2(at.x + size.x - frame, at.y + frame) : plus(at, size);
        if (combo && !shown.empty())
          noteText(c, shown, plus(at, style.FramePadding), ImGui::CalcTextSize(shown.c_str()), at, boxMax, true);
        if (!combo)
          for (size_t i = 0; i < c.items.size(); ++i) {
            const std::string item = utf8(d, c.items[i].text);
            const ImVec2 from(at.x + style.FramePadding.x,
                              at.y + style.FramePadding.y + ImGui::GetTextLineHeightWithSpacing() * float(i));
            noteText(c, item, from, ImGui::CalcTextSize(item.c_str()), at, boxMax, true);
          }
      }
      ImGui::SetNextItemWidth(size.x);
      const bool open = combo ? ImGui::BeginCombo("##list", shown.c_str()) : ImGui::BeginListBox("##list", size);
      if (open) {
        for (size_t i = 0; i < c.items.size(); ++i) {
          ImGui::PushID(static_cast<int>(i));
          if (ImGui::Selectable(utf8(d, c.items[i].text).c_str(), static_cast<int>(i) == c.selected)) {
            c.selected = static_cast<int>(i);
            act(run, c.id, WIN_NOTIFY_SELECT);
          }
          ImGui::PopID();
        }
        if (combo) ImGui::EndCombo();
        else ImGui::EndListBox();
      }
      break;
    }
    case WIN_CTL_EDIT: drawEdit(run, c, size); break;
    case WIN_CTL_FIELD: {
      // The field's text keeps a little way from its frame.
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, FIELD_PADDING);
      ImGui::BeginChild("##field", size, true);
      ImGui::PopStyleVar();
      const std::string text = utf8(d, c.text);
      // The field scrolls its text.
      noteText(c, text, plus(at, FIELD_PADDING), ImGui::CalcTextSize(text.c_str()), at, plus(at, size), true);
      ImGui::TextUnformatted(text.c_str());
      ImGui::EndChild();
      break;
    }
    case WIN_CTL_LINE: {
      const ImVec2 o = ImGui::GetWindowPos();
      ImGui::GetWindowDrawList()->AddLine(ImVec2(o.x + at.x, o.y + at.y), ImVec2(o.x + at.x + size.x, o.y + at.y),
                                          ImGui::GetColorU32(ImGuiCol_Border));
      break;
    }
    case WIN_CTL_ICON: {
      const ImVec2 o = ImGui::GetWindowPos();
      const float side = size.x < size.y ? size.x : size.y;
      ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(o.x + at.x, o.y + at.y),
                                                ImVec2(o.x + at.x + side, o.y + at.y + side),
                                                ImGui::GetColorU32(ACCENT), 4.0f);
      break;
    }
    default: break;
  }
  ImGui::EndDisabled();
  ImGui::PopID();
}

void handle(Run& run, const SDL_Event& e) {
  const uint32_t self = SDL_GetWindowID(run.window);
  switch (e.type) {
    case SDL_QUIT: act(run, WIN_DLG_CANCEL, WIN_NOTIFY_PRESS); return;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != self) {
        run.deferred.push_back(e);
        return;
      }
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) act(run, WIN_DLG_CANCEL, WIN_NOTIFY_PRESS);
      break;
    case SDL_KEYDOWN:
      if (e.key.windowID != self && e.key.windowID != 0) return;
      // An open list takes its own keys.
      if (!ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) {
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
          press(run, run.dialog->defaultButton);
          return;
        }
        if (e.key.keysym.sym == SDLK_ESCAPE) {
          act(run, WIN_DLG_CANCEL, WIN_NOTIFY_PRESS);
          return;
        }
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.windowID != self) return;
      run.mouseX = static_cast<float>(e.motion.x);
      run.mouseY = static_cast<float>(e.motion.y);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.windowID != self || e.button.button != SDL_BUTTON_LEFT) return;
      run.mouseX = static_cast<float>(e.button.x);
      run.mouseY = static_cast<float>(e.button.y);
      run.mouseHeld = e.type == SDL_MOUSEBUTTONDOWN;
      // A click shorter than a frame still holds the button for one frame.
      if (run.mouseHeld) run.mousePressed = true;
      return;
    case SDL_KEYUP:
      if (e.key.windowID != self && e.key.windowID != 0) return;
      // A key let go in the frame it went down still counts as held for
      // that frame, as ImGui reads keys once a frame.
      run.keyUps.push_back(e);
      return;
    case SDL_TEXTINPUT:
    case SDL_MOUSEWHEEL:
      // Input for the windows below waits: the dialog is modal.
      if (e.window.windowID != self && e.window.windowID != 0) return;
      break;
    default: break;
  }
  ImGui_ImplSDL2_ProcessEvent(&e);
}

void frame(Run& run, int number) {
  g_drawn.clear();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = run.mouseX >= 0 ? ImVec2(run.mouseX, run.mouseY) : ImVec2(-FLT_MAX, -FLT_MAX);
  io.MouseDown[0] = run.mousePressed || run.mouseHeld;
  run.mousePressed = false;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(run.width), static_cast<float>(run.height)));
  ImGui::Begin("##dialog", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  for (winDLGCONTROL& c : run.dialog->controls)
    if (c.visible) drawControl(run, c);
  ImGui::End();
  ImGui::Render();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(run.window, &w, &h);
  auto viewport = reinterpret_cast<void (*)(int, int, int, int)>(SDL_GL_GetProcAddress("glViewport"));
  auto clearColor = reinterpret_cast<void (*)(float, float, float, float)>(SDL_GL_GetProcAddress("glClearColor"));
  auto clear = reinterpret_cast<void (*)(uint32_t)>(SDL_GL_GetProcAddress("glClear"));
  if (viewport && clearColor && clear) {
    viewport(0, 0, w, h);
    clearColor(FACE.x, FACE.y, FACE.z, 1.0f);
    clear(0x4000);  // the colour buffer
  }
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (g_hook) g_hook(run.dialog, number, g_hookUser);
  SDL_GL_SwapWindow(run.window);
}

}  // namespace

// ---- module functions --------------------------------------------------------

int _winDialogRunImGui(winDIALOG* d) {
  Run run;
  run.dialog = d;
  Run* outer = g_run;
  SDL_GLContext outerContext = SDL_GL_GetCurrentContext();
  SDL_Window* outerWindow = SDL_GL_GetCurrentWindow();
  ImGuiContext* outerImGui = ImGui::GetCurrentContext();
  const bool ok = open(run);
  if (!ok) {
    std::fprintf(stderr, "dialog: %s\n", SDL_GetError());
    close(run, outer);
    if (!outer && outerWindow) SDL_GL_MakeCurrent(outerWindow, outerContext);
    if (!outer) ImGui::SetCurrentContext(outerImGui);
    return -1;
  }
  g_run = &run;
  // Typed text reaches an edit field only while the platform delivers it
  // (the game turns it off outside its own text fields).
  const bool typing = SDL_IsTextInputActive();
  bool edits = false;
  for (const winDLGCONTROL& c : d->controls) edits = edits || c.kind == WIN_CTL_EDIT;
  if (edits && !typing) SDL_StartTextInput();
  for (int number = 0; run.result == WIN_DLG_STAY; ++number) {
    // A quit signal closes the dialog within a step of the idle wait.
    if (winQuitSignal()) {
      run.result = _winDialogNobody(d, true);
      break;
    }
    for (SDL_Event& up : run.keyUps) ImGui_ImplSDL2_ProcessEvent(&up);
    run.keyUps.clear();
    SDL_Event e;
    // Draw at once after input, else at a calm pace.
    if (number > 1 && !_winDialogScriptQueued() && SDL_WaitEventTimeout(&e, IDLE_WAIT_MS)) handle(run, e);
    while (run.result == WIN_DLG_STAY && SDL_PollEvent(&e)) handle(run, e);
    if (g_raise.exchange(false)) {
      SDL_RestoreWindow(run.window);
      SDL_RaiseWindow(run.window);
    }
    // Queued script lines act one a frame once the dialog was seen.
    if (number > 1 && run.result == WIN_DLG_STAY && _winDialogScriptQueued()) run.result = _winDialogScriptStep(d);
    if (run.result == WIN_DLG_STAY) frame(run, number);
  }
  if (edits && !typing) SDL_StopTextInput();
  g_run = outer;
  close(run, outer);
  for (SDL_Event& e : run.deferred) SDL_PushEvent(&e);
  if (!outer) {
    if (outerWindow) SDL_GL_MakeCurrent(outerWindow, outerContext);
    ImGui::SetCurrentContext(outerImGui);
  }
  return run.result;
}

// ---- public functions ------------------------------------------------------

void winDialogRequestRaise() { g_raise = true; }

void winDialogSetFrameHook(winDLGFRAMEHOOK hook, void* user) {
  g_hook = hook;
  g_hookUser = user;
}

bool winDialogCapture(std::vector<uint8_t>* rgba, int* width, int* height) {
  if (!g_run || !rgba) return false;
  auto readPixels = reinterpret_cast<void (*)(int, int, int, int, uint32_t, uint32_t, void*)>(
      SDL_GL_GetProcAddress("glReadPixels"));
  if (!readPixels) return false;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g_run->window, &w, &h);
  std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
  readPixels(0, 0, w, h, 0x1908 /* RGBA */, 0x1401 /* unsigned bytes */, rows.data());
  // OpenGL reads from the bottom row up.
  rgba->assign(rows.size(), 0);
  const size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy(rows.begin() + static_cast<long>(stride * (h - 1 - y)),
              rows.begin() + static_cast<long>(stride * (h - y)), rgba->begin() + static_cast<long>(stride * y));
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

bool winDialogDrawnTexts(std::vector<winDLGDRAWNTEXT>* out, int* width, int* height) {
  if (!g_run || !out) return false;
  *out = g_drawn;
  if (width) *width = g_run->width;
  if (height) *height = g_run->height;
  return true;
}

float winDialogFrameHeight() { return g_run ? ImGui::GetFrameHeight() : 0.0f; }

float winDialogTextWidth(const char* text) { return g_run && text ? ImGui::CalcTextSize(text).x : 0.0f; }

bool winDialogControlPixels(const winDIALOG* d, int id, int* x, int* y, int* width, int* height) {
  int ux, uy, uw, uh;
  if (!winDialogControlRect(d, id, &ux, &uy, &uw, &uh)) return false;
  if (x) *x = winDlgPixelsX(ux);
  if (y) *y = winDlgPixelsY(uy);
  if (width) *width = winDlgPixelsX(uw);
  if (height) *height = winDlgPixelsY(uh);
  return true;
}

bool winDialogClick(int x, int y) {
  if (!g_run) return false;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(g_run->window);
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
  for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event b{};
    b.type = type;
    b.button.windowID = SDL_GetWindowID(g_run->window);
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = x;
    b.button.y = y;
    SDL_PushEvent(&b);
  }
  return true;
}

bool winDialogKey(int32_t sdlKey) {
  if (!g_run) return false;
  for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(g_run->window);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sdlKey;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sdlKey);
    SDL_PushEvent(&e);
  }
  return true;
}

bool winDialogType(const char* utf8) {
  if (!g_run || !utf8) return false;
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SDL_GetWindowID(g_run->window);
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return SDL_PushEvent(&e) == 1;
}
