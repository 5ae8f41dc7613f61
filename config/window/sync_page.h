// frmSync: the window "カレンダーの同期"
#pragma once

#include "config/window/config_page.h"
#include "config/window/sync_account_dialog.h"
#include "sync/sync_command.h"
#include "sync/sync_settings.h"

#include <QListWidget>
#include <QPointer>
#include <QThread>

namespace pemika {

// The CalDAV accounts of the user's settings file: added, edited and removed through the
// account editor, and synced at once on request (on a worker thread, the outcome in the log).
class SyncPage final : public ConfigWindow {
    Q_OBJECT
public:
    SyncPage(ConfigContext& context, SecretStore& secrets, QWidget* parent);
    // A sync that has started is let finish: its files are being replaced.
    ~SyncPage() override;

    // Reads the accounts and shows the page; an open page comes forward.
    void ShowForm();

    void AddAccount();
    void EditAccount();
    void DeleteAccount();
    void SyncNow();

    // Tests answer the server, the media choice and the sync themselves.
    void setDiscovery(SyncAccountDialog::Discovery discovery) { m_discover = std::move(discovery); }
    void setMediaChooser(SyncAccountDialog::MediaChooser chooser) { m_chooseMedia = std::move(chooser); }
    void setSync(SyncFunction sync) { m_sync = std::move(sync); }

    const QList<SyncAccount>& accounts() const { return m_accounts; }
    // The account editor while it is open.
    SyncAccountDialog* editor() const { return m_editor; }
    bool syncing() const { return m_syncThread != nullptr; }

    QListWidget* lstAccounts() const { return m_list; }
    QPushButton* cmdAdd() const { return m_add; }
    QPushButton* cmdEdit() const { return m_edit; }
    QPushButton* cmdDelete() const { return m_delete; }
    QPushButton* cmdSyncNow() const { return m_syncNow; }
    QPushButton* cmdClose() const { return m_close; }
    QLabel* lblStatus() const { return m_status; }

signals:
    // A sync started with "今すぐ同期" ended and its lines are in the log window.
    void syncFinished();

protected:
    QString SetUpPage() override;
    void LoadPage() override;
    // Esc closes the page at once, as its "閉じる" does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OpenEditor(qsizetype index);
    void ShowAccounts();
    void SyncDone(const SyncOutcome& outcome);
    void UpdateButtons();
    AccountFiles Files() const;
    void Warn(const QString& text);

    SecretStore& m_secrets;
    SyncAccountDialog::Discovery m_discover;
    SyncAccountDialog::MediaChooser m_chooseMedia;
    SyncFunction m_sync;
    QList<SyncAccount> m_accounts;
    QPointer<SyncAccountDialog> m_editor;
    QPointer<QThread> m_syncThread;

    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_syncNow;
    QPushButton* m_close;
    QLabel* m_status;
};

} // namespace pemika
