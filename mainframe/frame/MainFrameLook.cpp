// The look settings the customize dialog changes, as Qt has them: flat bars
// are auto-raising buttons, a command-bar theme is one of the Qt styles, a
// skin is a style sheet and a skin folder's colour scheme is the palette.
#include "mainframe/frame/MainFrame.h"

#include "app/core/ProgramOptions.h"
#include "base/LogManager.h"
#include "filemanager/lists/ui/ListCtrl4Base.h"
#include "mainframe/config/CustomizeInterfaceRules.h"

#include <QApplication>
#include <QChildEvent>
#include <QPalette>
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
    std::vector<std::string> styles;
    for (const QString& key : QStyleFactory::keys())
        styles.push_back(key.toStdString());
    const QString name = QString::fromStdString(
        ThemeStyleName(styles, CProgramOptions::GetInstance().m_nPaintTheme));
    if (name.isEmpty())
        return;
    if (QApplication::style()->name().compare(name, Qt::CaseInsensitive) != 0)
    {
        QApplication::setStyle(QStyleFactory::create(name));
        // The scheme's colours over the new style's.
        ApplySkinColorScheme();
    }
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
    ApplySkinColorScheme();
}

void CMainFrame::ApplySkinColorScheme()
{
    const CProgramOptions& options = CProgramOptions::GetInstance();
    std::vector<SchemeEntry> colors;
    WString why;
    if (ReadSkinColorScheme(options.m_strPaintThemeResourcePath,
                            options.m_strPaintThemeIniFileName, colors, why) == SkinLoad::Refused)
        LogLine(u"The colour scheme " + options.m_strPaintThemeIniFileName + u" " + why +
                    u"; the style's own colours are kept.",
                LOG_ERROR);
    // Each scheme starts from the style's colours, so a scheme dropped or
    // changed leaves none of the last one's behind.
    QPalette palette = QApplication::style()->standardPalette();
    for (const SchemeEntry& entry : colors)
    {
        const QColor color(entry.r, entry.g, entry.b);
        switch (entry.color)
        {
        case SchemeColor::BtnFace:
            palette.setColor(QPalette::Window, color);
            palette.setColor(QPalette::Button, color);
            break;
        case SchemeColor::BtnText:
            palette.setColor(QPalette::WindowText, color);
            palette.setColor(QPalette::ButtonText, color);
            break;
        case SchemeColor::Window:
            palette.setColor(QPalette::Base, color);
            break;
        case SchemeColor::WindowText:
            palette.setColor(QPalette::Text, color);
            break;
        case SchemeColor::Highlight:
            palette.setColor(QPalette::Highlight, color);
            break;
        case SchemeColor::HighlightText:
            palette.setColor(QPalette::HighlightedText, color);
            break;
        case SchemeColor::GrayText:
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                palette.setColor(QPalette::Disabled, role, color);
            break;
        case SchemeColor::InfoWindow:
            palette.setColor(QPalette::ToolTipBase, color);
            break;
        case SchemeColor::InfoText:
            palette.setColor(QPalette::ToolTipText, color);
            break;
        }
    }
    if (QApplication::palette() != palette)
        QApplication::setPalette(palette);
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
