// An edit that holds a 64-bit number, shown in decimal or in hexadecimal as
// the caption of the button beside it says: "(dec.)" or "(hexadec.)". In
// hexadecimal the edit takes exactly 16 hex digits (unfilled places read
// '0'); in decimal it takes digits only. Decimal text above 2^64-1 reads as
// 2^64-1.
#pragma once

#include <QString>

#include <cstdint>

class QAbstractButton;
class QLineEdit;

// Switches the base shown by the button and rewrites the edit's value in
// it; the edit then has the focus with its text selected.
void ToggleNumberEditBase(QLineEdit* pEdit, QAbstractButton* pButton);
void SetNumberEditValue(QLineEdit* pEdit, QAbstractButton* pButton, uint64_t value);
uint64_t GetNumberEditValue(QLineEdit* pEdit, QAbstractButton* pButton);
