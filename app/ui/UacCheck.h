// CUacCheck: the "Privileges" dialog (Tools > Privileges), which tells what
// the process may do beyond an ordinary user's rights: whether it can read
// raw volumes (root, or a capability that overrides file permissions, as
// the NTFS reader needs), whether the user could get that right, and the
// user and groups it runs as. The program never elevates itself.
//
// The main window creates it by its class name and runs it modally:
//   CUacCheck dlg;
//   dlg.DoModal();
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/Dialog.h"

#include <functional>

class QLabel;

struct UacAnswers
{
    bool rawVolumes = false;
    bool canAdminister = false;
    WString user;
    WString groups;
};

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
