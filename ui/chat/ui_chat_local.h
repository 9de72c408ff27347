// Internals of the chat, shared by its files only: the history's life and
// its class-wide steps, which the console's handler runs.
#pragma once

#include "ui/chat/ui_chat.h"

// Opened once (GMP_INIT_APP of the class) and closed (GMP_TERM_APP).
void _gmrChatHistoryOpen();
void _gmrChatHistoryClose();
// Every kept line ages by the seconds.
void _gmrChatHistoryAge(float seconds);
// Modes 7 and 8: the history outlives a map start or a restart.
bool _gmrChatNetworkRace();
