#pragma once

#include "foundation/cp932.h"
#include "foundation/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

// Lets GoogleTest print Qt texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}
QT_END_NAMESPACE

namespace pemika::testing {

inline QString S(const char16_t* text) {
    return QString::fromUtf16(text);
}

// A program folder of its own for one test, filled with files written in CP932.
class TempProgramFolder {
public:
    TempProgramFolder() : m_folder(m_dir.path()) {}

    const ProgramFolder& folder() const { return m_folder; }
    // The filesystem path of a stored relative path ("alarm\user1\today.txt").
    QString path(const QString& stored) const { return m_folder.path(stored); }

    void mkdir(const QString& stored) const { QDir().mkpath(path(stored)); }

    // Writes `text` as CP932 bytes, making the folders on the way.
    void write(const QString& stored, const QString& text) const {
        writeBytes(stored, pemika::ToCp932(text));
    }
    void writeBytes(const QString& stored, const QByteArray& bytes) const {
        const QString file = path(stored);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        out.write(bytes);
    }
    // A record file: each record quoted, CR LF after each.
    void writeRecords(const QString& stored, const QStringList& records) const {
        QString text;
        for (const QString& record : records)
            text += u'"' + record + QStringLiteral("\"\r\n");
        write(stored, text);
    }

    QByteArray readBytes(const QString& stored) const {
        QFile in(path(stored));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        return in.readAll();
    }
    bool exists(const QString& stored) const { return QFileInfo::exists(path(stored)); }

private:
    QTemporaryDir m_dir;
    ProgramFolder m_folder;
};

// Every file of a folder (not its subfolders) by name, with its bytes: a folder compared whole.
inline std::map<QString, QByteArray> Contents(const QString& folder) {
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile in(QDir(folder).filePath(name));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << name.toStdString();
        files[name] = in.readAll();
    }
    return files;
}

inline QByteArray ReadFixture(const QString& relative) {
    QFile in(QStringLiteral(PEMIKA_FIXTURES "/") + relative);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

} // namespace pemika::testing
