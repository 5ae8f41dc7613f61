/*
 * Manages the CalDAV accounts read from the settings file: it lists them, opens one
 * SyncAccountDialog at a time to add or edit an account, and deletes an account after
 * confirmation. Saving and deleting go through SaveSyncAccount and DeleteSyncAccount, which change
 * m_accounts; the list is redrawn afterwards. "今すぐ同期" runs the sync over copies of all accounts on
 * a worker thread. While it runs, m_syncThread is set and editing, deleting and syncing are
 * disabled; SyncDone clears it and writes the outcome to the log window when one can be opened.
 */
#include "sync_page.h"

#include "config/window/log_window.h"
#include "config/window/media_chooser.h"

#include <QKeyEvent>
#include <QThread>
#include <QUrl>

#include <memory>

namespace pemika {
namespace {

// One list line: user@host, the ticked calendars quoted and joined with 、, and the publish
// calendar, with なし for none.
QString AccountLine(const SyncAccount& account) {
    QStringList alarms;
    for (const Subscription& subscription : account.subscriptions)
        alarms.append(QStringLiteral("「%1」").arg(subscription.name));
    // Falls back to the server text when QUrl finds no host in it.
    const QString host = QUrl(account.server).host();
    return QStringLiteral("%1@%2  アラーム: %3  公開: %4")
        .arg(account.user, host.isEmpty() ? account.server : host,
             alarms.isEmpty() ? QStringLiteral("なし") : alarms.join(u'、'),
             account.publishUrl.isEmpty() ? QStringLiteral("なし")
                                          : QStringLiteral("「%1」").arg(account.publishName));
}

} // namespace

// m_sync defaults to SyncAccounts; the list sits inside picDummy.
SyncPage::SyncPage(ConfigContext& context, SecretStore& secrets, QWidget* parent)
    : ConfigWindow(context, QStringLiteral("frmSync"), QStringLiteral("カレンダーの同期"), QSize(560, 300), 0,
                   3, parent, Qt::Dialog),
      m_secrets(secrets), m_sync(SyncAccounts), m_list(new QListWidget(picDummy())) {
    QLabel* about = AddLabel(QStringLiteral("lblDummy_0"),
                             QStringLiteral("サーバーのカレンダー (CalDAV) の予定をアラームにし、"
                                            "アラームとメッセージをサーバーのカレンダーに公開します"),
                             QRect(8, 6, 404, 36));
    about->setWordWrap(true);
    m_list->setObjectName(QStringLiteral("lstAccounts"));
    m_list->setAccessibleName(QStringLiteral("アカウント"));
    about->setBuddy(m_list);
    m_list->setGeometry(8, 46, 404, 212);
    m_list->setFont(PageFont());
    m_status = AddLabel(QStringLiteral("lblStatus"), QString(), QRect(8, 266, 404, 24), false);

    AddLine(QRect(424, 8, 2, height() - 16));
    m_add = AddButton(QStringLiteral("cmdAdd"), QStringLiteral("追加"), QRect(436, 16, 112, 28));
    m_edit = AddButton(QStringLiteral("cmdEdit"), QStringLiteral("編集"), QRect(436, 52, 112, 28));
    m_delete = AddButton(QStringLiteral("cmdDelete"), QStringLiteral("削除"), QRect(436, 88, 112, 28));
    m_syncNow =
        AddButton(QStringLiteral("cmdSyncNow"), QStringLiteral("今すぐ同期"), QRect(436, 140, 112, 28));
    m_close =
        AddButton(QStringLiteral("cmdClose"), QStringLiteral("閉じる"), QRect(436, height() - 44, 112, 28));
    connect(m_add, &QPushButton::clicked, this, &SyncPage::AddAccount);
    connect(m_edit, &QPushButton::clicked, this, &SyncPage::EditAccount);
    connect(m_delete, &QPushButton::clicked, this, &SyncPage::DeleteAccount);
    connect(m_syncNow, &QPushButton::clicked, this, &SyncPage::SyncNow);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_list, &QListWidget::currentRowChanged, this, &SyncPage::UpdateButtons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &SyncPage::EditAccount);

    // The file picker is parented to the open editor, if any, so it shows over it.
    m_chooseMedia = [this] {
        return ChooseMemberMedia(m_editor ? static_cast<QWidget*>(m_editor) : this, m_context);
    };
}

SyncPage::~SyncPage() {
    // Waits for a running sync to end before the page goes, since the worker uses m_secrets
    // through a pointer.
    if (m_syncThread)
        m_syncThread->wait();
}

QString SyncPage::SetUpPage() {
    LoadPage();
    return {};
}

void SyncPage::LoadPage() {
    m_accounts = LoadSyncAccounts(m_context.settingsFile());
    ShowAccounts();
}

void SyncPage::ShowForm() {
    if (!PreparePage())
        return;
    show();
    raise();
    m_context.desktop.BringToTop(this);
}

void SyncPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

AccountFiles SyncPage::Files() const {
    return {m_context.folder, m_context.settingsFile(), m_context.paths.AlarmFolder};
}

void SyncPage::Warn(const QString& text) {
    m_context.desktop.ShowMessage(text, Desktop::MessageType::Ok, QString(), Desktop::MessageIcon::Warning);
}

