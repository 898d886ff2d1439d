// Qt windows behind the progress monitor's interfaces: a QProgressBar as a
// bar listener and a status bar or label as the text target.
//
// The monitor calls them on the reporting thread under its lock, so they
// never touch the widget there: a call records the new state and, when no
// update is on its way yet, posts one to the GUI thread, which shows the
// latest state. A burst of reports thus costs one repaint. Once the widget
// is gone the listener answers IsLive() false and its updates are dropped.
//
//   CProgressBarListener listener(ui->progressBar);
//   IndexProgressMonitor::GetInstance().AddListener(&listener);
//   ...
//   IndexProgressMonitor::GetInstance().RemoveListener(&listener);
#pragma once

#include "mainframe/config/IndexProgressMonitor.h"

#include <memory>

class QLabel;
class QProgressBar;
class QStatusBar;

class CProgressBarListener final : public IProgressBarListener
{
public:
    // The step of StepBar (a percent of what is left) until SetStep changes
    // it.
    static constexpr int32_t kDefaultStep = 10;

    explicit CProgressBarListener(QProgressBar* bar);
    ~CProgressBarListener();
    CProgressBarListener(const CProgressBarListener&) = delete;
    CProgressBarListener& operator=(const CProgressBarListener&) = delete;

    bool IsLive() const override;
    // A range with high below low is taken as [low, low].
    void SetBarRange(int32_t low, int32_t high) override;
    // Held to the range.
    void SetBarPos(int32_t pos) override;
    // Forward by the step's percent of what is left of the range (at least
    // one), never past its end.
    void StepBar() override;
    void SetStep(int32_t step);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

class CProgressTextTarget final : public IProgressTextTarget
{
public:
    explicit CProgressTextTarget(QStatusBar* statusBar);
    explicit CProgressTextTarget(QLabel* label);
    ~CProgressTextTarget();
    CProgressTextTarget(const CProgressTextTarget&) = delete;
    CProgressTextTarget& operator=(const CProgressTextTarget&) = delete;

    void SetProgressText(const WString& text) override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
