// The control descriptor lists of the interface's screens and pages: which
// controls a page creates (id, class, caption) and under which stem their
// rectangles are read from the layout settings. Constant tables only, so
// the demo data builder can write the layout file from the same lists the
// interface builds its pages from.
// Depends on nothing but the message framework's types.
// Errors, ownership, threads: constants; callers never free them.
#pragma once

#include <cstdint>

// One control of a page. A list is a run of descriptors ended by one whose
// layout name is null (all four fields 0).
struct gmrCTRLDESC {
  int32_t id;          // the control's address number inside its dialog
  uint32_t classId;    // its class ('&BTN', '&STT', ...)
  const char* layout;  // stem of its layout keys; "none": not laid out
  int32_t stringId;    // caption or initial text; 0 none
};

// The layout name of a control that is never laid out.
#define GMR_LAYOUT_NONE "none"
