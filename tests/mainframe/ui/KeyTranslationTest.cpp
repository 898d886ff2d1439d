/*
 * Checks that accelerator entries survive the trip to Qt key sequences and back, and that
 * function-key commands follow the modifiers held on the Qt keyboard. The first test walks the
 * whole main-frame table; the second presses modifier keys in a window and watches what a command
 * id turns into.
 */
#include "mainframe/ui/KeyTranslation.h"
#include "mainframe/commands/FunctionKeys.h"
#include "platform/Ids.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

TEST(KeyTranslation, EveryKeyOfTheTableHasAQtSequenceAndComesBack)
{
    const std::vector<ACCEL>* table = FindAcceleratorTable(IDR_MAINFRAME);
    ASSERT_NE(table, nullptr);
    for (const ACCEL& entry : *table)
    {
        const QKeySequence sequence = AccelToKeySequence(entry);
        ASSERT_EQ(sequence.count(), 1) << entry.cmd;
        const QKeyCombination combination = sequence[0];
        BYTE modifiers = 0;
        WORD vk = 0;
        ASSERT_TRUE(
            QtKeyToVirtualKey(combination.key(), combination.keyboardModifiers(), modifiers, vk))
            << entry.cmd;
        EXPECT_EQ(vk, entry.key) << entry.cmd;
        // fVirt can hold other flags too, so only the three modifier bits are compared.
        EXPECT_EQ(modifiers, entry.fVirt & (FALT | FCONTROL | FSHIFT)) << entry.cmd;
    }
    BYTE modifiers = 0;
    WORD vk = 0;
    EXPECT_FALSE(QtKeyToVirtualKey(Qt::Key_Exclam, Qt::NoModifier, modifiers, vk));
    // The keypad's Enter gives the same virtual key as Return, and the keypad flag does not count
    // as a modifier.
    ASSERT_TRUE(QtKeyToVirtualKey(Qt::Key_Enter, Qt::KeypadModifier, modifiers, vk));
    EXPECT_EQ(vk, VK_RETURN);
}

TEST(KeyTranslation, TheKeyboardIsTheModifierSource)
{
    InstallKeyboardModifierSource();
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Shift held while the F5 button of the function-key bar is pressed.
    QTest::keyPress(&window, Qt::Key_Shift, Qt::ShiftModifier);
    // With Shift down 33552 becomes 33576; after the release it stays 33552.
    EXPECT_EQ(TranslateFKeyCommand(33552), 33576u);
    QTest::keyRelease(&window, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(TranslateFKeyCommand(33552), 33552u);
    // Either Alt key and either Ctrl key count alike.
    QTest::keyPress(&window, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(&window, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(TranslateFKeyCommand(33548), 33608u);
    QTest::keyRelease(&window, Qt::Key_Alt, Qt::ControlModifier);
    QTest::keyRelease(&window, Qt::Key_Control, Qt::NoModifier);
    // The source is shared by the process, so it is taken out again for later tests.
    SetModifierSource(nullptr);
}
