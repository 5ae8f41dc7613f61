/*
 * Runs a modal two-step picker. The first combo box lists members and carries each member's folder
 * name as item data. The second lists the files of movie\<folder>. Changing the member refills the
 * file list. The result is "folder\file", or empty when the user cancels or no file is shown.
 */
#include "media_chooser.h"

#include "foundation/dense_picture.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>

namespace pemika {

QString ChooseMemberMedia(QWidget* parent, const ConfigContext& context) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("再生するファイル"));
    auto* members = new QComboBox(&dialog);
    auto* files = new QComboBox(&dialog);
    const MemberTables& tables = context.members;
    // Index 0 is skipped, and the count is bounded by both MemberCount and the size of MemberDirs.
    // Members with an empty folder are left out, and a missing or empty name falls back to the
    // folder name.
    for (int i = 1; i <= tables.MemberCount && i < tables.MemberDirs.size(); ++i) {
        if (tables.MemberDirs[i].isEmpty())
            continue;
        const QString name = i < tables.MemberNames.size() && !tables.MemberNames[i].isEmpty()
                                 ? tables.MemberNames[i]
                                 : tables.MemberDirs[i];
        members->addItem(name, tables.MemberDirs[i]);
    }
    const ProgramFolder folder = context.folder;
    // folder is captured by value, so refills do not depend on the context outliving the dialog.
    auto fill = [folder, members, files] {
        files->clear();
        const QString dir = folder.path(QStringLiteral("movie\\") + members->currentData().toString());
        files->addItems(WithoutDenseCopies(QDir(dir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)));
    };
    QObject::connect(members, &QComboBox::currentIndexChanged, &dialog, fill);
    // Filling once here makes the file list match the first member before any change signal fires.
    fill();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("メンバー"), members);
    form->addRow(QStringLiteral("ファイル"), files);
    form->addRow(buttons);
    // An Ok on a member whose folder holds no files also returns empty.
    if (dialog.exec() != QDialog::Accepted || files->currentText().isEmpty())
        return {};
    return members->currentData().toString() + u'\\' + files->currentText();
}

} // namespace pemika
