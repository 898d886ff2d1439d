// A panel's column titles: those the settings hold stay, those missing come
// from the string table, so a loaded translation reaches the header.
#include "tests/filemanager/panel/PanelFixture.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "filemanager/lists/ui/HeaderCtrlVrk.h"
#include "platform/Utf8.h"

#include <fstream>

namespace
{
// Checks which captions the header shows when the string table and the column settings each offer
// a title. Both are shared by the whole process, so the column map is copied when the fixture is
// constructed and put back, along with the table's defaults, once the panel is gone. The test
// loads the table and edits the titles before it makes the panel, then reads the captions back
// from the header's model.
class PanelColumnTitles : public PanelFixture
{
protected:
    void TearDown() override
    {
        PanelFixture::TearDown();
        CProgramOptions::GetInstance().m_mapColumns = m_saved;
        CAppStringTable::GetInstance().ResetToDefaults();
    }

    QStringList HeaderTexts() const
    {
        QStringList texts;
        QHeaderView* header = List()->GetHeader();
        for (int i = 0; i < header->count(); ++i)
            texts << header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        return texts;
    }

    ColumnMap m_saved = CProgramOptions::GetInstance().m_mapColumns;
};

TEST_F(PanelColumnTitles, ALoadedTranslationReachesTheHeaderAndUserTitlesStay)
{
    const std::string file = m_tree.Path("tr.txt");
    {
        // UTF-16LE with its byte-order mark.
        const std::u16string text = u"IDS_COLUMN_NAME=Имя\r\nIDS_COLUMN_SIZE=Размер\r\n";
        std::ofstream out(file, std::ios::binary);
        out << "\xFF\xFE";
        // The low byte goes first: the letter И, U+0418, is written as 18 04.
        for (char16_t c : text)
            out << char(c & 0xFF) << char(c >> 8);
    }
    ASSERT_TRUE(CAppStringTable::GetInstance().LoadFromFile(Utf8ToWide(file)));
    ColumnMap& columns = CProgramOptions::GetInstance().m_mapColumns;
    ASSERT_TRUE(columns.count(304) && columns.count(163));
    columns[304].m_strTitle.clear();   // a settings file without the title
    // This column has a translation in the file too, so the check below shows that a title in the
    // settings wins over the table.
    columns[163].m_strTitle = u"Bytes"; // a title the user gave

    m_tree.Folder("d");
    m_tree.File("d/a.txt");
    MakePanel();
    m_panel->SetViewModeByName(u"Report");
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    const QStringList texts = HeaderTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Имя"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Размер"))) << texts.join(u'|').toStdString();
    // A hidden column has no header item, so its title can be expected only while the settings
    // show it.
    if (columns[163].m_bVisible)
    {
        EXPECT_TRUE(texts.contains(QStringLiteral("Bytes"))) << texts.join(u'|').toStdString();
    }
}
} // namespace