void SyncPage::ShowAccounts() {
    // The selection is kept by row and clamped. For example, with row 2 of 3 selected and that
    // account deleted, 2 remain and row 1 is selected. With nothing selected (-1), row 0 is.
    const int current = m_list->currentRow();
    m_list->clear();
    for (const SyncAccount& account : m_accounts)
        m_list->addItem(AccountLine(account));
    if (!m_accounts.isEmpty())
        m_list->setCurrentRow(std::clamp(current, 0, static_cast<int>(m_accounts.size()) - 1));
    UpdateButtons();
}

void SyncPage::UpdateButtons() {
    // Editing and deleting need a chosen account; all three need no sync running.
    const bool chosen = m_list->currentRow() >= 0 && m_list->currentRow() < m_accounts.size();
    m_edit->setEnabled(chosen && !syncing());
    m_delete->setEnabled(chosen && !syncing());
    m_syncNow->setEnabled(!m_accounts.isEmpty() && !syncing());
}

void SyncPage::AddAccount() {
    OpenEditor(-1);
}

void SyncPage::EditAccount() {
    const int row = m_list->currentRow();
    if (row >= 0 && row < m_accounts.size())
        OpenEditor(row);
}

void SyncPage::OpenEditor(qsizetype index) {
    // Only one editor at a time; asking again raises it.
    if (m_editor) {
        m_editor->raise();
        return;
    }
    // Index -1 opens an empty account, which SaveSyncAccount receives with index -1.
    const SyncAccount account = index >= 0 ? m_accounts[index] : SyncAccount{};
    auto* editor = new SyncAccountDialog(account, m_context.desktop, m_secrets, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    if (m_discover)
        editor->setDiscovery(m_discover);
    editor->setMediaChooser([this] { return m_chooseMedia(); });
    // A returned error keeps the editor open. Problems reported alongside a successful save are
    // shown as a warning after the list is redrawn.
    editor->setSave([this, index](const SyncAccount& edited, const QString& password) {
        const AccountChange change = SaveSyncAccount(Files(), m_secrets, m_accounts, index, edited, password);
        if (!change.ok())
            return change.error;
        ShowAccounts();
        if (!change.problems.isEmpty())
            Warn(change.problems.join(QStringLiteral("\r\n")));
        return QString();
    });
    m_editor = editor;
    // open() shows the editor window-modal without blocking.
    editor->open();
}

void SyncPage::DeleteAccount() {
    const int row = m_list->currentRow();
    // Refused while a sync runs.
    if (row < 0 || row >= m_accounts.size() || syncing())
        return;
    const SyncAccount& account = m_accounts[row];
    const QString question =
        QStringLiteral(
            "アカウント「%1@%2」を削除します\r\nこのアカウントのカレンダーのアラームも削除します\r\n"
            "よろしいですか？")
            .arg(account.user, QUrl(account.server).host());
    if (m_context.desktop.ShowMessage(question, Desktop::MessageType::OkCancel, QString(),
                                      Desktop::MessageIcon::Warning) != Desktop::Answer::Ok)
        return;
    const AccountChange change = DeleteSyncAccount(Files(), m_secrets, m_accounts, row);
    if (!change.ok()) {
        Warn(change.error);
        return;
    }
    ShowAccounts();
    if (!change.problems.isEmpty())
        Warn(change.problems.join(QStringLiteral("\r\n")));
}

void SyncPage::SyncNow() {
    if (syncing() || m_accounts.isEmpty())
        return;
    // The worker holds copies; the store outlives the page (see the destructor).
    auto outcome = std::make_shared<SyncOutcome>();
    SecretStore* secrets = &m_secrets;
    m_syncThread =
        QThread::create([outcome, secrets, sync = m_sync, accounts = m_accounts,
                         context = CurrentSyncContext(m_context.folder, m_context.paths.AlarmFolder)] {
            *outcome = sync(accounts, *secrets, context);
        });
    m_syncThread->setObjectName(QStringLiteral("calendar sync"));
    connect(m_syncThread, &QThread::finished, m_syncThread, &QObject::deleteLater);
    // SyncDone runs on the page's thread after the worker finishes and reads the shared outcome.
    connect(m_syncThread, &QThread::finished, this, [this, outcome] { SyncDone(*outcome); });
    m_status->setText(QStringLiteral("同期しています…"));
    m_syncThread->start();
    // Called after m_syncThread is set, so the buttons are disabled for the run.
    UpdateButtons();
}

void SyncPage::SyncDone(const SyncOutcome& outcome) {
    // Cleared before UpdateButtons, so the buttons are enabled again.
    m_syncThread = nullptr;
    UpdateButtons();
    m_status->setText(outcome.ok()
                          ? QStringLiteral("同期しました")
                          : QStringLiteral("同期できなかったカレンダーがあります (ログを見てください)"));
    // With no log opener, or none returned, the outcome shows only in the status line.
    LogWindow* log = m_context.openLog ? m_context.openLog() : nullptr;
    if (log) {
        // Per-calendar lines come first, then the general log lines; a fixed line is written when
        // both are empty.
        for (const CalendarSync& calendar : outcome.calendars)
            log->Append(SyncLine(calendar));
        for (const QString& line : outcome.log)
            log->Append(line);
        if (outcome.calendars.isEmpty() && outcome.log.isEmpty())
            log->Append(QStringLiteral("同期するカレンダーはありませんでした"));
    }
    emit syncFinished();
}

} // namespace pemika
