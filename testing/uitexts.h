// Test helper for modules below the interface whose calls into it go through
// the game's interface table: puts the interface's shared texts (skin
// textures, time texts) into the table, as the program's installer does.
// Depends on: ui/texts.
// Errors: none. Ownership: none. Threads: main thread only.
#pragma once

namespace drovak::testing {

void installInterfaceTexts();

}  // namespace drovak::testing
