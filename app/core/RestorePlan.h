// What reopening one recorded window means, decided without any window:
// which opener runs (a text viewer, a two-panel window, a results window),
// which per-panel values and tab entries each panel gets, which tab of a
// panel is active, which folder the main window is told about, and which
// checks of the record failed.
//
// A record comes from the settings file, which a user may edit: broken
// records are planned with what holds (the tab entries that all three tab
// lists share, the split clamped to them) and their faults are named as
// assertion lines, never refused with a crash.
#pragma once

#include "app/core/DocumentToLoad.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum class RestoreOpener
{
    Skip,
    Viewer,        // the one folder is a file, opened at the record's place
    FilesManager,  // template 1: two panels
    ResultsWindow, // template 0: the first panel's values only
};

struct PanelRestore
{
    // Index into the record's per-panel lists.
    size_t panel = 0;
    WString folder;
    // Tab entries [firstTab, endTab) of the record's tab lists; each keeps
    // its index as its key.
    size_t firstTab = 0;
    size_t endTab = 0;
    // The first of those whose path is the folder, or -1.
    int activeTab = -1;
};

struct RestoreAssertion
{
    const char16_t* expression;
    uint32_t line;
};

struct RestorePlan
{
    RestoreOpener opener = RestoreOpener::Skip;
    // The viewer's file, or the folder the main window is told about.
    WString path;
    std::vector<PanelRestore> panels;
    std::vector<RestoreAssertion> assertions;
    bool selected = false;
    // The record's index in the list planned.
    size_t record = 0;
};

// The source name the assertion lines are reported under.
extern const char16_t* const kRestoreAssertionSource;
// The most windows one start reopens.
constexpr size_t kMaxRestoredWindows = 100;

RestorePlan PlanRestore(const DocumentToLoad& record);

// The folder a panel opens again: the recorded one, or, when that local
// folder is gone (no such file or folder), the nearest folder above it that
// still exists. A folder that exists, cannot be looked at, lies inside a file
// (an archive) or is no local path is kept: its own listing says what it is.
WString FolderToReopen(const WString& folder);

// The plans of the records in order, at most kMaxRestoredWindows of them
// (`cut` tells whether records were left out). A viewer whose file is a
// FIFO or a socket is skipped: opening it would wait for a writer.
std::vector<RestorePlan> PlanRestores(const std::vector<DocumentToLoad>& records, bool& cut);
