#include "member_folders.h"

#include "config/core/member_list.h"
#include "foundation/dense_picture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <filesystem>
#include <system_error>

namespace pemika {
namespace {

QString MemberPath(const ProgramFolder& folder, const QString& dir) {
    return folder.path(QStringLiteral("movie\\") + dir);
}

bool UsableOrLogged(const QString& dir, const LogLine& log) {
    if (IsUsableMemberDir(dir))
        return true;
    log(QStringLiteral("MemberDir「%1」はディレクトリ名に使えないため飛ばしました").arg(dir));
    return false;
}

// Renames within one folder; the error names the reason.
QString Move(QDir& dir, const QString& from, const QString& to) {
    if (dir.exists(to))
        return QStringLiteral("「%1」が既に存在しています").arg(to);
    QFile file(dir.filePath(from));
    if (!file.rename(dir.filePath(to)))
        return file.errorString();
    return {};
}

struct Moving {
    QString original;
    QString temporary;
    bool dense; // its denser copy "@2x" moves along with it
};

// Moves a picture's denser copy after the picture itself; a copy that stays behind is said.
void MoveCopy(QDir& dir, const QString& from, const QString& to, const LogLine& log) {
    const QString copy = DensePicturePath(from);
    if (const QString error = Move(dir, copy, DensePicturePath(to)); !error.isEmpty())
        log(QStringLiteral("%1 -> %2--リネームできませんでした: %3").arg(copy, DensePicturePath(to), error));
}

void RenameInFolder(const ProgramFolder& folder, const QString& memberDir, const LogLine& log) {
    const QString path = MemberPath(folder, memberDir);
    QDir dir(path);
    if (!QFileInfo(path).isDir()) {
        log(path + QStringLiteral(" -> ディレクトリが存在しないため飛ばしました"));
        return;
    }
    const QStringList all = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    QStringList pictures = all;
    pictures.removeIf(
        [](const QString& name) { return !name.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive); });
    // A picture's denser copy keeps its place beside the picture rather than taking a number.
    pictures = WithoutDenseCopies(pictures);
    if (pictures.isEmpty()) {
        log(path + QStringLiteral(" -> .jpgファイルが無いため飛ばしました"));
        return;
    }

    // Step one: every picture out of the way of the numbered names. The temporary names end in
    // ".jpg", so a run cut short leaves pictures that the next run picks up again.
    QSet<QString> taken;
    for (const QString& name : all)
        taken.insert(name.toLower());
    QList<Moving> moved;
    int counter = 0;
    for (const QString& picture : pictures) {
        QString temporary;
        do
            temporary = QStringLiteral("~renaming%1.jpg").arg(counter++);
        while (taken.contains(temporary.toLower()) || taken.contains(DensePicturePath(temporary).toLower()));
        taken.insert(temporary.toLower());
        taken.insert(DensePicturePath(temporary).toLower());
        if (const QString error = Move(dir, picture, temporary); !error.isEmpty()) {
            log(QStringLiteral("%1 -> リネームできませんでした: %2").arg(picture, error));
            continue;
        }
        const bool dense = dir.exists(DensePicturePath(picture));
        if (dense)
            MoveCopy(dir, picture, temporary, log);
        moved.append({picture, temporary, dense});
    }
    // Step two: each to its number. A picture that cannot take its number goes back to its own
    // name and leaves the number to the next one: the calendar stops at the first missing number,
    // and no picture may be left under a temporary name.
    int next = 0;
    for (const Moving& picture : moved) {
        const QString target = memberDir + QString::number(next) + QStringLiteral(".jpg");
        const QString error = Move(dir, picture.temporary, target);
        if (error.isEmpty()) {
            log(picture.original + QStringLiteral(" -> ") + target + QStringLiteral("--リネームしました"));
            if (picture.dense)
                MoveCopy(dir, picture.temporary, target, log);
            ++next;
            continue;
        }
        if (Move(dir, picture.temporary, picture.original).isEmpty()) {
            log(QStringLiteral("%1 -> %2--リネームできませんでした (元の名前のまま): %3")
                    .arg(picture.original, target, error));
            if (picture.dense)
                MoveCopy(dir, picture.temporary, picture.original, log);
        } else
            log(QStringLiteral("%1 -> %2--リネームできませんでした (%3 のまま): %4")
                    .arg(picture.original, target, picture.temporary, error));
    }
}

} // namespace

void RenamePictures(const ProgramFolder& folder, const QStringList& memberDirs, const LogLine& log) {
    for (qsizetype i = 1; i < memberDirs.size(); ++i) {
        if (UsableOrLogged(memberDirs[i], log))
            RenameInFolder(folder, memberDirs[i], log);
    }
}

void CreateMemberFolders(const ProgramFolder& folder, const QStringList& memberDirs, const LogLine& log) {
    for (qsizetype i = 1; i < memberDirs.size(); ++i) {
        const QString& dir = memberDirs[i];
        if (!UsableOrLogged(dir, log))
            continue;
        const QString path = MemberPath(folder, dir);
        if (QFileInfo::exists(path)) {
            log(path + QStringLiteral(" -> 存在している"));
            continue;
        }
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path.toStdU16String()), error);
        if (error)
            log(path + QStringLiteral(" -> 作成できませんでした: ") +
                QString::fromLocal8Bit(error.message()));
        else
            log(path + QStringLiteral(" -> 作成しました"));
    }
}

} // namespace pemika
