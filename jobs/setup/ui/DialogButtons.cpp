/*
 * Makes the OK and Cancel buttons of a dialog, hands them back through the two references and
 * wires them to accept and reject.
 */
#include "jobs/setup/ui/DialogButtons.h"

#include "platform/ui/Dialog.h"

#include <QBoxLayout>
#include <QPushButton>

void AddOkCancelButtons(CDialog* pDialog, QBoxLayout* pRow, QPushButton*& pOk,
                        QPushButton*& pCancel)
{
    pOk = new QPushButton(QStringLiteral("OK"), pDialog);
    pOk->setObjectName(QStringLiteral("1"));
    pOk->setDefault(true);
    pCancel = new QPushButton(QStringLiteral("Cancel"), pDialog);
    pCancel->setObjectName(QStringLiteral("2"));
    // An auto-default button becomes the default when focused; without this, Cancel could take
    // that role from OK.
    pCancel->setAutoDefault(false);
    pRow->addWidget(pOk);
    pRow->addWidget(pCancel);
    QObject::connect(pOk, &QPushButton::clicked, pDialog, [pDialog] { pDialog->accept(); });
    QObject::connect(pCancel, &QPushButton::clicked, pDialog, [pDialog] { pDialog->reject(); });
}
