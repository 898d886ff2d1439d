// The look settings the customize dialog changes, as Qt has them: flat bars
// are auto-raising buttons, a command-bar theme is one of the Qt styles and
// a skin is a style sheet.
#include "mainframe/frame/MainFrame.h"

#include "app/core/ProgramOptions.h"
#include "base/LogManager.h"
#include "filemanager/lists/ui/ListCtrl4Base.h"
#include "mainframe/config/CustomizeInterfaceRules.h"

#include <QApplication>
#include <QChildEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>

namespace
{
// A bar makes its buttons flat when it adds them (a generated bar's rebuild
// too): each takes the setting when it is first polished.
class FlatBarFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished)
            if (auto* button = qobject_cast<QToolButton*>(
                    static_cast<QChildEvent*>(event)->child()))
                button->setAutoRaise(CProgramOptions::GetInstance().m_bShowFlatToolbar != 0);
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void CMainFrame::ApplyFlatBarSetting()
{
    const bool flat = CProgramOptions::GetInstance().m_bShowFlatToolbar != 0;
    for (QToolBar* bar : m_vecBars)
    {
        if (!bar->findChild<QObject*>(QStringLiteral("FlatBarFilter"),
                                      Qt::FindDirectChildrenOnly))
        {
            auto* filter = new FlatBarFilter(bar);
            filter->setObjectName(QStringLiteral("FlatBarFilter"));
            bar->installEventFilter(filter);
        }
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            button->setAutoRaise(flat);
    }
}

void CMainFrame::ApplyPaintTheme()
{
    const char* name = PaintThemeStyleName(CProgramOptions::GetInstance().m_nPaintTheme);
    if (!name || !QStyleFactory::keys().contains(QLatin1String(name), Qt::CaseInsensitive))
        return;
    if (QApplication::style()->name().compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QLatin1String(name)));
    ApplyFlatBarSetting();
}

void CMainFrame::LoadSkin()
{
    const WString& path = CProgramOptions::GetInstance().m_strPaintThemeResourcePath;
    std::string sheet;
    WString why;
    if (ReadSkinStyleSheet(path, sheet, why) == SkinLoad::Refused)
        LogLine(u"The skin " + path + u" " + why + u"; the program's own look is kept.", LOG_ERROR);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString text = QString::fromStdString(sheet);
    if (app && app->styleSheet() != text)
        app->setStyleSheet(text);
}

void CMainFrame::ApplyListColors()
{
    // The lists keep their colours from when they were made: each takes
    // them again (and repaints), in every window, not only the active one.
    const CProgramOptions& options = CProgramOptions::GetInstance();
    ListColors colors;
    colors.selected = options.m_colorListItemSelected;
    colors.selectedRect = options.m_colorListItemSelectedRect;
    colors.inFocus = options.m_colorListItemInFocus;
    // The list class has no meta-object of its own: findChildren would
    // answer every widget.
    for (QWidget* widget : findChildren<QWidget*>())
        if (auto* list = dynamic_cast<CListCtrl4Base*>(widget))
            list->SetColors(colors);
}
