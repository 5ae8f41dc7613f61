#include "program_folder.h"

#include "text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifndef PEMIKA_HELPERS_FROM_BIN
#define PEMIKA_HELPERS_FROM_BIN "../lib/pemika"
#endif
#ifndef PEMIKA_TEMPLATE_FROM_BIN
#define PEMIKA_TEMPLATE_FROM_BIN "../share/pemika"
#endif

namespace pemika {

namespace {

QString WithSlash(QString folder) {
    folder.replace(u'\\', u'/');
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString WithoutSlash(const QString& folder) {
    QString path = QDir::cleanPath(folder);
    return path.isEmpty() ? folder : path;
}

bool HoldsTemplate(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(WithSlash(folder) + QStringLiteral("tvnk.ini")).isFile();
}

// Copies the template's tree. The executables stay behind when the template is
// an executables' folder that cannot be written (a build tree of another account); copies are
// the user's own, so a template installed read-only never gives read-only files.
QString CopyTree(const QString& from, const QString& to) {
    const QDir source(from);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = to + u'/' + source.relativeFilePath(entry.filePath());
        if (entry.isDir()) {
            if (!QDir().mkpath(target))
                return QStringLiteral("「%1」を作れません").arg(target);
            continue;
        }
        if (entry.isExecutable())
            continue;
        QFile file(entry.filePath());
        if (!file.copy(target))
            return QStringLiteral("「%1」を「%2」へ写せません: %3")
                .arg(entry.filePath(), target, file.errorString());
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner);
    }
    return {};
}

// Made beside its final place and renamed into it, so a start that is killed half-way never
// leaves a folder that later starts would take as complete.
QString MakeFromTemplate(const QString& folder, const QString& from) {
    const QString target = WithoutSlash(folder);
    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent))
        return QStringLiteral("「%1」を作れません").arg(parent);
    QTemporaryDir staging(parent + QStringLiteral("/.pemika-XXXXXX"));
    if (!staging.isValid())
        return QStringLiteral("「%1」に作業フォルダを作れません: %2").arg(parent, staging.errorString());
    if (QString error = CopyTree(from, staging.path()); !error.isEmpty())
        return error;
    if (QDir().rename(staging.path(), target))
        return {};
    // The other program may have made it at the same moment.
    if (QFileInfo(target).isDir())
        return {};
    return QStringLiteral("「%1」を「%2」に置けません").arg(staging.path(), target);
}

} // namespace

ProgramFolder::ProgramFolder(QString root) : ProgramFolder(root, root, root) {}

ProgramFolder::ProgramFolder(QString root, QString programs, QString helpers)
    : m_root(WithSlash(std::move(root))), m_programs(WithSlash(std::move(programs))),
      m_helpers(WithSlash(std::move(helpers))) {}

QString ProgramFolder::path(QStringView stored) const {
    return m_root + StoredToNative(stored);
}

namespace {

QString Executable(const QString& folder, QStringView name) {
#ifdef Q_OS_WIN
    return folder + name.toString() + QStringLiteral(".exe");
#else
    return folder + name.toString();
#endif
}

} // namespace

QString ProgramFolder::program(QStringView name) const {
    return Executable(m_programs, name);
}

QString ProgramFolder::helper(QStringView name) const {
    return Executable(m_helpers, name);
}

QString StoredToNative(QStringView stored) {
    QString native = stored.toString();
    native.replace(u'\\', u'/');
    return native;
}

InstallPlaces CurrentInstallPlaces() {
    InstallPlaces places;
    places.executables = AppFolder();
    places.helpers = WithSlash(QDir::cleanPath(places.executables + QStringLiteral(PEMIKA_HELPERS_FROM_BIN)));
    places.templates =
        WithSlash(QDir::cleanPath(places.executables + QStringLiteral(PEMIKA_TEMPLATE_FROM_BIN)));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        places.userData = WithSlash(data + QStringLiteral("/pemika"));
    return places;
}

Result<ProgramFolder> OpenProgramFolder(const InstallPlaces& places) {
    const QString executables = WithSlash(places.executables);
    const QString helpers =
        QFileInfo::exists(Executable(executables, u"pemika_play")) || places.helpers.isEmpty()
            ? executables
            : WithSlash(places.helpers);
    if (HoldsTemplate(executables) && QFileInfo(executables).isWritable())
        return Result<ProgramFolder>::success(ProgramFolder(executables, executables, helpers));

    if (places.userData.isEmpty())
        return Result<ProgramFolder>::failure(
            QStringLiteral("「%1」に書き込めず、利用者のデータフォルダも分かりません").arg(executables));
    const QString user = WithSlash(places.userData);
    const QFileInfo existing(WithoutSlash(user));
    if (existing.exists() && !existing.isDir())
        return Result<ProgramFolder>::failure(
            QStringLiteral("プログラムフォルダ「%1」を作れません: 同じ名前のファイルがあります").arg(user));
    if (!existing.exists()) {
        const QString from = HoldsTemplate(places.templates) ? places.templates
                             : HoldsTemplate(executables)    ? executables
                                                             : QString();
        if (from.isEmpty())
            return Result<ProgramFolder>::failure(
                QStringLiteral("プログラムフォルダ「%1」を作れません: 雛形「%2」がありません")
                    .arg(user, WithSlash(places.templates) + QStringLiteral("tvnk.ini")));
        if (QString error = MakeFromTemplate(user, from); !error.isEmpty())
            return Result<ProgramFolder>::failure(
                QStringLiteral("プログラムフォルダ「%1」を作れません: %2").arg(user, error));
    }
    return Result<ProgramFolder>::success(ProgramFolder(user, executables, helpers));
}

QStringList UnwritablePaths(const ProgramFolder& folder, const QStringList& storedPaths) {
    QStringList unwritable;
    auto check = [&unwritable](const QString& path) {
        const QFileInfo info(path);
        if (info.exists() && !info.isWritable() && !unwritable.contains(path))
            unwritable.append(path);
    };
    check(folder.root());
    for (const QString& stored : storedPaths)
        check(folder.path(stored));
    return unwritable;
}

QString UnwritableWarning(const QStringList& paths) {
    if (paths.isEmpty())
        return {};
    return QStringLiteral("次のフォルダ・ファイルに書き込めません。設定やスケジュールは保存できません:\r\n") +
           paths.join(QStringLiteral("\r\n"));
}

} // namespace pemika
