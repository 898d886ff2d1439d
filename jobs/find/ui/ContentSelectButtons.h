// The small buttons beside text fields that put pieces into them: macros of
// the external-command syntax and browsed paths (CDirSelectButton), a
// browsed file (CFileSelectButton), and pieces of the find syntaxes or a hex
// conversion (CExpressionSelectButton). Their menus are popups of menu 168.
//
// Each class has one busy flag: while a menu or file dialog of one of its
// buttons is open, clicks on every button of that class are ignored.
#pragma once

#include "base/Types.h"

#include <QPointer>
#include <QToolButton>

#include <functional>

class QLineEdit;
class QMenu;

class CDirSelectButton : public QToolButton
{
public:
    explicit CDirSelectButton(QWidget* parent = nullptr);

    // target: a line edit, or a combo box whose edit is the field.
    void SetTarget(QWidget* target, int style, uint32_t menuId, int submenu, bool fileDialog,
                   const WString& filter);
    void InsertText(const WString& text);

    virtual void OnClicked();

    // Seams: how a popup is run (answers the chosen command, 0 for none) and
    // how a path is browsed (empty when cancelled).
    static std::function<uint32_t(QMenu& menu, const QPoint& at)> s_execMenu;
    static std::function<WString(QWidget* parent, bool file, const WString& filter,
                                 const WString& start)>
        s_browse;
    static bool IsBusy() { return s_bBusy; }

protected:
    QLineEdit* GetTargetEdit() const;

    QPointer<QWidget> m_pTarget;
    int m_nStyle = 4;
    uint32_t m_nMenuId = 0;
    int m_nSubmenu = 0;
    bool m_bFileDialog = false;
    WString m_strFilter;

private:
    static bool s_bBusy;
};

class CFileSelectButton : public CDirSelectButton
{
public:
    explicit CFileSelectButton(QWidget* parent = nullptr);
    void OnClicked() override;
    static bool IsBusy() { return s_bBusy; }

    WString m_initialFolder;

private:
    static bool s_bBusy;
};

class CExpressionSelectButton : public QToolButton
{
public:
    explicit CExpressionSelectButton(QWidget* parent = nullptr);

    // The combo with that object name ("1015") inside the dialog is the field.
    void SetTarget(QWidget* dialog, int submenu, int comboId);
    void SetSubmenu(int submenu) { m_nSubmenu = submenu; }
    int GetSubmenu() const { return m_nSubmenu; }
    void OnClicked();
    static bool IsBusy() { return s_bBusy; }

private:
    QLineEdit* GetTargetEdit() const;

    QPointer<QWidget> m_pDialog;
    int m_nSubmenu = 6;
    int m_nComboId = 0;
    static bool s_bBusy;
};

// Runs a popup of menu 168 under the button; answers the chosen command.
uint32_t RunContentSelectMenu(QToolButton* button, int submenu);
