/*
 * Tests a byte limit on Qt text boxes, where bytes are counted as the text would be stored: CP932
 * widths, a line break as CR LF, and a character with no CP932 form as one byte. FittingLength and
 * StoredByteLength are checked directly, then LimitBytes and QtDesktop::LimitTextBytes are applied
 * to real widgets. Each widget case sets its starting text and limit, then types, commits
 * input-method text, pastes through the system clipboard, sets text from code, or undoes. It then
 * compares the resulting text and, where given, the cursor position. The expected strings are
 * worked out from these byte counts.
 */
#include "foundation/gui/byte_limited_text.h"
#include "foundation/gui/qt_desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace pemika;

namespace {

QString S(const char16_t* text) {
    return QString::fromUtf16(text);
}

QString Repeat(const char16_t* piece, int count) {
    return S(piece).repeated(count);
}

// What a Japanese input method does: each character arrives as a committed string.
void Commit(QWidget* box, const QString& text) {
    // Sends one event per UTF-16 unit, so the limit is checked after every character, as it is
    // with real input. The callers pass only single-unit characters.
    for (const QChar c : text) {
        QInputMethodEvent event;
        event.setCommitString(QString(c));
        QApplication::sendEvent(box, &event);
    }
}

void Paste(QLineEdit* box, const QString& text) {
    // Goes through the system clipboard so the widget's own paste path is what gets limited. The
    // clipboard content is overwritten.
    QApplication::clipboard()->setText(text);
    box->paste();
}

void Paste(QPlainTextEdit* box, const QString& text) {
    QApplication::clipboard()->setText(text);
    box->paste();
}

} // namespace

// Each case gives the number of UTF-16 units that fit, not bytes. For "aあい" in 4 bytes, a takes 1
// and あ takes 2, reaching 3; い would reach 5, so 2 units fit.
TEST(ByteLimitedText, CountsStoredBytes) {
    struct Case {
        const char16_t* text;
        qsizetype maxBytes;
        qsizetype fitting; // UTF-16 units kept
    } cases[] = {
        {u"aあい", 4, 2},  // あ ends at byte 3, い would end at 5
        {u"aあい", 2, 1},  // never half of あ
        {u"a\nb", 2, 1},   // a line break is stored as CR LF
        {u"a\nb", 3, 2},   //
        {u"a\r\nb", 3, 3}, // an existing CR LF counts twice, not three times
        {u"😀x", 1, 2},     // no CP932 form: stored as one "?", and never split
        {u"😀", 0, 0},      //
        {u"ｱｲ", 1, 1},     // half-width katakana are single bytes
        {u"", 5, 0},       //
        {u"～", 1, 0},     // U+FF5E is 0x81 0x60
        {u"abc", 9, 3},    //
    };
    for (const Case& c : cases)
        EXPECT_EQ(FittingLength(c.text, c.maxBytes), c.fitting)
            << S(c.text).toStdString() << " in " << c.maxBytes;
    // Counted as 2 for あ, 2 for the break stored as CR LF, and 1 for b, giving 5.
    EXPECT_EQ(StoredByteLength(u"あ\nb"), 5);
    // The emoji is two UTF-16 units but is stored as one "?". The total of 2 means é also counts
    // as one byte.
    EXPECT_EQ(StoredByteLength(u"😀é"), 2);
}

