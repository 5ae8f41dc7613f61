#include "member_list.h"

#include "foundation/cp932.h"
#include "foundation/text.h"

namespace pemika {
namespace {

constexpr qsizetype kNameWidth = 20;

// What neither part of a member may hold.
QString SharedProblem(QStringView text, const QString& what) {
    if (text.contains(u','))
        return QStringLiteral("%1に「,」(カンマ)は使えません").arg(what);
    if (text.contains(u"--"))
        return QStringLiteral("%1に「--」は使えません").arg(what);
    if (text.contains(u'"'))
        return QStringLiteral("%1に「\"」は使えません").arg(what);
    if (text.contains(u"@n"))
        return QStringLiteral("%1に「@n」は使えません").arg(what);
    // The settings file is CP932: such a character would be stored as "?".
    if (const QString character = FirstCharWithoutCp932(text); !character.isEmpty())
        return QStringLiteral("%1に「%2」は使えません (シフトJISで表せない文字です)").arg(what, character);
    return {};
}

} // namespace

QString MemberListEntry(QStringView name, QStringView dir) {
    const QString trimmed = TrimSpaces(name);
    const qsizetype bytes = ByteLength(trimmed);
    return trimmed + QString(std::max<qsizetype>(0, kNameWidth - bytes), u' ') + QStringLiteral("-- ") +
           dir.toString();
}

MemberListParts SplitMemberListEntry(QStringView entry) {
    const qsizetype at = FindBytes(entry, u"--");
    if (at == 0)
        return {TrimSpaces(entry), QString()};
    return {TrimSpaces(LeftBytes(entry, at - 1)), TrimSpaces(MidBytes(entry, at + 2))};
}

QString MemberNameProblem(QStringView name) {
    const QString what = QStringLiteral("メンバー名");
    if (QString problem = SharedProblem(name, what); !problem.isEmpty())
        return problem;
    // The line would then hold "--" before its own mark once the name fills its 20 bytes.
    if (TrimSpaces(name).endsWith(u'-'))
        return QStringLiteral("%1の最後に「-」は使えません").arg(what);
    return {};
}

QString MemberDirProblem(QStringView dir) {
    const QString what = QStringLiteral("ディレクトリ名");
    if (QString problem = SharedProblem(dir, what); !problem.isEmpty())
        return problem;
    // A path separator or a character that Windows forbids in names would make the folder
    // another one, or one that cannot be made on the system the folder tree may be copied to.
    for (const QChar part : {u'\\', u'/', u':', u'*', u'?', u'<', u'>', u'|'}) {
        if (dir.contains(part))
            return QStringLiteral("%1に「%2」は使えません").arg(what, QString(part));
    }
    if (dir.contains(u".."))
        return QStringLiteral("%1に「..」は使えません").arg(what);
    // "." is the member folder "movie" itself.
    if (TrimSpaces(dir) == u".")
        return QStringLiteral("%1に「.」は使えません").arg(what);
    return {};
}

bool IsUsableMemberDir(QStringView dir) {
    return !IsBlank(dir) && MemberDirProblem(dir).isEmpty();
}

} // namespace pemika
