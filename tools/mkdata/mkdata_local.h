// Internals of the demo data builder shared by its modules: failure
// reporting, folders, and the writers of whole files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct fontRasterCells;
struct modOBJECT;
struct pxaPICTURE;

namespace mkdata {

// Prints "drovak-mkdata: <what>[: <first data I/O error>]"; false.
bool fail(const std::string& what);
// Remembers the first data I/O error or warning for fail().
int keepTioError(const char* text);
std::string join(const std::string& a, const char* b);
bool makeFolder(const std::string& path);
// The tree as a QV file, replaced whole or not at all.
bool writeQV(const std::string& path, modOBJECT* root);
// Takes the picture (frees it) and writes it as <dir>/<name>.pxa.
bool writePicture(const std::string& dir, const std::string& name, pxaPICTURE* picture);

// The modules, each writing the files of one group of consumers.
bool writeLanguage(const std::string& out);
bool writeSettings(const std::string& out);
bool writePack(const std::string& out);
bool writeCurve(const std::string& out);
bool writeRaceSettings(const std::string& out);
bool writeTextures(const std::string& out);
bool writeFontPage(const std::string& out);
bool writeMainDB(const std::string& out);
bool writeLevel(const std::string& out);
bool writeLevelCdtf(const std::string& out);
bool writeConfig(const std::string& out);
bool writeGamelibData(const std::string& out);
bool writeScripts(const std::string& out);

// ---- fonts and in-race interface ----
// A page of glyphs rendered from the demo's TrueType font, chars[i] in cell
// i, written as <dir>/<name>.pxa.
bool writeGlyphPage(const std::string& dir, const std::string& name, int32_t pixels, const std::string& chars,
                    const fontRasterCells& cells);
// The interface fonts' pages and lists, the digits and cursor textures, and
// their texture nodes in the main database (after writeMainDB).
bool writeFonts(const std::string& out);

}  // namespace mkdata
