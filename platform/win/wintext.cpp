// Typed text: Unicode code points to the bytes of the two code pages the
// language tables use, and SDL's text input switched on and off.
// Depends on SDL2 (text input) only.
#include "platform/win/wintext.h"

#include <SDL.h>
#include <strings.h>

// ---- state -----------------------------------------------------------------

namespace {

// The code points of bytes 0x80..0xBF of CP1251 and 0x80..0x9F of CP1252
// (0: no character). Bytes 0xC0..0xFF of CP1251 are U+0410..U+044F; bytes
// 0xA0..0xFF of CP1252 are the code points of the same number.
constexpr uint16_t kCyrillicHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
// Indexed by byte minus 0x80, so the order of the entries is the mapping itself: entry 0 says that
// byte 0x80 is U+20AC.
constexpr uint16_t kLatinHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
constexpr uint32_t kCyrillicFirst = 0x0410, kCyrillicLast = 0x044F;

// Holds one of the two known pages at all times, because winSetTextCodePage is its only writer and
// refuses others.
int32_t g_codePage = WIN_CP_LATIN;
// The state last asked for, kept apart from SDL's own so that a request made before video is up
// can be applied later.
int32_t g_textInput = 0;

// ---- internal functions ----------------------------------------------------

int32_t findIn(const uint16_t* table, int32_t count, uint32_t codePoint, int32_t firstByte) {
  // The test for a nonzero entry keeps the gaps in a table from ever matching a code point.
  for (int32_t i = 0; i < count; ++i)
    if (table[i] && table[i] == codePoint) return firstByte + i;
  return -1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

std::string winCodePageToUtf8(const std::string& text, int32_t codePage) {
  std::string out;
  for (unsigned char b : text) {
    int32_t cp = winCodePageChar(b, codePage);
    if (cp < 0) cp = '?';
    // Three bytes are enough, since no table entry exceeds 0xFFFF. Byte 0x80 of CP1252 is U+20AC
    // and becomes E2 82 AC; byte 0xC0 of CP1251 is U+0410 and becomes D0 90.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

int32_t winCodePageOfLanguage(const char* language) {
  // Case is ignored, and a null name gives the Latin page.
  return language && strcasecmp(language, "Russian") == 0 ? WIN_CP_CYRILLIC : WIN_CP_LATIN;
}

int32_t winSetTextCodePage(int32_t codePage) {
  if (codePage != WIN_CP_LATIN && codePage != WIN_CP_CYRILLIC) return 0;
  g_codePage = codePage;
  return 1;
}

int32_t winGetTextCodePage() { return g_codePage; }

int32_t winCodePageByte(uint32_t codePoint, int32_t codePage) {
  // Tested before the page, so ASCII converts even for an unknown page.
  if (codePoint < 0x80) return static_cast<int32_t>(codePoint);
  if (codePage == WIN_CP_LATIN) {
    if (codePoint >= 0xA0 && codePoint <= 0xFF) return static_cast<int32_t>(codePoint);
    return findIn(kLatinHigh, 32, codePoint, 0x80);
  }
  if (codePage == WIN_CP_CYRILLIC) {
    // U+0416 gives 0x0416 - 0x0410 + 0xC0 = 0xC6. U+0401 lies outside this run and is found in the
    // table, at entry 40, as byte 0xA8.
    if (codePoint >= kCyrillicFirst && codePoint <= kCyrillicLast)
      return static_cast<int32_t>(codePoint - kCyrillicFirst) + 0xC0;
    return findIn(kCyrillicHigh, 64, codePoint, 0x80);
  }
  return -1;
}

int32_t winCodePageChar(uint8_t byte, int32_t codePage) {
  if (codePage != WIN_CP_LATIN && codePage != WIN_CP_CYRILLIC) return byte < 0x80 ? byte : -1;
  if (byte < 0x80) return byte;
  if (codePage == WIN_CP_LATIN) {
    if (byte >= 0xA0) return byte;
    return kLatinHigh[byte - 0x80] ? kLatinHigh[byte - 0x80] : -1;
  }
  if (byte >= 0xC0) return static_cast<int32_t>(kCyrillicFirst) + (byte - 0xC0);
  // Bytes from 0xC0 up have returned above, so the index stays within the 64 entries.
  return kCyrillicHigh[byte - 0x80] ? kCyrillicHigh[byte - 0x80] : -1;
}

uint32_t winNextCodePoint(const char** text) {
  // The pointer stays on the terminator, so further calls keep returning 0.
  if (!text || !*text || !**text) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(*text);
  const unsigned char lead = *s++;
  uint32_t c = lead;
  if (lead >= 0x80) {
    // n is the number of continuation bytes the lead calls for; -1 marks a stray continuation byte
    // or a lead from 0xF8 up, and the loop below then does not run.
    const int n = lead >= 0xF8 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for n of 1, 2 or 3. E2 82 AC
    // starts as 2, then grows to 0x82 and 0x20AC.
    c = n < 0 ? WIN_NOT_UTF8 : lead & (0x3Fu >> n);
    for (int i = 0; i < n; ++i) {
      // The terminator fails this test too, so a cut-off sequence is never read past its end. The
      // failing byte is not consumed and becomes the next call's lead.
      if ((*s & 0xC0) != 0x80) {
        c = WIN_NOT_UTF8;
        break;
      }
      c = (c << 6) | (*s++ & 0x3Fu);
    }
  }
  *text = reinterpret_cast<const char*>(s);
  return c;
}

void winSetTextInput(int32_t on) {
  // Stored before the video check: winCreateWindow passes this value back in once SDL's video is
  // up.
  g_textInput = on ? 1 : 0;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (g_textInput) SDL_StartTextInput();
  else SDL_StopTextInput();
}

int32_t winGetTextInput() { return g_textInput; }
