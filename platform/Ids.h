// The program's ids: window messages, notification codes, commands,
// controls, dialogs and resources, with the values the program has always
// used (saved layouts, translation files and plug-ins rely on them). Every
// id lives here; a subsystem adds its own block.
//
// A window message is the number a window's WindowProc receives (see
// platform/WindowMessages.h); commands arrive as WM_COMMAND with the id in
// the low word of wParam.
#pragma once

#include "platform/WindowMessages.h"

// Window messages of the window framework.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
// WM_NOTIFY = 0x004E comes with platform/WindowMessages.h.
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
constexpr UINT WM_INITIALUPDATE = 0x0364;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Command notification codes: the code part of a routed command.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// Commands the framework itself handles or sends.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_CLOSE = 57602;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;

// The id of the first (and usually only) view of a frame.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
