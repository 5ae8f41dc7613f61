#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QValidator>

class QLineEdit;
class QPlainTextEdit;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace pemika {

// The byte count a text takes in the stored files: its CP932 form with every line break
// written as CR LF.
qsizetype StoredByteLength(QStringView text);
// The length (in UTF-16 units) of the longest start of `text` whose stored form fits in
// `maxBytes`. Never ends inside a character, so a cut never leaves half of one behind.
qsizetype FittingLength(QStringView text, qsizetype maxBytes);

// Limits a text box to `maxBytes` stored bytes: whatever is typed, pasted, dropped, committed by
// an input method or set by the program is cut to the whole characters that still fit. Text that
// was there before the limit came is left alone. Applying again replaces the earlier limit;
// `maxBytes` <= 0 removes it.
void LimitBytes(QLineEdit* box, int maxBytes);
void LimitBytes(QPlainTextEdit* box, int maxBytes);
void LimitBytes(QTextEdit* box, int maxBytes);
// The limit in force, 0 when none.
int ByteLimitOf(const QWidget* box);

// Shows text the program read from its files, whole even when it is longer than the box's limit:
// the limit is for what a person types or pastes, and a text shown cut would be saved cut by an
// untouched SAVE. Typing into such a text adds nothing until it fits again; deleting works.
void SetLoadedText(QLineEdit* box, const QString& text);
void SetLoadedText(QPlainTextEdit* box, const QString& text);

// A line edit's limit. A validator sees every change of the text before it is shown, and a
// change it rewrites is taken with the cursor where it says; any validator the box had before
// keeps working behind it.
class ByteLimitValidator final : public QValidator {
    Q_OBJECT
public:
    ByteLimitValidator(QLineEdit* box, int maxBytes);

    int maxBytes() const { return m_maxBytes; }
    void setMaxBytes(int maxBytes) { m_maxBytes = maxBytes; }
    const QValidator* inner() const { return m_inner; }
    // The text about to be set by the program counts as there before the limit.
    void acceptAsLoaded(const QString& text) { m_accepted = text; }

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    int m_maxBytes;
    QPointer<const QValidator> m_inner;
    // The text as last accepted: comparing with it tells which part of a change is new.
    mutable QString m_accepted;
};

// A multi-line box's limit: after each change of the document, the part of the inserted text
// that does not fit is removed again within the same undo step.
class ByteLimitedDocument final : public QObject {
    Q_OBJECT
public:
    ByteLimitedDocument(QWidget* box, QTextDocument* document, int maxBytes);

    int maxBytes() const { return m_maxBytes; }
    void setMaxBytes(int maxBytes) { m_maxBytes = maxBytes; }
    // While set, changes of the document are the program's loading and are left whole.
    void setLoading(bool loading) { m_loading = loading; }

private:
    void noteChange(int position, int removed, int added);
    void trim();

    QPointer<QTextDocument> m_document;
    int m_maxBytes;
    int m_insertStart = 0;
    int m_insertEnd = 0;
    bool m_trimming = false;
    bool m_loading = false;
};

} // namespace pemika
