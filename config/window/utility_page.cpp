#include "utility_page.h"

#include "config/core/import_alarms.h"
#include "config/core/member_folders.h"
#include "config/window/log_window.h"

#include <QKeyEvent>

namespace pemika {
namespace {

const QString kDescriptionColour = QStringLiteral("rgb(255, 150, 150)");

} // namespace

UtilityPage::UtilityPage(ConfigContext& context, QWidget* parent)
    : ConfigWindow(context, QStringLiteral("frmSKE005"), QStringLiteral("その他の設定"), QSize(634, 352), 0,
                   3, parent, Qt::Dialog) {
    auto block = [this](int label, const QStringList& lines, int top, int height, int button,
                        const QString& caption) {
        QLabel* text = AddLabel(QStringLiteral("lblDummy_%1").arg(label), lines.join(u'\n'),
                                QRect(8, top, 520, height), true, kDescriptionColour);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return AddButton(QStringLiteral("cmdAny_%1").arg(button), caption,
                         QRect(8, top + height + 2, 200, 24));
    };
    connect(
        block(19,
              {QStringLiteral("別ディレクトリからアラーム情報が追加できます"),
               QStringLiteral("追加したいアラーム情報を'AnotherAlarm'のディレクトリに格納してください"),
               QStringLiteral("準備ができたら下の'アラームを追加'を実行してください"),
               QStringLiteral("同じ時刻のアラームが設定されている場合には元ファイルのアラームが優先されます"),
               QStringLiteral("一度実行すると終了までキャンセルできません"), QString(),
               QStringLiteral("この処理は元アラームを'BackupAlarm'と言う名前で保存します")},
              6, 98, 4, QStringLiteral("アラームを追加")),
        &QPushButton::clicked, this, &UtilityPage::ImportAlarms);
    connect(block(21,
                  {QStringLiteral("MemberDirの画像をPemika用にリネームできます"),
                   QStringLiteral("最低でも２枚以上の画像が必要です"),
                   QStringLiteral("準備ができたら下の'画像ファイルをリネーム'を実行してください")},
                  142, 44, 5, QStringLiteral("画像ファイルをリネーム")),
            &QPushButton::clicked, this, &UtilityPage::RenamePictures);
    connect(block(22,
                  {QStringLiteral("MemberDirを作成します"),
                   QStringLiteral("既に存在している場合にはなにもしません"),
                   QStringLiteral("環境設定を変更後、保存していない場合には変更前の情報で実行してしまうので、"
                                  "変更した場合には必ず設定ボタンで保存してください"),
                   QStringLiteral("準備ができたら下の'ディレクトリを作成する'を実行してください")},
                  224, 72, 6, QStringLiteral("ディレクトリを作成")),
            &QPushButton::clicked, this, &UtilityPage::CreateMemberFolders);

    AddLine(QRect(538, 8, 2, height() - 16));
    connect(AddButton(QStringLiteral("cmdAny_1"), QStringLiteral("終了"), QRect(550, height() - 44, 72, 28)),
            &QPushButton::clicked, this, &QWidget::close);
}

QPushButton* UtilityPage::cmdAny(int index) const {
    return findChild<QPushButton*>(QStringLiteral("cmdAny_%1").arg(index));
}

QString UtilityPage::SetUpPage() {
    return {};
}

void UtilityPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void UtilityPage::ShowForm() {
    if (!PreparePage())
        return;
    show();
    raise();
    m_context.desktop.BringToTop(this);
}

void UtilityPage::ImportAlarms() {
    pemika::ImportAlarms(m_context.folder, m_context.paths.AlarmFolder, m_context.desktop);
}

LogWindow* UtilityPage::AskAndOpenLog(const QString& question) {
    if (m_context.desktop.ShowMessage(question + QStringLiteral("\r\nよろしいですか？"),
                                      Desktop::MessageType::OkCancel, QString(),
                                      Desktop::MessageIcon::Warning) != Desktop::Answer::Ok)
        return nullptr;
    return m_context.openLog();
}

void UtilityPage::RenamePictures() {
    LogWindow* log = AskAndOpenLog(QStringLiteral("画像ファイルのリネームを実行します"));
    if (!log)
        return;
    pemika::RenamePictures(m_context.folder, m_context.members.MemberDirs,
                           [log](const QString& line) { log->Append(line); });
}

void UtilityPage::CreateMemberFolders() {
    LogWindow* log = AskAndOpenLog(QStringLiteral("ディレクトリの作成を実行します"));
    if (!log)
        return;
    pemika::CreateMemberFolders(m_context.folder, m_context.members.MemberDirs,
                                [log](const QString& line) { log->Append(line); });
}

} // namespace pemika
