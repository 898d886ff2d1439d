/*
 * Builds the button row and routes both clicks through the dialog's virtual accept and reject.
 */
#include "platform/ui/DialogButtons.h"

#include "platform/ui/Dialog.h"

#include <QHBoxLayout>
#include <QPushButton>

OkCancelButtons AddOkCancelRow(CDialog* dialog, QBoxLayout* layout, const char* okName,
                               const char* cancelName)
{
    auto* buttons = new QHBoxLayout;
    // The stretch comes first and takes the spare width, which pushes both buttons to the right.
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QString::fromLatin1(okName));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QString::fromLatin1(cancelName));
    // Push buttons in a QDialog are auto-default, so a focused Cancel would otherwise become the
    // button Enter presses.
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // accept and reject end in the dialog's OnOK and OnCancel.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
    return {ok, cancel};
}
