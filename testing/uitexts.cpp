// The interface's shared texts in the game's interface table.
#include "testing/uitexts.h"

#include "ui/texts/ui_texts.h"

namespace drovak::testing {

void installInterfaceTexts() { uiTextsInstall(); }

}  // namespace drovak::testing