// Here the byte limit comes from each box's maxLength through LimitTextBytes. The "32767 is no
// limit" case relies on that being QLineEdit's default maxLength, which is treated as unlimited.
TEST(ByteLimitedText, LineEditKeepsWithinItsBytes) {
    struct Case {
        const char* what;
        int maxLength;
        QString before;
        std::function<void(QLineEdit*)> edit;
        QString after;
        int cursor; // -1: not checked
    } cases[] = {
        {"41st half-width refused",
         40,
         {},
         [](QLineEdit* b) { QTest::keyClicks(b, QString(41, u'a')); },
         QString(40, u'a'),
         40},
        {"21st full-width refused",
         40,
         {},
         [](QLineEdit* b) { Commit(b, Repeat(u"あ", 21)); },
         Repeat(u"あ", 20),
         20},
        {"half-width after 20 full-width refused", 40, Repeat(u"あ", 20),
         [](QLineEdit* b) { QTest::keyClicks(b, QStringLiteral("a")); }, Repeat(u"あ", 20), 20},
        {"full-width refused with one byte left, half-width taken", 40, u'a' + Repeat(u"あ", 19),
         [](QLineEdit* b) {
             Commit(b, S(u"い"));
             QTest::keyClicks(b, QStringLiteral("b"));
         },
         u'a' + Repeat(u"あ", 19) + u'b', 21},
        {"paste of 50 keeps the whole characters that fit",
         40,
         {},
         [](QLineEdit* b) { Paste(b, u'a' + Repeat(u"あ", 49)); },
         u'a' + Repeat(u"あ", 19),
         20},
        {"paste in the middle keeps the text after it", 10, QStringLiteral("abcdef"),
         [](QLineEdit* b) {
             // With limit 10, "abcdef" uses 6 bytes and leaves 4, so only "XYZW" is inserted. The
             // cursor ends after W, at 7.
             b->setCursorPosition(3);
             Paste(b, QStringLiteral("XYZWV"));
         },
         QStringLiteral("abcXYZWdef"), 7},
        {"paste over a selection gains the bytes it frees", 10, QStringLiteral("abcdefghij"),
         [](QLineEdit* b) {
             // Selecting "cd" frees 2 bytes of the full 10, so あ fits and い would not. The cursor
             // lands after あ, at 3.
             b->setSelection(2, 2);
             Paste(b, S(u"あいう"));
         },
         S(u"abあefghij"), 3},
        {"text set by the program is cut too",
         40,
         {},
         [](QLineEdit* b) { b->setText(Repeat(u"あ", 30)); },
         Repeat(u"あ", 20),
         -1},
        {"deleting stays possible", 4, S(u"あい"),
         [](QLineEdit* b) { QTest::keyClick(b, Qt::Key_Backspace); }, S(u"あ"), 1},
        {"32767 is no limit",
         32767,
         {},
         [](QLineEdit* b) { Paste(b, Repeat(u"あ", 50)); },
         Repeat(u"あ", 50),
         50},
    };
    QtDesktop desktop(QStringLiteral("Pemika"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* box = new QLineEdit(&window);
        box->setMaxLength(c.maxLength);
        // The starting text is set before the limit is applied, so LimitTextBytes sees boxes that
        // may already be full.
        box->setText(c.before);
        desktop.LimitTextBytes(&window);
        window.show();
        box->setFocus();
        c.edit(box);
        EXPECT_EQ(box->text(), c.after);
        if (c.cursor >= 0) {
            EXPECT_EQ(box->cursorPosition(), c.cursor);
        }
    }
}

// Limit 6 with "ab" leaves 4 bytes, so the paste keeps "あい". Only the byte count after undo is
// checked, not the exact text.
TEST(ByteLimitedText, LineEditUndoAfterACutPasteLeavesNoOverflow) {
    QLineEdit box;
    box.setMaxLength(6);
    LimitBytes(&box, 6);
    box.show();
    QTest::keyClicks(&box, QStringLiteral("ab"));
    Paste(&box, S(u"あいうえ"));
    EXPECT_EQ(box.text(), S(u"abあい"));
    box.undo();
    EXPECT_LE(StoredByteLength(box.text()), 6);
}

TEST(ByteLimitedText, PlainTextCountsLineBreaksAsCrLf) {
    struct Case {
        const char* what;
        QString before;
        std::function<void(QPlainTextEdit*)> edit;
        QString after;
    } cases[] = {
        {"130 bytes with a break: full",
         {},
         [](QPlainTextEdit* b) {
             // 64 letters plus a break (2) plus 64 letters is exactly 130. The trailing c and the
             // second Return are both refused.
             QTest::keyClicks(b, QString(64, u'a'));
             QTest::keyClick(b, Qt::Key_Return);
             QTest::keyClicks(b, QString(64, u'b') + u'c');
             QTest::keyClick(b, Qt::Key_Return);
         },
         QString(64, u'a') + u'\n' + QString(64, u'b')},
        {"a break needs two bytes, a letter one",
         {},
         [](QPlainTextEdit* b) {
             QTest::keyClicks(b, QString(64, u'a'));
             QTest::keyClick(b, Qt::Key_Return);
             // 64 + 2 + 63 = 129. The second break would need 2 bytes and is refused, while c fits
             // in the last byte.
             QTest::keyClicks(b, QString(63, u'b'));
             QTest::keyClick(b, Qt::Key_Return);
             QTest::keyClicks(b, QStringLiteral("c"));
         },
         QString(64, u'a') + u'\n' + QString(63, u'b') + u'c'},
        {"full-width through the input method",
         {},
         [](QPlainTextEdit* b) { Commit(b, Repeat(u"あ", 70)); },
         Repeat(u"あ", 65)},
        {"paste keeps the whole characters that fit",
         {},
         [](QPlainTextEdit* b) { Paste(b, u'a' + Repeat(u"あ", 80)); },
         u'a' + Repeat(u"あ", 64)},
        {"paste in the middle keeps the lines after it", S(u"head\ntail"),
         [](QPlainTextEdit* b) {
             // "head\ntail" is 4 + 2 + 4 = 10 bytes, leaving 120 for the x's. They are inserted
             // after "head", before the break.
             QTextCursor cursor = b->textCursor();
             cursor.setPosition(4);
             b->setTextCursor(cursor);
             Paste(b, QString(200, u'x'));
         },
         S(u"head") + QString(130 - 10, u'x') + S(u"\ntail")},
        {"text set by the program is cut too",
         {},
         [](QPlainTextEdit* b) { b->setPlainText(QString(100, u'a') + u'\n' + QString(100, u'b')); },
         QString(100, u'a') + u'\n' + QString(28, u'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPlainTextEdit box;
        box.setPlainText(c.before);
        LimitBytes(&box, 130);
        box.show();
        box.setFocus();
        c.edit(&box);
        EXPECT_EQ(box.toPlainText(), c.after);
    }
}

// The box is never shown here, so the limit applies without the widget being visible. "ab" leaves
// 4 bytes, room for あい, and the cursor sits after い, at 3.
TEST(ByteLimitedText, PlainTextCursorStaysAfterTheKeptPart) {
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("ab"));
    LimitBytes(&box, 6);
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(1);
    box.setTextCursor(cursor);
    Paste(&box, S(u"あいう"));
    EXPECT_EQ(box.toPlainText(), S(u"aあいb"));
    EXPECT_EQ(box.textCursor().position(), 3);
}

// Undo must remove the paste and its trimming in one step. Redo must restore the trimmed text, not
// the full 20 x's.
TEST(ByteLimitedText, PlainTextUndoTakesBackThePasteAndItsCut) {
    QPlainTextEdit box;
    LimitBytes(&box, 10);
    box.show();
    QTest::keyClicks(&box, QStringLiteral("abc"));
    Paste(&box, QString(20, u'x'));
    EXPECT_EQ(box.toPlainText(), QStringLiteral("abcxxxxxxx"));
    box.undo();
    EXPECT_EQ(box.toPlainText(), QStringLiteral("abc"));
    box.redo();
    EXPECT_EQ(box.toPlainText(), QStringLiteral("abcxxxxxxx"));
}

// Text already over the limit when it is applied is kept as is. Typing that would add bytes is
// refused, while deleting still works.
TEST(ByteLimitedText, TextLongerBeforeTheLimitStaysButCannotGrow) {
    QPlainTextEdit box;
    box.setPlainText(QString(20, u'a'));
    LimitBytes(&box, 10);
    box.show();
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, QStringLiteral("b"));
    EXPECT_EQ(box.toPlainText(), QString(20, u'a'));
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.toPlainText(), QString(19, u'a'));
}

