// CIPAddressCtrl: an IPv4 address typed in four parts of 0 to 255, as the
// system's address control takes it. Each part takes digits only; a part
// over 255 becomes 255; three digits, '.' or Space go on to the next part,
// Backspace in an empty part back to the one before; a dotted address
// pasted into any part fills all four. A blank part reads as 0. A '.'
// right after the move a third digit made is taken as that move.
#pragma once

#include <QFrame>

#include <array>
#include <cstdint>

class QLineEdit;

class CIPAddressCtrl : public QFrame
{
public:
    explicit CIPAddressCtrl(QWidget* pParent = nullptr);

    // Host byte order: the first part is the most significant byte.
    void SetAddress(uint32_t address);
    // The address; answers how many parts are not blank.
    int GetAddress(uint32_t& address) const;
    void ClearAddress();
    // "a.b.c.d" with parts clamped to 255 and missing ones blank; false
    // (nothing changed) for a text that is not up to four dotted numbers.
    bool SetAddressText(const QString& text);

    QLineEdit* GetPart(int index) const { return m_parts[size_t(index)]; }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void OnPartEdited(int index);
    void FocusPart(int index, bool selectAll);

    std::array<QLineEdit*, 4> m_parts{};
    // The focus moved on by itself after a part's third digit.
    bool m_bAdvanced = false;
};
