// CUacCheck: the "UAC Check" dialog, which tells how the program runs: in
// the administrators' group, with administrator rights, elevated, and at
// which integrity level. Here "administrator" means the process can read
// raw block devices; the program never elevates itself.
//
// The main window creates it by its class name and runs it modally:
//   CUacCheck dlg;
//   dlg.DoModal();
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/Dialog.h"

#include <cstdint>
#include <functional>

class QLabel;

struct UacAnswers
{
    bool inAdminGroup = false;
    bool runAsAdmin = false;
    bool elevated = false;
    uint32_t integrityRid = 0;
};

// The name of an integrity level: "Untrusted", "Low", "Medium", "High",
// "System", "Unknown" for any other value.
WString IntegrityLevelText(uint32_t rid);

class CUacCheck : public CDialog
{
    DECLARE_DYNCREATE(CUacCheck)
public:
    explicit CUacCheck(QWidget* pParent = nullptr);

    // Where the answers come from: the system probes unless replaced.
    void SetAnswerSource(std::function<UacAnswers()> source) { m_answers = std::move(source); }

protected:
    bool OnInitDialog() override;

private:
    std::function<UacAnswers()> m_answers;
    QLabel* m_pAnswer[4] = {};
};
