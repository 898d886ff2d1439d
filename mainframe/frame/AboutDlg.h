// The About box: the program's picture, what the program is with its
// credits, and a one-line notice. The application makes it by its class
// name "CAboutDlg" and runs it modally; it keeps its placement under
// "IDD_ABOUTBOX".
#pragma once

#include "platform/ui/Dialog.h"

#include <QImage>

// The program's picture (magenta is transparent), drawn here rather than
// shipped as a file so the box never opens without it.
QImage DrawAboutPicture();

// The description: what the program is, then the credits.
WString GetAboutText();

class CAboutDlg : public CDialog
{
    DECLARE_DYNCREATE(CAboutDlg)
public:
    explicit CAboutDlg(QWidget* pParent = nullptr);

protected:
    bool OnInitDialog() override;
};
