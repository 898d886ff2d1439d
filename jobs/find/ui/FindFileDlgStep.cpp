// Find Next, Replace and Skip File across the files of a "Replace in Files"
// search: the search runs first, as Replace All runs it; its found files,
// in its order, are then stepped through one match at a time, each file in
// an editor window with the match selected (jobs/find/ReplaceStep.h).
#include "jobs/find/ui/FindFileDlg.h"

#include "base/AnsiCodePage.h"
#include "filemanager/controls/XTPErrComboBox.h"
#include "jobs/find/FindFileLogic.h"
#include "jobs/find/ReplaceStep.h"
#include "jobs/find/TextReplacer.h"
#include "jobs/find/ui/ReplaceStepViewer.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

using namespace findfile;

bool CFindFileDlg::StepsThroughFiles() const
{
    if (m_nStyle != kStyleReplaceInFiles)
        return false;
    if (m_pStepSession)
        return true;
    // A viewer the user opened finds in its own text; one the steps opened
    // does not stop them.
    IFindTarget* target = GetFindTarget();
    return !target || !target->FindsTextItself() ||
           (m_pStepViewer && m_pStepViewer->IsSessionWindow(m_hTarget));
}

WString CFindFileDlg::StepWalkKey() const
{
    return ComboText(m_pLookIn) + u'\n' + ComboText(m_pTypes) + u'\n' +
           (m_pSubfolders->isChecked() ? u"1" : u"0");
}

void CFindFileDlg::StepInFiles(StepKind kind)
{
    if (m_bSearching || m_pReplaceRun)
        return;
    // Other files to look in, or other types: a new walk.
    if (m_pStepSession && m_strStepWalkKey != StepWalkKey())
        EndStepping();
    if (!m_pStepSession)
    {
        // Skip File has no file to leave yet.
        if (kind != StepKind::SkipFile)
            StartStepping();
        return;
    }
    m_pStepSession->SetRequest(ReplaceRequest());
    m_pStepSession->SetSaveOnMove(m_pSaveOnMove->isChecked());
    StepResult result = StepResult::EndOfFiles;
    switch (kind)
    {
    case StepKind::FindNext:
        result = m_pStepSession->FindNext(*m_pStepViewer);
        break;
    case StepKind::Replace:
        result = m_pStepSession->Replace(*m_pStepViewer);
        break;
    case StepKind::SkipFile:
        result = m_pStepSession->SkipFile(*m_pStepViewer);
        break;
    }
    ShowStepResult(int(result));
}

void CFindFileDlg::StartStepping()
{
    TextReplacer probe;
    if (!probe.Prepare(ReplaceRequest()))
    {
        ShowStepResult(int(StepResult::BadPattern));
        return;
    }
    m_bStepAfterSearch = true;
    m_bSearchStopAsked = false;
    // The walk is the one Replace All takes: every file of the types,
    // decided on in its own encoding.
    StartFileSearch(true);
    if (!m_bSearching)
        m_bStepAfterSearch = false;
}

void CFindFileDlg::EndStepping()
{
    if (m_pStepSession && m_pStepViewer)
    {
        m_pStepSession->SetSaveOnMove(m_pSaveOnMove->isChecked());
        m_pStepSession->Finish(*m_pStepViewer);
    }
    m_pStepSession.reset();
}

void CFindFileDlg::RunStepsOverResults()
{
    ReplaceInFilesOptions options;
    options.request = ReplaceRequest();
    // Files that are not UTF-8 are read in the code page the search reads
    // them in.
    options.codePage = GetAnsiCodePage();
    m_pStepSession = std::make_unique<ReplaceStepSession>(FoundPaths(), options);
    m_strStepWalkKey = StepWalkKey();
    if (!m_pStepViewer)
        m_pStepViewer = std::make_unique<CReplaceStepViewer>();
    m_pStepSession->SetSaveOnMove(m_pSaveOnMove->isChecked());
    ShowStepResult(int(m_pStepSession->FindNext(*m_pStepViewer)));
}

void CFindFileDlg::ShowStepResult(int value)
{
    const StepResult result = StepResult(value);
    switch (result)
    {
    case StepResult::Selected:
        return;
    case StepResult::BadPattern:
    {
        ReplaceAllSummary bad;
        bad.badPattern = true;
        AfxMessageBox(FormatReplaceSummary(bad), MB_OK | MB_ICONERROR);
        return;
    }
    case StepResult::Refused:
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Replace in Files"),
                        QString::fromStdU16String(m_pStepSession->GetRefusal()), QMessageBox::Ok,
                        this);
        box.setObjectName(QStringLiteral("ReplaceStepRefused"));
        box.exec();
        return;
    }
    case StepResult::EndOfFiles:
        break;
    }
    // The end of the files ends the steps; the next Find Next walks anew.
    const WString text = m_pStepSession ? FormatStepEnd(m_pStepSession->GetSummary())
                                        : FormatStepEnd(ReplaceStepSummary());
    m_pStepSession.reset();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Replace in Files"),
                    QString::fromStdU16String(text), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ReplaceStepEnd"));
    box.exec();
}
