/*
 * Runs the editor for one CalDAV account. The constructor builds the form and fills the calendar
 * table from the stored subscriptions and publish target. A connection test checks the URL, asks
 * for the calendars on a worker thread, then merges the server's list with the current ticks and
 * files on the GUI thread before refilling the table. The alarm ticks and the publish choice
 * exclude each other; m_filling marks changes made by the code so the change handlers ignore them.
 * Accepting checks the fields, then hands the account to the save function, which can keep the
 * editor open.
 */
#include "sync_account_dialog.h"

#include "config/window/config_page.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace pemika {
namespace {

// Both roles sit on the name column's item: the URL identifies the row, and the name is kept apart
// from the displayed text.
constexpr int kUrlRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// The default discovery, replaced by setDiscovery. It runs on the worker thread, so it builds its
// own client there.
Result<QList<CalDavClient::Calendar>> DiscoverOnServer(const QUrl& server, const QString& user,
                                                       const QString& password) {
    CalDavClient client(server, user, password);
    return client.discover();
}

// The URL as typed, or the reason it cannot be used; no request is made for a refused one.
Result<QUrl> ServerUrl(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return Result<QUrl>::failure(QStringLiteral("サーバーのURLを入れてください"));
    // StrictMode refuses malformed text instead of repairing it. Text typed without a scheme
    // parses with an empty scheme and is refused by the next check.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return Result<QUrl>::failure(
            QStringLiteral("URL「%1」が読めません (https://サーバー名/… の形で入れてください)").arg(text));
    // The client may still refuse a URL that parsed; its non-empty text becomes the failure.
    if (const QString refused = CalDavClient::CheckServerUrl(url); !refused.isEmpty())
        return Result<QUrl>::failure(refused);
    return Result<QUrl>::success(url);
}

} // namespace

