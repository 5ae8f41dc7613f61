/*
 * Reads the file system for the scheduler's drive, folder and bitmap lists. Every path is first
 * cleaned to forward slashes with no trailing separator except on a root, so that Holds can decide
 * containment by string prefix. DriveRoots gives the candidate roots, DriveOf picks the one that
 * holds a folder, and FolderEntries lists the chain from that root down to the folder, followed by
 * its subfolders.
 */
#include "bitmap_chooser.h"

#include "foundation/dense_picture.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace pemika {
namespace {

#ifdef Q_OS_WIN
// Paths compare without regard to case on Windows and exactly elsewhere.
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

QString Clean(const QString& folder) {
    return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

// A root ending in '/' ("/", "C:/") holds everything that starts with it. Any other root must
// equal the folder or be followed by a separator, so "/media/usb" holds "/media/usb/x" but not
// "/media/usb2".
bool Holds(const QString& root, const QString& folder) {
    if (root.endsWith(u'/'))
        return folder.startsWith(root, kPathCase);
    return folder.compare(root, kPathCase) == 0 || folder.startsWith(root + u'/', kPathCase);
}

QString Unreadable(const QString& folder) {
    return QStringLiteral("フォルダ「%1」を開けません").arg(QDir::toNativeSeparators(folder));
}

} // namespace

QStringList DriveRoots() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Each root is cleaned before the duplicate check, so a volume whose path is written in
        // two ways appears only once.
        if (volume.isValid() && volume.isReady() && !roots.contains(Clean(volume.rootPath())))
            roots.append(Clean(volume.rootPath()));
    }
    // The system root is taken out before the case-blind sort and put back in front afterwards, so
    // it comes first however its name sorts.
    const QString system = Clean(QStorageInfo::root().rootPath());
    roots.removeAll(system);
    std::sort(roots.begin(), roots.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    roots.prepend(system);
    // Home is added last unless it is itself a mount root.
    if (const QString home = Clean(QDir::homePath()); !roots.contains(home))
        roots.append(home);
    return roots;
}

QString DriveOf(const QStringList& drives, const QString& folder) {
    const QString clean = Clean(folder);
    QString best;
    for (const QString& drive : drives) {
        // The longest holding drive wins: with "/" and "/home", the folder "/home/u/pics" goes to
        // "/home".
        if (Holds(Clean(drive), clean) && drive.size() > best.size())
            best = drive;
    }
    return best;
}

Result<QList<FolderEntry>> FolderEntries(const QString& drive, const QString& folder) {
    const QString shown = Clean(folder);
    // A folder off the drive starts its own list.
    const QString root = Holds(Clean(drive), shown) ? Clean(drive) : shown;
    const QFileInfo info(shown);
    if (!info.isDir() || !info.isReadable())
        return Result<QList<FolderEntry>>::failure(Unreadable(shown));

    QList<FolderEntry> entries;
    entries.append({root, QDir::toNativeSeparators(root), 0, true});
    if (shown != root) {
        // This strips the root and its separator: with root "/home", "/home/u/pics" leaves
        // "u/pics"; with root "/", it leaves "home/u/pics".
        const QString below = shown.mid(root.endsWith(u'/') ? root.size() : root.size() + 1);
        QString path = root;
        int depth = 0;
        for (const QString& name : below.split(u'/', Qt::SkipEmptyParts)) {
            path = path.endsWith(u'/') ? path + name : path + u'/' + name;
            // Each step goes one level deeper: "/home" is at depth 0, "/home/u" at 1 and
            // "/home/u/pics" at 2, all marked open.
            entries.append({path, name, ++depth, true});
        }
    }
    // Subfolders sit one level below the shown folder, which is the last open entry, and are
    // marked not open.
    const int depth = entries.last().depth + 1;
    const QDir dir(shown);
    const QFileInfoList inside =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : inside)
        entries.append({Clean(sub.absoluteFilePath()), sub.fileName(), depth, false});
    return Result<QList<FolderEntry>>::success(entries);
}

Result<QStringList> BitmapFiles(const QString& folder) {
    const QDir dir(Clean(folder));
    if (!dir.exists() || !QFileInfo(dir.path()).isReadable())
        return Result<QStringList>::failure(Unreadable(dir.path()));
    // Name filters match without regard to case unless told otherwise.
    return Result<QStringList>::success(WithoutDenseCopies(
        dir.entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name | QDir::IgnoreCase)));
}

} // namespace pemika
