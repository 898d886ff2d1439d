// The main window's job commands without their window: when the job,
// project and configuration commands are enabled, the priority slider's
// position for a job priority level and back, and what OK in the options
// dialog changes besides the settings themselves.
//
//   pCmdUI->Enable(IsJobCommandEnabled(JobCommandRule::Stop, running, paused));
//   jobs.SetPriorityLevel(PriorityLevelFromSlider(pos, slider->maximum()));
#pragma once

#include "mainframe/config/KestrinConfig.h"
#include "platform/WinTypes.h"

enum class JobCommandRule
{
    Idle,    // while no job runs
    Start,   // unless a job runs and is not paused
    Pause,   // while a job runs and is not paused
    Stop,    // while a job runs
    Enabled, // always
};

bool IsJobCommandEnabled(JobCommandRule rule, bool running, bool paused);

// Job priority levels 0 (idle) to 5 (highest).
constexpr int kHighestPriorityLevel = 5;

// The level a slider position stands for (integer division, so only the
// right end gives the highest level); a range of 0 gives level 0.
int PriorityLevelFromSlider(int position, int rangeMax);
// The position a level puts the slider at.
int SliderPositionFromPriorityLevel(int level, int rangeMax);

// The interface language changed when the chosen one differs from the
// current one, case counted (a translation file's name is a path).
bool IsInterfaceLanguageChanged(const WString& current, const WString& chosen);

// With the common filter on, the index and classificator jobs filter by
// the search map; off, each keeps its own.
void CopyCommonExtFilter(bool useCommon, const ExtFilterMap& search, ExtFilterMap& index,
                         ExtFilterMap& classificator);
