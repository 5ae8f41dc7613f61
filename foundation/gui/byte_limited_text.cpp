#include "foundation/gui/byte_limited_text.h"

#include "foundation/cp932.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace pemika {

namespace {

// Bytes of one character starting at `text[i]`; `units` receives its UTF-16 length.
qsizetype CharBytes(QStringView text, qsizetype i, qsizetype* units) {
    const QChar c = text[i];
    *units = 1;
    if (c == u'\n')
        return i > 0 && text[i - 1] == u'\r' ? 1 : 2; // stored as CR LF either way
    if (c.unicode() < 0x80)
        return 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        *units = 2;
    return ToCp932(text.sliced(i, *units)).size();
}

qsizetype CommonPrefix(QStringView a, QStringView b) {
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

qsizetype CommonSuffix(QStringView a, QStringView b) {
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < limit && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return n;
}

// How much of `inserted` still fits between the text kept before and after it.
qsizetype FittingInsertion(QStringView before, QStringView inserted, QStringView after, qsizetype maxBytes) {
    const qsizetype room = maxBytes - StoredByteLength(before) - StoredByteLength(after);
    return FittingLength(inserted, std::max<qsizetype>(room, 0));
}

template <typename Limiter> Limiter* LimiterOf(const QWidget* box) {
    return box ? box->findChild<Limiter*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

template <typename Box> void LimitDocument(Box* box, int maxBytes) {
    ByteLimitedDocument* existing = LimiterOf<ByteLimitedDocument>(box);
    if (maxBytes <= 0) {
        delete existing;
        return;
    }
    if (existing)
        existing->setMaxBytes(maxBytes);
    else
        new ByteLimitedDocument(box, box->document(), maxBytes);
}

} // namespace

qsizetype StoredByteLength(QStringView text) {
    qsizetype bytes = 0;
    for (qsizetype i = 0, units = 0; i < text.size(); i += units)
        bytes += CharBytes(text, i, &units);
    return bytes;
}

qsizetype FittingLength(QStringView text, qsizetype maxBytes) {
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype units = 0;
        bytes += CharBytes(text, i, &units);
        if (bytes > maxBytes)
            break;
        i += units;
    }
    return i;
}

void LimitBytes(QLineEdit* box, int maxBytes) {
    ByteLimitValidator* existing = LimiterOf<ByteLimitValidator>(box);
    if (existing && box->validator() != existing) {
        // The window set a validator of its own since: wrap that one instead.
        delete existing;
        existing = nullptr;
    }
    if (maxBytes <= 0) {
        if (existing) {
            box->setValidator(existing->inner());
            delete existing;
        }
        return;
    }
    // The character limit must never bite before the byte limit: n bytes are at least n characters.
    if (box->maxLength() < maxBytes)
        box->setMaxLength(maxBytes);
    if (existing)
        existing->setMaxBytes(maxBytes);
    else
        box->setValidator(new ByteLimitValidator(box, maxBytes));
}

void LimitBytes(QPlainTextEdit* box, int maxBytes) {
    LimitDocument(box, maxBytes);
}

void LimitBytes(QTextEdit* box, int maxBytes) {
    LimitDocument(box, maxBytes);
}

void SetLoadedText(QLineEdit* box, const QString& text) {
    if (ByteLimitValidator* limiter = LimiterOf<ByteLimitValidator>(box)) {
        limiter->acceptAsLoaded(text);
        // The character limit stands for the byte limit, which the validator keeps.
        if (box->maxLength() < text.size())
            box->setMaxLength(static_cast<int>(text.size()));
    }
    box->setText(text);
}

void SetLoadedText(QPlainTextEdit* box, const QString& text) {
    ByteLimitedDocument* limiter = LimiterOf<ByteLimitedDocument>(box);
    if (limiter)
        limiter->setLoading(true);
    box->setPlainText(text);
    if (limiter)
        limiter->setLoading(false);
}

int ByteLimitOf(const QWidget* box) {
    if (const auto* validator = LimiterOf<ByteLimitValidator>(box))
        return validator->maxBytes();
    if (const auto* document = LimiterOf<ByteLimitedDocument>(box))
        return document->maxBytes();
    return 0;
}

ByteLimitValidator::ByteLimitValidator(QLineEdit* box, int maxBytes)
    : QValidator(box), m_maxBytes(maxBytes), m_inner(box->validator()), m_accepted(box->text()) {}

QValidator::State ByteLimitValidator::validate(QString& input, int& pos) const {
    if (FittingLength(input, m_maxBytes) < input.size()) {
        // The new part sits between what the change kept at the start and at the end. The cursor
        // follows inserted text, so nothing after it is new.
        const QStringView before = m_accepted;
        const qsizetype cursor = std::clamp<qsizetype>(pos, 0, input.size());
        qsizetype tail = std::min(CommonSuffix(before, input), input.size() - cursor);
        qsizetype head = std::min({CommonPrefix(before, input), before.size() - tail, input.size() - tail});
        if (head > 0 && input[head - 1].isHighSurrogate())
            --head;
        if (tail > 0 && input[input.size() - tail].isLowSurrogate())
            --tail;
        const QStringView changed = input;
        const QStringView kept = changed.first(head);
        const QStringView inserted = changed.sliced(head, input.size() - head - tail);
        const QStringView rest = changed.last(tail);
        const qsizetype keep = FittingInsertion(kept, inserted, rest, m_maxBytes);
        QString fitted;
        fitted.reserve(head + keep + tail);
        fitted.append(kept).append(inserted.first(keep)).append(rest);
        input = fitted;
        pos = static_cast<int>(head + keep);
    }
    State state = Acceptable;
    if (m_inner)
        state = m_inner->validate(input, pos);
    if (state != Invalid)
        m_accepted = input;
    return state;
}

void ByteLimitValidator::fixup(QString& input) const {
    if (m_inner)
        m_inner->fixup(input);
    input.truncate(FittingLength(input, m_maxBytes));
}

ByteLimitedDocument::ByteLimitedDocument(QWidget* box, QTextDocument* document, int maxBytes)
    : QObject(box), m_document(document), m_maxBytes(maxBytes) {
    // contentsChange names the inserted range but comes while the document may not be edited;
    // contentsChanged follows it at once, when trimming is safe.
    connect(document, &QTextDocument::contentsChange, this, &ByteLimitedDocument::noteChange);
    connect(document, &QTextDocument::contentsChanged, this, &ByteLimitedDocument::trim);
}

void ByteLimitedDocument::noteChange(int position, int /*removed*/, int added) {
    m_insertStart = position;
    m_insertEnd = position + added;
}

void ByteLimitedDocument::trim() {
    if (m_trimming || m_loading || !m_document)
        return;
    const QString text = m_document->toPlainText();
    if (FittingLength(text, m_maxBytes) == text.size())
        return;
    // The document counts its final paragraph end, which the plain text leaves out.
    const qsizetype start = std::clamp<qsizetype>(m_insertStart, 0, text.size());
    const qsizetype end = std::clamp<qsizetype>(m_insertEnd, start, text.size());
    const QStringView all = text;
    const qsizetype keep =
        FittingInsertion(all.first(start), all.sliced(start, end - start), all.sliced(end), m_maxBytes);
    if (start + keep == end)
        return; // nothing new: the text was longer before the limit came
    QTextCursor cursor(m_document);
    cursor.setPosition(static_cast<int>(start + keep));
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    m_trimming = true;
    // Joined to the edit that overflowed, so one undo takes back both and cannot restore the overflow.
    cursor.joinPreviousEditBlock();
    cursor.removeSelectedText();
    cursor.endEditBlock();
    m_trimming = false;
}

} // namespace pemika