SyncAccountDialog::SyncAccountDialog(const SyncAccount& account, Desktop& desktop, SecretStore& secrets,
                                     QWidget* parent)
    : QDialog(parent), m_account(account), m_desktop(desktop), m_secrets(secrets),
      m_discover(DiscoverOnServer), m_server(new QLineEdit(account.server, this)),
      m_user(new QLineEdit(account.user, this)), m_password(new QLineEdit(this)),
      m_test(new QPushButton(QStringLiteral("接続テスト"), this)), m_status(new QLabel(this)),
      m_calendars(new QTableWidget(0, 4, this)), m_publish(new QComboBox(this)), m_ok(nullptr),
      m_cancel(nullptr) {
    setObjectName(QStringLiteral("frmSyncAccount"));
    setWindowTitle(QStringLiteral("カレンダーのアカウント"));
    setFont(ConfigWindow::PageFont());
    resize(620, 480);

    m_server->setObjectName(QStringLiteral("txtServer"));
    m_server->setPlaceholderText(QStringLiteral("https://example.com/dav/"));
    m_user->setObjectName(QStringLiteral("txtUser"));
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // An existing account keeps its stored password when this field is left empty (see
    // TestConnection and the Save contract).
    if (!account.id.isEmpty())
        m_password->setPlaceholderText(QStringLiteral("変えないときは空のまま"));
    m_test->setObjectName(QStringLiteral("cmdTest"));
    // Not auto-default, so Enter in a field is not taken by this button.
    m_test->setAutoDefault(false);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    // Plain text, so an error text from the server is shown as it is.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_calendars->setObjectName(QStringLiteral("tblCalendars"));
    m_calendars->setAccessibleName(QStringLiteral("カレンダー"));
    m_calendars->setHorizontalHeaderLabels({QStringLiteral("カレンダー"), QStringLiteral("アラームにする"),
                                            QStringLiteral("再生するファイル"), QString()});
    m_calendars->verticalHeader()->hide();
    // Rows are neither selected nor edited; only the alarm column's check box changes the table.
    m_calendars->setSelectionMode(QAbstractItemView::NoSelection);
    m_calendars->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_calendars->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_calendars->horizontalHeader()->setSectionResizeMode(MediaColumn, QHeaderView::Stretch);
    // The tick's own label on one line: the column is as wide as it.
    m_calendars->horizontalHeader()->setSectionResizeMode(AlarmColumn, QHeaderView::ResizeToContents);
    m_calendars->horizontalHeader()->setSectionResizeMode(ChooseColumn, QHeaderView::ResizeToContents);
    m_publish->setObjectName(QStringLiteral("cboPublish"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setText(QStringLiteral("保存"));
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setText(QStringLiteral("キャンセル"));
    // accept is overridden, so OK goes through its checks before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &SyncAccountDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SyncAccountDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("サーバーのURL"), m_server);
    form->addRow(QStringLiteral("ユーザー名"), m_user);
    form->addRow(QStringLiteral("パスワード"), m_password);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(m_test);
    testRow->addWidget(m_status, 1);
    auto* publishRow = new QFormLayout;
    publishRow->addRow(QStringLiteral("公開するカレンダー"), m_publish);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(testRow);
    layout->addWidget(m_calendars, 1);
    layout->addLayout(publishRow);
    layout->addWidget(buttons);

    connect(m_test, &QPushButton::clicked, this, &SyncAccountDialog::TestConnection);
    connect(m_calendars, &QTableWidget::itemChanged, this, &SyncAccountDialog::CalendarTicked);
    connect(m_publish, &QComboBox::currentIndexChanged, this, &SyncAccountDialog::PublishChosen);

    // Until a connection test lists the server's calendars, the stored ones stand for them.
    QList<Row> rows;
    // Stored subscriptions come ticked with their files; the publish calendar is added unticked
    // and without a file.
    for (const Subscription& subscription : account.subscriptions)
        rows.append({subscription.url, subscription.name, subscription.media, true});
    if (!account.publishUrl.isEmpty())
        rows.append({account.publishUrl, account.publishName, QString(), false});
    ShowCalendars(rows, account.publishUrl);
}

SyncAccountDialog::~SyncAccountDialog() = default;

void SyncAccountDialog::SetStatus(const QString& text, bool failure) {
    m_status->setText(text);
    // A failure shows in red; any other text clears the colour.
    m_status->setStyleSheet(failure ? QStringLiteral("color: rgb(200, 0, 0);") : QString());
}

void SyncAccountDialog::Warn(const QString& text) {
    m_desktop.ShowMessage(text, Desktop::MessageType::Ok, QString(), Desktop::MessageIcon::Warning);
}

QString SyncAccountDialog::RowUrl(int row) const {
    const QTableWidgetItem* item = m_calendars->item(row, NameColumn);
    // An empty URL when the row has no name item.
    return item ? item->data(kUrlRole).toString() : QString();
}

bool SyncAccountDialog::RowSubscribed(int row) const {
    const QTableWidgetItem* item = m_calendars->item(row, AlarmColumn);
    return item && item->checkState() == Qt::Checked;
}

void SyncAccountDialog::ShowCalendars(const QList<Row>& rows, const QString& publishUrl) {
    // Set while rebuilding, so the itemChanged and currentIndexChanged signals raised by filling
    // are ignored by CalendarTicked and PublishChosen.
    m_filling = true;
    m_calendars->setRowCount(0);
    m_publish->clear();
    // Entry 0 carries an empty URL and means publishing nothing.
    m_publish->addItem(QStringLiteral("(公開しない)"), QString());
    for (const Row& row : rows) {
        const int r = m_calendars->rowCount();
        m_calendars->insertRow(r);
        auto* name = new QTableWidgetItem(row.name);
        name->setData(kUrlRole, row.url);
        name->setData(kNameRole, row.name);
        name->setToolTip(row.url);
        m_calendars->setItem(r, NameColumn, name);
        auto* alarm = new QTableWidgetItem(QStringLiteral("アラームにする"));
        alarm->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        alarm->setCheckState(row.subscribed ? Qt::Checked : Qt::Unchecked);
        m_calendars->setItem(r, AlarmColumn, alarm);
        m_calendars->setItem(r, MediaColumn, new QTableWidgetItem(row.media));
        auto* choose = new QPushButton(QStringLiteral("ファイル…"), m_calendars);
        choose->setObjectName(QStringLiteral("cmdMedia_%1").arg(r));
        choose->setAutoDefault(false);
        // The lambda keeps the row number; it stays right because the table is always rebuilt
        // whole.
        connect(choose, &QPushButton::clicked, this, [this, r] { ChooseMedia(r); });
        m_calendars->setCellWidget(r, ChooseColumn, choose);
        m_publish->addItem(row.name, row.url);
    }
    // findData gives -1 when the URL is not listed; max turns that into entry 0. The index is
    // remembered so PublishChosen can restore it after a refusal.
    m_publishIndex = std::max(0, m_publish->findData(publishUrl));
    m_publish->setCurrentIndex(m_publishIndex);
    m_filling = false;
}

void SyncAccountDialog::CalendarTicked(QTableWidgetItem* item) {
    // Only ticking the alarm column is checked; unticking needs nothing.
    if (m_filling || item->column() != AlarmColumn || item->checkState() != Qt::Checked)
        return;
    const int row = item->row();
    // Unticks with m_filling set, so this handler is not re-entered by its own change.
    const auto untick = [this, item] {
        m_filling = true;
        item->setCheckState(Qt::Unchecked);
        m_filling = false;
    };
    // The calendar chosen for publishing cannot also ring as an alarm.
    if (!RowUrl(row).isEmpty() && m_publish->currentData().toString() == RowUrl(row)) {
        Warn(QStringLiteral(
                 "「%1」はアラームを公開するカレンダーです\r\n公開するカレンダーはアラームにできません")
                 .arg(m_calendars->item(row, NameColumn)->data(kNameRole).toString()));
        untick();
        return;
    }
    // A ticked calendar needs a file: the chooser opens at once, and a cancel leaves the row
    // unticked.
    if (m_calendars->item(row, MediaColumn)->text().isEmpty()) {
        ChooseMedia(row);
        if (m_calendars->item(row, MediaColumn)->text().isEmpty())
            untick();
    }
}

void SyncAccountDialog::ChooseMedia(int row) {
    // Rows outside the table, or no chooser set, do nothing.
    if (row < 0 || row >= m_calendars->rowCount() || !m_chooseMedia)
        return;
    const QString media = m_chooseMedia();
    // An empty answer (a cancel) keeps the file shown before.
    if (!media.isEmpty())
        m_calendars->item(row, MediaColumn)->setText(media);
}

void SyncAccountDialog::PublishChosen(int index) {
    if (m_filling)
        return;
    // An empty URL (publish nothing) skips the loop and is always accepted.
    const QString url = m_publish->itemData(index).toString();
    for (int row = 0; !url.isEmpty() && row < m_calendars->rowCount(); ++row) {
        if (RowUrl(row) == url && RowSubscribed(row)) {
            Warn(QStringLiteral(
                     "「%1」はアラームにするカレンダーです\r\nアラームにするカレンダーには公開できません")
                     .arg(m_publish->itemText(index)));
            // Restores the last accepted entry with m_filling set, so the restore is not checked
            // again.
            m_filling = true;
            m_publish->setCurrentIndex(m_publishIndex);
            m_filling = false;
            return;
        }
    }
    m_publishIndex = index;
}

SyncAccount SyncAccountDialog::account() const {
    // Starts from the stored account so the id and other fields are kept; subscriptions are
    // rebuilt from the ticked rows in table order.
    SyncAccount account = m_account;
    account.server = m_server->text().trimmed();
    account.user = m_user->text().trimmed();
    account.subscriptions.clear();
    for (int row = 0; row < m_calendars->rowCount(); ++row) {
        if (RowSubscribed(row))
            account.subscriptions.append({RowUrl(row),
                                          m_calendars->item(row, NameColumn)->data(kNameRole).toString(),
                                          m_calendars->item(row, MediaColumn)->text()});
    }
    account.publishUrl = m_publish->currentData().toString();
    // The name is empty whenever nothing is published.
    account.publishName = account.publishUrl.isEmpty() ? QString() : m_publish->currentText();
    return account;
}

void SyncAccountDialog::TestConnection() {
    // One test at a time; the button is disabled too until DiscoveryDone.
    if (m_testing)
        return;
    const Result<QUrl> url = ServerUrl(m_server->text());
    if (!url.ok()) {
        SetStatus(url.error, true);
        return;
    }
    const QString user = m_user->text().trimmed();
    const QString password = m_password->text();
    // An account being edited tries its stored password when the field was left empty.
    const QString storedKey =
        password.isEmpty() && !m_account.id.isEmpty() ? SecretKey(m_account) : QString();
    m_testing = true;
    m_test->setEnabled(false);
    SetStatus(QStringLiteral("接続しています…"), false);

    // The worker holds copies only: the editor may be closed, and gone, before the server answers.
    auto found = std::make_shared<Result<QList<CalDavClient::Calendar>>>();
    SecretStore* secrets = &m_secrets;
    // QThread::create runs the lambda on the new thread; found is shared with the finished
    // handler, which reads it afterwards.
    QThread* worker = QThread::create(
        [found, secrets, storedKey, discover = m_discover, server = url.value, user, password] {
            QString secret = password;
            if (!storedKey.isEmpty()) {
                const Result<QString> stored = secrets->read(storedKey);
                if (!stored.ok()) {
                    *found = Result<QList<CalDavClient::Calendar>>::failure(stored.error);
                    return;
                }
                secret = stored.value;
            }
            *found = discover(server, user, secret);
        });
    worker->setObjectName(QStringLiteral("calendar discovery"));
    // The thread deletes itself once it has finished.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // With this as context the handler runs on the dialog's thread and is dropped if the dialog is
    // destroyed first.
    connect(worker, &QThread::finished, this, [this, found] { DiscoveryDone(*found); });
    worker->start();
}

void SyncAccountDialog::DiscoveryDone(const Result<QList<CalDavClient::Calendar>>& found) {
    m_testing = false;
    m_test->setEnabled(true);
    if (!found.ok()) {
        // On failure the table stays as it was.
        SetStatus(found.error, true);
        emit testFinished();
        return;
    }
    // The ticks and files chosen so far stay with their calendars; a subscribed calendar the
    // server no longer lists stays too, so that dropping it is the user's choice.
    const SyncAccount now = account();
    QList<Row> rows;
    for (const CalDavClient::Calendar& calendar : found.value) {
        // Each calendar the server lists starts unticked; a subscription with the same URL ticks
        // it and brings back its file, and the server's name is used.
        Row row{calendar.url, calendar.name, QString(), false};
        for (const Subscription& subscription : now.subscriptions) {
            if (subscription.url == calendar.url) {
                row.media = subscription.media;
                row.subscribed = true;
            }
        }
        rows.append(row);
    }
    // Example: stored A and B ticked, server lists A and C; the rows become A (ticked, file kept),
    // C, then B (ticked).
    for (const Subscription& subscription : now.subscriptions) {
        const bool listed = std::any_of(rows.cbegin(), rows.cend(), [&subscription](const Row& row) {
            return row.url == subscription.url;
        });
        if (!listed)
            rows.append({subscription.url, subscription.name, subscription.media, true});
    }
    // The publish choice is kept only if its URL is still a row; otherwise the combo falls back to
    // publishing nothing.
    const bool publishListed =
        std::any_of(rows.cbegin(), rows.cend(), [&now](const Row& row) { return row.url == now.publishUrl; });
    ShowCalendars(rows, publishListed ? now.publishUrl : QString());
    // The count is the server's, not the number of rows.
    SetStatus(QStringLiteral("接続できました: カレンダーが %1 個あります").arg(found.value.size()), false);
    emit testFinished();
}

void SyncAccountDialog::accept() {
    // The checks run in order; the first failure warns and the editor stays open.
    const Result<QUrl> url = ServerUrl(m_server->text());
    if (!url.ok()) {
        Warn(url.error);
        return;
    }
    if (m_user->text().trimmed().isEmpty()) {
        Warn(QStringLiteral("ユーザー名を入れてください"));
        return;
    }
    // Only a new account must have a password; an existing one may leave the field empty.
    if (m_account.id.isEmpty() && m_password->text().isEmpty()) {
        Warn(QStringLiteral("パスワードを入れてください"));
        return;
    }
    const SyncAccount edited = account();
    for (const Subscription& subscription : edited.subscriptions) {
        // A ticked calendar may lack a file, for instance one loaded from a stored subscription
        // without one.
        if (subscription.media.isEmpty()) {
            Warn(QStringLiteral("「%1」で再生するファイルを選んでください").arg(subscription.name));
            return;
        }
    }
    // Without a save function the dialog simply accepts.
    if (m_save) {
        if (const QString error = m_save(edited, m_password->text()); !error.isEmpty()) {
            Warn(error);
            return;
        }
    }
    QDialog::accept();
}

} // namespace pemika
