// frmSyncAccount: the account editor "カレンダーのアカウント"
#pragma once

#include "foundation/desktop.h"
#include "foundation/result.h"
#include "sync/caldav_client.h"
#include "sync/secret_store.h"
#include "sync/sync_settings.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace pemika {

// One CalDAV account: the server, the user and the password, and once the connection test
// listed the account's calendars, which of them ring as alarms (each with the member's file it
// plays) and the one the alarms are published to.
class SyncAccountDialog final : public QDialog {
    Q_OBJECT
public:
    // The account's calendars as the server lists them. Runs on a worker thread.
    using Discovery = std::function<Result<QList<CalDavClient::Calendar>>(
        const QUrl& server, const QString& user, const QString& password)>;
    // The stored "dir\file" a ticked calendar plays; empty when the user cancelled.
    using MediaChooser = std::function<QString()>;
    // Saves the account; the password is empty when it stays as stored. Returns the description
    // of a failure (the editor then stays open), or the empty text.
    using Save = std::function<QString(const SyncAccount& account, const QString& password)>;

    // `account` without an id: a new account.
    SyncAccountDialog(const SyncAccount& account, Desktop& desktop, SecretStore& secrets, QWidget* parent);
    ~SyncAccountDialog() override;

    void setDiscovery(Discovery discovery) { m_discover = std::move(discovery); }
    void setMediaChooser(MediaChooser chooser) { m_chooseMedia = std::move(chooser); }
    void setSave(Save save) { m_save = std::move(save); }

    // The account as the controls hold it now.
    SyncAccount account() const;
    // "接続テスト": the URL is checked here, the calendars are asked for on a worker thread.
    void TestConnection();
    bool testing() const { return m_testing; }

    QLineEdit* txtServer() const { return m_server; }
    QLineEdit* txtUser() const { return m_user; }
    QLineEdit* txtPassword() const { return m_password; }
    QPushButton* cmdTest() const { return m_test; }
    QLabel* lblStatus() const { return m_status; }
    QTableWidget* tblCalendars() const { return m_calendars; }
    QComboBox* cboPublish() const { return m_publish; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

    enum Column { NameColumn = 0, AlarmColumn = 1, MediaColumn = 2, ChooseColumn = 3 };

signals:
    // The connection test ended (its outcome is in the status line).
    void testFinished();

protected:
    void accept() override;

private:
    struct Row {
        QString url;
        QString name;
        QString media;
        bool subscribed = false;
    };
    void ShowCalendars(const QList<Row>& rows, const QString& publishUrl);
    void CalendarTicked(QTableWidgetItem* item);
    void ChooseMedia(int row);
    void PublishChosen(int index);
    void DiscoveryDone(const Result<QList<CalDavClient::Calendar>>& found);
    void Warn(const QString& text);
    void SetStatus(const QString& text, bool failure);
    QString RowUrl(int row) const;
    bool RowSubscribed(int row) const;

    SyncAccount m_account;
    Desktop& m_desktop;
    SecretStore& m_secrets;
    Discovery m_discover;
    MediaChooser m_chooseMedia;
    Save m_save;
    bool m_testing = false;
    bool m_filling = false;
    int m_publishIndex = 0;

    QLineEdit* m_server;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_test;
    QLabel* m_status;
    QTableWidget* m_calendars;
    QComboBox* m_publish;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace pemika
