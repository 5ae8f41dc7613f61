#include "program_folder.h"

#include "text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

#ifndef PEMIKA_HELPERS_FROM_BIN
#define PEMIKA_HELPERS_FROM_BIN "../lib/pemika"
#endif
#ifndef PEMIKA_TEMPLATE_FROM_BIN
#define PEMIKA_TEMPLATE_FROM_BIN "../share/pemika"
#endif

namespace pemika {

namespace {

// Off Windows a backslash is an ordinary character of a file name: a folder such as "/tmp/a\b/"
// keeps it.
QString WithSlash(QString folder) {
#ifdef Q_OS_WIN
    folder.replace(u'\\', u'/');
#endif
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString WithoutSlash(const QString& folder) {
    QString path = QDir::cleanPath(folder);
    return path.isEmpty() ? folder : path;
}

QString TemplateFile(const QString& folder) {
    return WithSlash(folder) + QStringLiteral("tvnk.ini");
}

bool HoldsTemplate(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(TemplateFile(folder)).isFile();
}

bool IsEmptyFolder(const QString& folder) {
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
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
// leaves a folder that later starts would take as complete. An empty folder in its place (made
// by a packaging tool, or left by a copy that failed) is replaced; a folder reached through a
// link is made where the link points.
QString MakeFromTemplate(const QString& folder, const QString& from) {
    QString target = QFileInfo(WithoutSlash(folder)).canonicalFilePath();
    if (target.isEmpty())
        target = WithoutSlash(folder);
    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent))
        return QStringLiteral("「%1」を作れません").arg(parent);
    QTemporaryDir staging(parent + QStringLiteral("/.pemika-XXXXXX"));
    if (!staging.isValid())
        return QStringLiteral("「%1」に作業フォルダを作れません: %2").arg(parent, staging.errorString());
    if (QString error = CopyTree(from, staging.path()); !error.isEmpty())
        return error;
    // Removes only an empty folder, so nothing of the user's is lost, whoever wins the rename.
    QDir().rmdir(target);
    if (QDir().rename(staging.path(), target))
        return {};
    // The other program may have made it at the same moment.
    if (HoldsTemplate(target))
        return {};
    if (QFileInfo(target).isDir() && !IsEmptyFolder(target))
        return QStringLiteral("「%1」にほかのファイルが置かれています").arg(target);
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

UserEnvironment CurrentUserEnvironment() {
    UserEnvironment environment;
    environment.variable = [](const char* name) { return qgetenv(name); };
    environment.accountHome = [] {
#ifdef Q_OS_WIN
        return QString();
#else
        const passwd* entry = getpwuid(getuid());
        return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
#endif
    };
    return environment;
}

QString XdgBaseFolder(const UserEnvironment& environment, const char* name, QStringView inHome) {
    // A relative path would put the folder under whatever folder the program was started in.
    auto absolute = [](const QString& path) { return path.startsWith(u'/'); };
    if (const QString set = QFile::decodeName(environment.variable(name)); absolute(set))
        return QDir::cleanPath(set);
    QString home = QFile::decodeName(environment.variable("HOME"));
    if (!absolute(home) && environment.accountHome)
        home = environment.accountHome();
    if (!absolute(home))
        return {};
    return QDir::cleanPath(home + u'/' + inHome.toString());
}

InstallPlaces CurrentInstallPlaces(const UserEnvironment& environment) {
    InstallPlaces places;
    places.executables = AppFolder();
    places.helpers = WithSlash(QDir::cleanPath(places.executables + QStringLiteral(PEMIKA_HELPERS_FROM_BIN)));
    places.templates =
        WithSlash(QDir::cleanPath(places.executables + QStringLiteral(PEMIKA_TEMPLATE_FROM_BIN)));
#ifdef Q_OS_WIN
    Q_UNUSED(environment);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    // Not QStandardPaths: it takes a relative $XDG_DATA_HOME as it is, and "/" for a missing $HOME.
    const QString data = XdgBaseFolder(environment, "XDG_DATA_HOME", u".local/share");
#endif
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
            QStringLiteral("「%1」に書き込めず、ホームフォルダが分からないため"
                           "利用者のプログラムフォルダも決められません")
                .arg(executables));
    const QString user = WithSlash(places.userData);
    const QFileInfo existing(WithoutSlash(user));
    if (existing.exists() && !existing.isDir())
        return Result<ProgramFolder>::failure(
            QStringLiteral("プログラムフォルダ「%1」を作れません: 同じ名前のファイルがあります").arg(user));
    if (existing.isDir() && HoldsTemplate(user))
        return Result<ProgramFolder>::success(ProgramFolder(user, executables, helpers));
    if (existing.isDir() && !IsEmptyFolder(user))
        return Result<ProgramFolder>::failure(
            QStringLiteral("プログラムフォルダ「%1」に設定ファイル「%2」がありません。"
                           "ほかのファイルがあるため、雛形から作り直しません")
                .arg(user, TemplateFile(user)));

    const QString from = HoldsTemplate(places.templates) ? places.templates
                         : HoldsTemplate(executables)    ? executables
                                                         : QString();
    if (from.isEmpty())
        return Result<ProgramFolder>::failure(
            QStringLiteral("プログラムフォルダ「%1」を作れません: 雛形「%2」がありません")
                .arg(user, TemplateFile(places.templates)));
    if (QString error = MakeFromTemplate(user, from); !error.isEmpty())
        return Result<ProgramFolder>::failure(
            QStringLiteral("プログラムフォルダ「%1」を作れません: %2").arg(user, error));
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