// QLineEdit takes its limit from maxLength, with the default counting as 0. QPlainTextEdit and
// QTextEdit take theirs from the "maxBytes" property, and a box with neither gets 0.
TEST(ByteLimitedText, LimitTextBytesPicksTheLimitedBoxesOnceOnly) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* limited = new QLineEdit;
    limited->setMaxLength(40);
    auto* unlimited = new QLineEdit;
    auto* digits = new QLineEdit;
    digits->setMaxLength(4);
    digits->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), digits));
    auto* lines = new QPlainTextEdit;
    lines->setProperty("maxBytes", 130);
    auto* plainFree = new QPlainTextEdit;
    auto* rich = new QTextEdit;
    rich->setProperty("maxBytes", 10);
    for (QWidget* w :
         {static_cast<QWidget*>(limited), static_cast<QWidget*>(unlimited), static_cast<QWidget*>(digits),
          static_cast<QWidget*>(lines), static_cast<QWidget*>(plainFree), static_cast<QWidget*>(rich)})
        layout->addWidget(w);

    QtDesktop desktop(QStringLiteral("Pemika"));
    desktop.LimitTextBytes(&window);
    desktop.LimitTextBytes(&window); // windows prepared again must not loosen or stack limits
    window.show();

    EXPECT_EQ(ByteLimitOf(limited), 40);
    EXPECT_EQ(ByteLimitOf(unlimited), 0);
    EXPECT_EQ(ByteLimitOf(digits), 4);
    EXPECT_EQ(ByteLimitOf(lines), 130);
    EXPECT_EQ(ByteLimitOf(plainFree), 0);
    EXPECT_EQ(ByteLimitOf(rich), 10);

    Commit(limited, Repeat(u"あ", 21));
    EXPECT_EQ(limited->text(), Repeat(u"あ", 20));
    // The existing validator still rejects the letter, and the byte limit of 4 stops the text at
    // four digits.
    QTest::keyClicks(digits, QStringLiteral("12a345"));
    EXPECT_EQ(digits->text(), QStringLiteral("1234")); // its own validator still rules
    // At 2 bytes each, five い fill the 10 bytes, so the sixth is refused.
    Commit(rich, Repeat(u"い", 6));
    EXPECT_EQ(rich->toPlainText(), Repeat(u"い", 5));
}

TEST(ByteLimitedText, ALimitCanBeChangedAndRemoved) {
    QLineEdit box;
    box.setMaxLength(40);
    LimitBytes(&box, 40);
    // A second call replaces the first limit. With 4 bytes, only two あ fit.
    LimitBytes(&box, 4);
    Commit(&box, Repeat(u"あ", 3));
    EXPECT_EQ(box.text(), Repeat(u"あ", 2));
    // A limit of 0 removes it, including the QLineEdit validator, after which 5 あ (10 bytes) are
    // accepted.
    LimitBytes(&box, 0);
    EXPECT_EQ(ByteLimitOf(&box), 0);
    EXPECT_EQ(box.validator(), nullptr);
    Commit(&box, Repeat(u"あ", 3));
    EXPECT_EQ(box.text(), Repeat(u"あ", 5));
}
