// The decisions behind the three command bars whose buttons are made at run
// time: when the function-key bar is relabelled and what each of its
// controls shows, which programs get a quick-launch button or a Start
// External item and under which command, and the drive buttons' ids.
// The window side (mainframe/frame) applies them to its bars.
#pragma once

#include "app/core/ExternalCommand.h"
#include "platform/CommandIds.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Modifier mask of the function-key labels. Qt does not tell the left and
// right keys apart, so Alt counts as the left Alt, AltGr as the right Alt
// and Ctrl as the left Ctrl.
constexpr uint32_t kFKeyMaskAltGr = 0x01;
constexpr uint32_t kFKeyMaskAlt = 0x02;
constexpr uint32_t kFKeyMaskCtrl = 0x08;
constexpr uint32_t kFKeyMaskShift = 0x10;

uint32_t MakeFKeyModifierMask(bool alt, bool altGr, bool ctrl, bool shift);
// The sticky flags as a mask (Alt 2, Ctrl 8, Shift 16).
uint32_t MakeFKeyStickyMask(bool alt, bool ctrl, bool shift);

// What the poll timer compares between two ticks. The source is only
// compared, never followed.
struct FKeyPollState
{
    uint32_t modifiers = 0;
    uint32_t sticky = 0;
    const void* source = nullptr;
    bool operator==(const FKeyPollState&) const = default;
};

// Whether the bar must be relabelled: another state than the remembered
// one, a forced tick (the viewer's id 300), or a source whose labels
// changed on their own (asked only when there is a source).
bool NeedsFKeyRelabel(const FKeyPollState& remembered, const FKeyPollState& now, bool forced,
                      const std::function<bool()>& sourceChanged);

// A key's label: the caption on the button (also its tool tip) and the
// description of the status bar.
struct FKeyLabel
{
    WString caption;
    WString description;
    bool operator==(const FKeyLabel&) const = default;
};

// The caption is the text before the first line break and the description
// the text after it; without a line break both are the whole label.
FKeyLabel SplitFKeyLabel(const WString& label);

// The labels of a bar with that many controls: the first twelve get the
// source's label of their key (empty without a source), controls 12 to 14
// (those that exist) get empty texts, the rest keep theirs (nullopt).
using FKeyLabelSource = std::function<WString(int key)>;
std::vector<std::optional<FKeyLabel>> PlanFKeyLabels(size_t controlCount,
                                                     const FKeyLabelSource& source);

// Run-time command ids (from ID_TRANSLATION_FIRST, ID_EXTERNAL_FIRST and
// ID_DRIVE_FIRST). Each block holds 51 ids; the views answer only those, so
// a longer list gets no item past the block.
constexpr size_t kRunTimeIdBlock = 51;

// A program offered on the quick-launch bar or in Start External.
struct LaunchCandidate
{
    UINT nID = 0;
    WString text;
    WString program;
    int externalIndex = -1; // index in the external command list, or -1
};

// The console, editor and compare programs under the given texts, then the
// external commands (titles, programs) with 35051 + i; commands past the
// id block are left out.
std::vector<LaunchCandidate> MakeLaunchCandidates(const WString& consoleText,
                                                  const WString& consolePath,
                                                  const WString& editorText,
                                                  const WString& editorPath,
                                                  const WString& compareText,
                                                  const WString& comparePath,
                                                  const std::vector<ExternalCommand>& commands);

// Finds a program: its full path, or nullopt.
using ProgramLookup = std::function<std::optional<WString>(const WString& program)>;

// The system's lookup: a name without "/" is searched in the folders of
// pathList (":"-separated, as $PATH); a name with "/" is taken as a path.
// A program is an executable regular file; it is only stat()ed, never
// opened. An empty program is never found.
std::optional<WString> FindProgram(const WString& program, const std::string& pathList);
// FindProgram over the process's $PATH.
ProgramLookup SystemProgramLookup();

struct LaunchEntry
{
    UINT nID = 0;
    WString text;
    WString path; // as found
    int externalIndex = -1;
};

// The candidates whose program is found, in order, so the found ones take
// the positions without gaps. positions (when given) is resized to the
// external command count and gets each command's position, -1 when it has
// none.
std::vector<LaunchEntry> ResolveLaunchList(const std::vector<LaunchCandidate>& candidates,
                                           const ProgramLookup& lookup,
                                           size_t externalCount = 0,
                                           std::vector<int>* positions = nullptr);

// The drive bar's command of drive i (35151 + i); 0 past the id block.
UINT GetDriveButtonId(size_t index);
