// Typed text as the game takes it: one byte per character in the code page
// of the language in use (CP1252 for English, CP1251 for Russian), and the
// switch that lets the platform deliver typed text at all (on only while a
// text field has the focus).
// Depends on: SDL2's text input inside the module; nothing of the project
// above the platform.
// Errors: a character the code page has no byte for is dropped (-1 from the
// conversion); an unknown code page is refused.
// Ownership: none. Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t WIN_CP_LATIN = 1252;  // Western European
constexpr int32_t WIN_CP_CYRILLIC = 1251;

// The code page of a language table by its language name: Cyrillic for
// "Russian", else Western European.
int32_t winCodePageOfLanguage(const char* language);

// The code page typed text becomes (WIN_CP_LATIN until set). 1, or 0 for
// another page (nothing changed).
int32_t winSetTextCodePage(int32_t codePage);
int32_t winGetTextCodePage();
// The byte of a code point in a code page, -1 when it has none (control
// characters below 32 are their own byte).
int32_t winCodePageByte(uint32_t codePoint, int32_t codePage);
// The code point of a byte in a code page, -1 when the byte has no
// character there (or the page is unknown): the inverse of winCodePageByte.
int32_t winCodePageChar(uint8_t byte, int32_t codePage);
// 8-bit text of a code page as UTF-8 ('?' for a byte without a character).
std::string winCodePageToUtf8(const std::string& text, int32_t codePage);
// The next code point of UTF-8 text, `*text` moved past it: 0 at the end,
// WIN_NOT_UTF8 for a malformed sequence (its first byte skipped).
constexpr uint32_t WIN_NOT_UTF8 = 0xFFFFFFFFu;
uint32_t winNextCodePoint(const char** text);

// Typed text delivered (1) or not (0); off until asked for.
void winSetTextInput(int32_t on);
int32_t winGetTextInput();
