// What the create and join screens share inside ui/multi/: their settings'
// reads and writes, the port field, the provider's name and the fields'
// set-up from the descriptor lists.
#pragma once

#include "core/messages/gmp.h"
#include "ui/desc/ui_desc.h"

#include <cstdint>

struct fontFONT;

namespace uimulti {

// The caption's share of a field before the layout's own.
constexpr float kSplit = 0.5f;
// A read-only field's length (provider, addresses, server information).
constexpr int32_t kLongField = 20;

void setSettingInt(const char* section, const char* key, int32_t value);
// The text into buffer (empty when the key is missing).
void settingText(const char* section, const char* key, char* buffer, int32_t size);
void setSettingText(const char* section, const char* key, const char* text);

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id);
// An edit's text (empty without the field).
void editText(gmpDIALOG* d, int32_t id, char* buffer, int32_t size);

// The port field: refused characters, the hint in its empty field, the
// setting's port (empty for 0). Storing takes the typed port into
// Network/portNum: 1, or 0 when the text is refused (the setting kept, logged).
void setUpPort(gmpADDRESS* edit);
void showPort(gmpADDRESS* edit);
int32_t storePort(gmpDIALOG* d, int32_t id);

// The name of the provider Network/curProviderId names among the supported
// ones into buffer (empty for none).
void providerName(char* buffer, int32_t size);

// An edit of a descriptor row: its caption, the large font, the caption's
// share, its length, read-only or not, centred.
void setUpEdit(gmpADDRESS* edit, const gmrCTRLDESC& row, int32_t length, int32_t readOnly);
void setUpEnum(gmpADDRESS* field, const gmrCTRLDESC& row);

}  // namespace uimulti
