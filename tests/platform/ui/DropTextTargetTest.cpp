/*
 * Drives a CDropTextTarget with synthetic Qt drag events and checks what ends up in the edit
 * field. DragAndDrop sends enter, move and drop straight to a widget and reports how far the drag
 * got, while Text and DropFilesBuilder supply the data. RegisterDropTextTarget must come before
 * the first drag, and RevokeDropTextTarget takes the same widget along with the pointer it
 * returned. The tests cover which data is taken, which action is chosen, and very large drops.
 */
#include "base/DropFiles.h"
#include "platform/Utf8.h"
#include "platform/ui/DropTextTarget.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// One drag over the widget and, when it was taken, the drop: what a user's
// drag from another program delivers.
struct DragResult
{
    bool entered = false;
    Qt::DropAction effect = Qt::IgnoreAction;
    bool dropped = false;
};

// Stops after a refused enter, as Qt does for a real drag, so effect stays IgnoreAction and
// dropped stays false. The data is only borrowed and has to outlive the call.
DragResult DragAndDrop(QWidget* target, const QMimeData& data, Qt::DropActions allowed,
                       Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    DragResult r;
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), allowed, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &enter);
    // Qt creates drag and drop events ignored, so an accepted one means that a handler took it.
    r.entered = enter.isAccepted();
    if (!r.entered)
        return r;
    QDragMoveEvent move(at.toPoint(), allowed, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &move);
    // Read after the move, so it is the action the target settled on for these keys and allowed
    // actions, before anything is dropped.
    r.effect = move.dropAction();
    QDropEvent drop(at, allowed, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &drop);
    r.dropped = drop.isAccepted();
    return r;
}

std::unique_ptr<QMimeData> Text(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}
} // namespace

TEST(DropTextTarget, DroppedTextOrFilesReplaceTheEditsText)
{
    // The file list's drag-out block, as another program receives it.
    DropFilesBuilder files;
    files.Add(u"/home/u/a b.txt");
    // A lone 0xff byte is not valid UTF-8. The expected text goes through the same Utf8ToWide
    // call, so the case checks that such a name reaches the edit unchanged.
    files.Add(Utf8ToWide("/home/u/bad\xff.jpg"));
    files.Add(u"/x/100%.txt");
    files.Build();
    auto fromList = std::make_unique<QMimeData>();
    // The length is passed explicitly, so zero bytes inside the block do not cut it short.
    fromList->setData(QString::fromLatin1(DropFilesBuilder::MimeType),
                      QByteArray(files.GetBlock(), qsizetype(files.GetBlockSize())));
    fromList->setText(QStringLiteral("ignored when files come"));

    auto address = std::make_unique<QMimeData>();
    address->setUrls({QUrl(QStringLiteral("http://127.0.0.1/x"))});

    struct Case
    {
        const char* what;
        const QMimeData* data;
        // Expected for both the enter and the drop: data that is refused has to be refused at the
        // enter already.
        bool taken;
        WString text; // the edit's text afterwards
    };
    auto plain = Text(QStringLiteral("/media/disk"));
    auto nothing = std::make_unique<QMimeData>();
    const Case cases[] = {
        {"plain text", plain.get(), true, u"/media/disk"},
        {"files from the list", fromList.get(), true,
         u"/home/u/a b.txt;" + Utf8ToWide("/home/u/bad\xff.jpg") + u";/x/100%.txt"},
        {"an address only", address.get(), false, u"before"},
        {"no text", nothing.get(), false, u"before"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QLineEdit edit;
        // The starting text shows both outcomes: a taken drop replaces it whole, and a refused one
        // leaves "before".
        edit.setText(QStringLiteral("before"));
        CDropTextTarget* target = RegisterDropTextTarget(&edit);
        const DragResult r = DragAndDrop(&edit, *c.data, Qt::CopyAction | Qt::MoveAction);
        EXPECT_EQ(r.entered, c.taken);
        EXPECT_EQ(r.dropped, c.taken);
        EXPECT_EQ(edit.text().toStdU16String(), c.text);
        // The edit is local to this pass, so the target is revoked while the edit still exists.
        RevokeDropTextTarget(&edit, target);
    }

    // An editable combo box takes the drop into its edit field.
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("old"));
    CDropTextTarget* target = RegisterDropTextTarget(&combo);
    // The target is registered on the combo box, but the events go to its inner line edit, the
    // widget that lies under the mouse there.
    EXPECT_TRUE(DragAndDrop(combo.lineEdit(), *plain, Qt::CopyAction).dropped);
    EXPECT_EQ(combo.currentText(), QStringLiteral("/media/disk"));
    RevokeDropTextTarget(&combo, target);
    // Revoked: drops fall through to the edit's own handling again.
    EXPECT_FALSE(combo.acceptDrops());
}

TEST(DropTextTarget, EffectFollowsTheKeysAndLargeDropsStayBounded)
{
    QLineEdit edit;
    CDropTextTarget* target = RegisterDropTextTarget(&edit);
    auto data = Text(QStringLiteral("x"));
    struct Case
    {
        Qt::KeyboardModifiers keys;
        Qt::DropActions allowed;
        Qt::DropAction effect;
    };
    // With both actions allowed, Ctrl copies, while Shift or no key moves. When just one of the
    // two is allowed, the keys give way to it: Ctrl with only MoveAction still yields MoveAction.
    const Case cases[] = {
        {Qt::NoModifier, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction},
        {Qt::ControlModifier, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
        {Qt::ShiftModifier, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction},
        {Qt::NoModifier, Qt::CopyAction, Qt::CopyAction},
        {Qt::ControlModifier, Qt::MoveAction, Qt::MoveAction},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragAndDrop(&edit, *data, c.allowed, c.keys).effect, c.effect);
    // A source that allows only linking is refused.
    EXPECT_FALSE(DragAndDrop(&edit, *data, Qt::LinkAction).dropped);

    // 10 MB of text: the edit keeps what it can hold, nothing more.
    auto big = Text(QString(10 * 1024 * 1024, QLatin1Char('a')));
    EXPECT_TRUE(DragAndDrop(&edit, *big, Qt::CopyAction).dropped);
    // 10 * 1024 * 1024 is 10,485,760 characters, far above the edit's maxLength(), so the text
    // must be cut at exactly that limit.
    EXPECT_EQ(edit.text().size(), edit.maxLength());

    // 10,000 files.
    QList<QUrl> urls;
    for (int i = 0; i < 10000; ++i)
        urls.push_back(QUrl::fromLocalFile(QStringLiteral("/data/f%1").arg(i)));
    QMimeData many;
    many.setUrls(urls);
    EXPECT_TRUE(DragAndDrop(&edit, many, Qt::CopyAction).dropped);
    // The joined names come to well over 100,000 characters, so only the start is compared: the
    // order and the ";" between names.
    EXPECT_TRUE(edit.text().startsWith(QStringLiteral("/data/f0;/data/f1;")));
    RevokeDropTextTarget(&edit, target);
}
