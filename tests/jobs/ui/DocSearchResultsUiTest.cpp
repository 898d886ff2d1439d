// The results document as a user meets it: Save As and Load through the
// file dialog typed into, and a list of a listed folder on screen.
#include "tests/jobs/ui/DocFixture.h"

#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/Utf8.h"
#include "tests/harness/QtTestHarness.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace
{
// Types the name into the next file dialog of that name and presses Enter.
class DialogTyper
{
public:
    // Polling starts here, so the typer has to exist before the command that opens the modal
    // dialog. The timer then fires inside that dialog's own event loop, while the test waits for
    // the command to return.
    DialogTyper(const char* name, QString path) : m_name(name), m_path(std::move(path))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    // Becomes true just when Return made the dialog close. The filters and the start folder are
    // taken before typing, so they are filled in even if the name is refused.
    bool answered = false;
    QStringList filters;
    QString startFolder;

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A tick that comes too early, or meets another dialog, leaves the timer running and looks
        // again 10 ms later.
        if (!dialog || !dialog->isVisible() || dialog->objectName() != m_name)
            return;
        // One typer answers one dialog. Stopping first also keeps a tick from entering Poll again
        // if typing runs an event loop.
        m_timer.stop();
        filters = dialog->nameFilters();
        startFolder = dialog->directory().absolutePath();
        // This is the object name inside Qt's own dialog widget. Where no such field is found,
        // rejecting lets the command return, and answered stays false.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit)
        {
            dialog->reject();
            return;
        }
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, m_path);
        QTest::keyClick(edit, Qt::Key_Return);
        // Accepting a name hides the dialog, so its visibility tells whether the name was taken.
        answered = !dialog->isVisible();
        // A dialog that did not take the name must not hang the test.
        if (dialog->isVisible())
            dialog->reject();
    }

    QString m_name;
    QString m_path;
    QTimer m_timer;
};

// The document's rows for a plain table view: the visible columns in
// their order, the parent row included.
class ResultsTableAdapter : public QAbstractTableModel
{
public:
    // The column list is built once, so columns shown or hidden later do not reach this adapter.
    // An id without an entry in GetColumns is left out, which lets headerData use at() on the ids
    // kept here.
    explicit ResultsTableAdapter(CDocSearchResults* doc) : m_doc(doc)
    {
        CDataDisplay4Shell* model = doc->GetDisplayStructure();
        for (const auto& [position, id] : model->GetPositions())
            if (model->GetColumns().count(id) && model->GetColumns().at(id).m_bVisible)
                m_columns.push_back(id);
    }
    int rowCount(const QModelIndex& = {}) const override
    {
        return int(m_doc->GetDisplayStructure()->GetItemCount());
    }
    int columnCount(const QModelIndex& = {}) const override { return int(m_columns.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // A view row is not an item index: it goes through GetItemIndex first. The view column is
        // likewise turned into the model's column id, so hidden columns leave no gaps.
        CDataDisplay4Shell* model = m_doc->GetDisplayStructure();
        return QString::fromStdU16String(model->GetCellText(
            model->GetItemIndex(uint32_t(index.row())), m_columns[size_t(index.column())]));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return QString::fromStdU16String(
            m_doc->GetDisplayStructure()->GetColumns().at(m_columns[size_t(section)]).m_strTitle);
    }

private:
    CDocSearchResults* m_doc;
    std::vector<int32_t> m_columns;
};
} // namespace

using DocSearchResultsUi = DocFixture;

TEST_F(DocSearchResultsUi, SaveAsAndLoadThroughTheFileDialog)
{
    m_tree.Folder("dir");
    m_tree.File("dir/report.txt");
    m_tree.File("dir/notes.txt");
    ASSERT_TRUE(OpenAndWait(m_left, m_tree.Path("dir")));
    // The dialogs start in the project's folder.
    GetSearchProject().SetSingleSource(Utf8ToWide(m_tree.Root()));

    // The name is kept as typed: no extension is added.
    const std::string saved = m_tree.Path("kept-as-typed");
    {
        // The typed name is relative, so it lands in the dialog's start folder: "kept-as-typed"
        // becomes the root's kept-as-typed, the path in saved.
        DialogTyper typer(CDocSearchResults::GetSaveDialogName(), "kept-as-typed");
        Command(m_left, ID_FILE_RESULTS_SAVE_AS);
        EXPECT_TRUE(typer.answered);
        EXPECT_EQ(typer.startFolder.toStdString(), m_tree.Root());
        EXPECT_TRUE(typer.filters.join(";").contains("*.rslt"));
    }
    // Must hold before going on, because copy_file throws when its source is missing.
    ASSERT_TRUE(std::filesystem::exists(saved));
    // An existing file is replaced without a question.
    const std::string found = m_tree.Path("found.rslt");
    // Puts a file at the target before the second save, so that save has something to replace.
    std::filesystem::copy_file(saved, found);
    {
        DialogTyper typer(CDocSearchResults::GetSaveDialogName(), "found.rslt");
        Command(m_left, ID_FILE_SAVE_AS);
        EXPECT_TRUE(typer.answered);
    }
    // After a save the document's source is the path just written, here the second one.
    EXPECT_EQ(m_left->GetDisplayStructure()->m_strSource, Utf8ToWide(found));

    // A title that cannot come from the file, so the comparison after loading proves that Load set
    // it.
    m_right->SetTitle(u"before");
    {
        DialogTyper typer(CDocSearchResults::GetLoadDialogName(), "found.rslt");
        Command(m_right, ID_FILE_RESULTS_LOAD);
        EXPECT_TRUE(typer.answered);
    }
    EXPECT_EQ(m_right->GetTitle(), m_left->m_pResult->GetSearchPaths());
    // report.txt was created first, so this order is not the order of creation.
    EXPECT_EQ(RowNames(m_right), (std::vector<std::string>{"notes.txt", "report.txt"}));
    EXPECT_EQ(m_right->GetDisplayStructure()->m_strSource, Utf8ToWide(found));
}

TEST_F(DocSearchResultsUi, AListedFolderShowsItsFileNamesInATableView)
{
    m_tree.Folder("show");
    m_tree.File("show/alpha.txt");
    m_tree.File("show/beta.doc");
    ASSERT_TRUE(OpenAndWait(m_left, m_tree.Path("show")));
    // Built after the listing has finished, since it reads the columns in its constructor.
    // Declared before the table so that it is destroyed after it: the view keeps only a pointer to
    // its model.
    ResultsTableAdapter adapter(m_left);
    QTableView table;
    table.setModel(&adapter);
    table.resize(640, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QStringList shown;
    for (int row = 0; row < adapter.rowCount(); ++row)
        shown << adapter.index(row, 0).data().toString();
    EXPECT_TRUE(shown.contains("alpha.txt")) << shown.join(",").toStdString();
    EXPECT_TRUE(shown.contains("beta.doc"));
    // The parent row comes first, ahead of both files, and column 0 holds the name.
    EXPECT_EQ(shown.front(), "..");
    const QImage image = table.grab().toImage();
    EXPECT_TRUE(ImageHasContent(image));
    EXPECT_FALSE(SaveTestImage(image, "results-document-listing").isEmpty());
}
