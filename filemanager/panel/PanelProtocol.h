// What other windows ask of a file panel. The requests travel as WM_NOTIFY
// sent to the panel's window (the code picks the request, idFrom carries a
// row, the payload a text in or a WString* out; the answer is the message
// result), and C++ callers that hold the panel reach the same answers
// through IFilePanel.
#pragma once

#include "base/Types.h"
#include "platform/WindowMessages.h"

#include <cstdint>

class CDataDisplay4Base;
class CDocSearchResults;

// Requests a panel answers.
constexpr UINT NM_PANEL_GET_DISPLAY_STRUCTURE = 1224;
constexpr UINT NM_PANEL_SAVE_COLUMNS = 1225;
constexpr UINT NM_PANEL_GET_ITEM_COUNT = 1226;
// idFrom: the shown row; payload WString*: its full path (".." gives the
// shown folder).
constexpr UINT NM_PANEL_GET_ITEM_PATH = 1227;
constexpr UINT NM_PANEL_GET_FOCUSED_ITEM = 1228;
// idFrom: the shown row to focus.
constexpr UINT NM_PANEL_SET_FOCUSED_ITEM = 1229;
// payload WString*: the focused row's full path, ".." for the parent row.
constexpr UINT NM_PANEL_GET_FOCUSED_PATH = 1230;
// payload WString: the folder to show.
constexpr UINT NM_PANEL_OPEN_PATH = 1244;
constexpr UINT NM_PANEL_GET_DOCUMENT = 1246;
constexpr UINT NM_PANEL_TABS_CHANGED = 1247;

// What a panel tells the main window.
constexpr UINT NM_PANEL_PATH_CHANGING = 1127;
constexpr UINT NM_PANEL_PATH_CHANGED = 1126;
constexpr UINT NM_PANEL_SHOWS_FOLDER = 1129;
constexpr UINT NM_PANEL_FIND_STYLE_0 = 1155;
constexpr UINT NM_PANEL_FIND_STYLE_1 = 1157;

// Window messages of the panel.
constexpr UINT WM_PANEL_FILTER_DONE = 1029;
constexpr UINT WM_PANEL_FILTER_PROGRESS = 1030;
constexpr UINT WM_PANEL_FOLDER_CHANGED = 10044;

// Flags of the open-row message (1026).
constexpr LPARAM kOpenAsShift = 0x8000;
constexpr LPARAM kOpenStepInto = 0x10000;
constexpr LPARAM kOpenNoArchive = 0x20000;

class IFilePanel
{
public:
    virtual CDataDisplay4Base* GetPanelDisplayStructure() = 0;
    virtual void SavePanelColumns() = 0;
    virtual uint32_t GetNumberOfListItems() = 0;
    virtual WString GetItemPathWithNumber(int32_t row) = 0;
    virtual int32_t GetFocusedItemNumber() = 0;
    virtual void SetFocusedItemNumber(int32_t row) = 0;
    virtual WString GetFocusedItemPath() = 0;
    virtual void OpenPanelPath(const WString& path) = 0;
    virtual CDocSearchResults* GetPanelDocument() = 0;

protected:
    ~IFilePanel() = default;
};
