// Slider definition files and sound data files: their layouts, the readers
// behind the library's VEKSettingsRead and VEKSoundDatRead, and the writers
// that the demo data builder, the tests and the fuzz seeds use. Slider files
// come as text (".ini" with a ".bak" copy; tokenizer in C style with the
// preprocessor) or as chunks (".vek"); sound data files ("snd.dat",
// "chn.dat") as chunks with a ".bak" copy. Built on the data I/O library
// (tio.h, text layer), so packs opened in it are searched too.
// Errors: readers return -1 (a file that cannot be opened or read, a damaged
// chunk, no memory) and report through the data I/O warning and error
// channels; unknown keywords and chunks are warnings and skipped. Writers
// return false and leave an existing file as it was.
// Ownership: a reader's array and records come from vekCalloc; the caller
// frees them with vekgFreeSliders / vekgFreeSoundDat (or each record, then
// the array, with vekFree). Records read before a failure are freed.
// Threads: main thread only (the data I/O library's current handle).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/vekgame.h"

// ---- Slider files ------------------------------------------------------------
// Chunk headers: u16 id, u32 absolute end offset, little-endian.

constexpr uint16_t VEKG_SLD_ROOT = 0x5210;  // float32 version, then definitions
constexpr uint16_t VEKG_SLD_DEF = 0x0220;   // one definition: the field chunks
constexpr uint16_t VEKG_SLD_NAME = 0x4021;  // text with its zero, scrambled
constexpr uint16_t VEKG_SLD_EXPLAIN = 0x4026;
constexpr uint16_t VEKG_SLD_FIRST = 0x3023;
constexpr uint16_t VEKG_SLD_LAST = 0x3024;
constexpr uint16_t VEKG_SLD_CURRENT = 0x3025;
constexpr uint16_t VEKG_SLD_SPLINE = 0x3027;  // non-zero sets VEK_SLIDER_SPLINE
constexpr uint16_t VEKG_SLD_FLAGS = 0x3028;   // ORed into the flags
constexpr uint16_t VEKG_SLD_FIRST_VALUE = 0x5029;
constexpr uint16_t VEKG_SLD_LAST_VALUE = 0x502A;
constexpr float VEKG_SLD_VERSION = 1.0f;
// Every byte of a stored name before its zero is XORed with this key (an
// obfuscation of the format, not a protection). The key is a control
// character, so no name holds it and no stored byte becomes the zero.
constexpr uint8_t VEKG_SLD_NAME_KEY = 0x1B;

// Text keywords, matched without case.
#define VEKG_KW_KEY "Key"
#define VEKG_KW_MASK "Mask"
#define VEKG_KW_VALUES "Values"
#define VEKG_KW_FVALUES "FValues"
#define VEKG_KW_EXPLAIN "Explain"
#define VEKG_KW_FLOAT "float"
#define VEKG_KW_SPLINE "spline"

// ---- Sound data files ----------------------------------------------------------

constexpr uint16_t VEKG_SND_ROOT = 0x5250;  // float32 version, then entries
constexpr uint16_t VEKG_SND_ENTRY = 0x0260;
constexpr uint16_t VEKG_SND_NAME = 0x4061;
constexpr uint16_t VEKG_SND_VALUE1 = 0x3063;
constexpr uint16_t VEKG_SND_VALUE2 = 0x3064;
constexpr float VEKG_SND_VERSION = 1.0f;

#define VEKG_SOUND_FILE "snd.dat"
#define VEKG_CHANNEL_FILE "chn.dat"

// ---- Readers -------------------------------------------------------------------

// By extension, without case: "vek" the chunk form (no fall-back), "ini" the
// text form falling back to the ".bak" file, anything else the text form.
int32_t vekgReadSliders(const char* fileName, vekSlider*** out);
// Falls back to the ".bak" file unless the name has that extension.
int32_t vekgReadSoundDat(const char* fileName, vekSoundDatEntry*** out);

// The same readers over bytes in memory (text: the text form of sliders);
// no fall-back.
int32_t vekgReadSlidersMemory(const void* data, size_t size, bool text, vekSlider*** out);
int32_t vekgReadSoundDatMemory(const void* data, size_t size, vekSoundDatEntry*** out);

void vekgFreeSliders(vekSlider** sliders, int32_t count);
void vekgFreeSoundDat(vekSoundDatEntry** entries, int32_t count);

// ---- Writers -------------------------------------------------------------------
// The size fields of the records are not read; texts are cut to their fields.

std::vector<uint8_t> vekgSliderBytes(const std::vector<vekSlider>& sliders);
std::string vekgSliderText(const std::vector<vekSlider>& sliders);
std::vector<uint8_t> vekgSoundDatBytes(const std::vector<vekSoundDatEntry>& entries);
// Whole files, replaced atomically.
bool vekgWriteSliderFile(const char* path, const std::vector<vekSlider>& sliders);  // chunk form
bool vekgWriteSliderText(const char* path, const std::vector<vekSlider>& sliders);
bool vekgWriteSoundDat(const char* path, const std::vector<vekSoundDatEntry>& entries);

// A record with its size set and the texts copied (cut to their fields).
vekSlider vekgMakeSlider(const char* name, uint32_t flags, int32_t first, int32_t last, int32_t current,
                         float firstValue, float lastValue, const char* explain);
vekSoundDatEntry vekgMakeSoundDat(const char* name, uint32_t value1, uint32_t value2);
