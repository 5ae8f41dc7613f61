/*
 * The basic settings page: text boxes for the title and three warning messages, a member list
 * edited in memory, and three check boxes, built in the constructor and filled by LoadPage. The
 * texts, the member list and the holiday and wake boxes reach the settings file only on Confirm,
 * which hands SaveBasicSettings the values kept in m_loaded from the last load or successful save;
 * the login box acts at once through the desktop's autostart entry. Each load also starts the
 * pemika_wake helper as a probe, whose answer shows or hides a note under the wake box.
 */
#include "basic_settings_page.h"

#include "calendar/core/wake_target.h"
#include "config/core/basic_settings.h"
#include "foundation/gui/byte_limited_text.h"

#include <QEvent>
#include <QPalette>
#include <QProcess>

namespace pemika {

BasicSettingsPage::BasicSettingsPage(ConfigContext& context, QWidget* parent)
    : ConfigWindow(context, QStringLiteral("frmSKE002"), QStringLiteral("基本設定"), QSize(634, 384), 100, 1,
                   parent, Qt::Dialog) {
    // The page deletes itself on close, so the destructor runs then and must stop a probe that is
    // still running.
    setAttribute(Qt::WA_DeleteOnClose);
    // Puts text box `index` into m_text as a child of picDummy, so it sits on the page's picture;
    // the page filters its events for the focus handling in eventFilter. The limit counts
    // characters, as QLineEdit's maximum length does.
    auto textBox = [this](int index, const QRect& place, int limit) {
        auto* box = new QLineEdit(picDummy());
        box->setObjectName(QStringLiteral("txtAny_%1").arg(index));
        box->setGeometry(place);
        box->setFont(PageFont());
        box->setMaxLength(limit);
        box->installEventFilter(this);
        m_text[static_cast<size_t>(index)] = box;
    };
    AddLabel(QStringLiteral("lblDummy_0"), QStringLiteral("アプリケーションタイトル"), QRect(8, 4, 400, 14));
    textBox(0, QRect(8, 18, 500, 20), 60);
    AddLabel(QStringLiteral("lblDummy_1"), QStringLiteral("メンバー"), QRect(8, 42, 170, 14));
    textBox(1, QRect(8, 56, 176, 20), 20);
    AddLabel(QStringLiteral("lblDummy_2"), QStringLiteral("ディレクトリ"), QRect(192, 42, 170, 14));
    textBox(2, QRect(192, 56, 176, 20), 20);
    // Each caption names the field under it, for screen readers.
    for (int i = 0; i < 3; ++i)
        findChild<QLabel*>(QStringLiteral("lblDummy_%1").arg(i))->setBuddy(m_text[static_cast<size_t>(i)]);
    connect(AddButton(QStringLiteral("cmdAny_2"), QStringLiteral("追加"), QRect(376, 54, 64, 24)),
            &QPushButton::clicked, this, &BasicSettingsPage::AddMember);

    QLabel* listCaption =
        AddLabel(QStringLiteral("lblDummy_3"), QStringLiteral("メンバーリスト"), QRect(8, 80, 200, 14));
    // Holds the MemberListEntry lines themselves; entries() reads them back for saving.
    m_list = new QListWidget(picDummy());
    listCaption->setBuddy(m_list);
    // A list takes no name from its caption: it is given one.
    m_list->setAccessibleName(listCaption->text());
    m_list->setObjectName(QStringLiteral("lstAny"));
    m_list->setGeometry(8, 94, 432, 86);
    m_list->setFont(PageFont(false, 12));
    // Only a double-click asks before deleting; the 削除 and 全削除 buttons remove without asking.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &BasicSettingsPage::AskToDelete);
    connect(AddButton(QStringLiteral("cmdAny_4"), QStringLiteral("削除"), QRect(448, 94, 60, 26)),
            &QPushButton::clicked, this, &BasicSettingsPage::DeleteSelected);
    connect(AddButton(QStringLiteral("cmdAny_5"), QStringLiteral("全削除"), QRect(448, 126, 60, 26)),
            &QPushButton::clicked, this, &BasicSettingsPage::DeleteAll);

    AddLabel(QStringLiteral("lblDummy_4"), QStringLiteral("警告１  スケジュールを削除する時"),
             QRect(8, 184, 300, 14));
    AddLabel(QStringLiteral("lblDummy_24"), QStringLiteral("@crlf : 改行"), QRect(320, 184, 120, 14), true,
             QStringLiteral("red"));
    textBox(3, QRect(8, 198, 500, 20), 160);
    AddLabel(QStringLiteral("lblDummy_5"), QStringLiteral("警告２  アラームを削除する時"),
             QRect(8, 220, 400, 14));
    textBox(4, QRect(8, 234, 500, 20), 160);
    AddLabel(QStringLiteral("lblDummy_6"),
             QStringLiteral("警告３  スケジュールを変更したのに保存しないで終了しようとした時"),
             QRect(8, 256, 500, 14));
    textBox(5, QRect(8, 270, 500, 20), 160);
    for (int i = 3; i < 6; ++i) {
        findChild<QLabel*>(QStringLiteral("lblDummy_%1").arg(i + 1))
            ->setBuddy(m_text[static_cast<size_t>(i)]);
        // The note "@crlf : 改行" stands beside the first warning caption only, so each of the three
        // boxes carries it as its accessible description.
        m_text[static_cast<size_t>(i)]->setAccessibleDescription(QStringLiteral("@crlf : 改行"));
    }

    // Pemika's alarms ring only while it runs. Not a settings key: the desktop's own autostart
    // entry is the setting, so it holds whichever program folder is in use.
    m_autostart = new QCheckBox(QStringLiteral("ログイン時に Pemika を起動する"), picDummy());
    m_autostart->setObjectName(QStringLiteral("chkAutostart"));
    m_autostart->setFont(PageFont());
    // White text on the page's picture, through the palette: a style sheet would leave an
    // unticked box without its outline.
    QPalette colours = m_autostart->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    m_autostart->setPalette(colours);
    // As wide as its text: only the box and its text answer a click.
    m_autostart->setGeometry(8, 296, m_autostart->sizeHint().width(), 18);
    connect(m_autostart, &QCheckBox::clicked, this, &BasicSettingsPage::SetStartAtLogin);

    // A settings key like the texts above: it waits for "確定".
    m_syukujituAuto = new QCheckBox(QStringLiteral("祝日を自動で計算する"), picDummy());
    m_syukujituAuto->setObjectName(QStringLiteral("chkSyukujituAuto"));
    m_syukujituAuto->setFont(PageFont());
    // The same white palette serves the holiday and wake boxes.
    m_syukujituAuto->setPalette(colours);
    m_syukujituAuto->setGeometry(260, 296, m_syukujituAuto->sizeHint().width(), 18);

    m_wake = new QCheckBox(QStringLiteral("スリープ中のアラームでPCを起こす"), picDummy());
    m_wake->setObjectName(QStringLiteral("chkWake"));
    m_wake->setFont(PageFont());
    m_wake->setPalette(colours);
    m_wake->setGeometry(8, 316, m_wake->sizeHint().width(), 18);
    // Stays hidden until a probe reports a reason.
    m_wakeNote = new QLabel(picDummy());
    m_wakeNote->setObjectName(QStringLiteral("lblWakeNote"));
    m_wakeNote->setFont(PageFont(false, 9));
    m_wakeNote->setWordWrap(true);
    QPalette note = m_wakeNote->palette();
    note.setColor(QPalette::WindowText, QColor(255, 200, 120));
    m_wakeNote->setPalette(note);
    m_wakeNote->setGeometry(8, 336, 500, 44);
    m_wakeNote->hide();

    AddFrameButtons(520);
}

// Buttons are looked up by object name on each call: cmdAny(4) is 削除, cmdAny(5) is 全削除.
QPushButton* BasicSettingsPage::cmdAny(int index) const {
    return findChild<QPushButton*>(QStringLiteral("cmdAny_%1").arg(index));
}

void BasicSettingsPage::ShowForm() {
    ShowModalPage();
}

QString BasicSettingsPage::SetUpPage() {
    // Always returns the empty text: loading is not reported as failing here.
    LoadPage();
    return {};
}

void BasicSettingsPage::LoadPage() {
    const BasicSettings values = LoadBasicSettings(m_context.settingsFile(), m_context.members);
    // Kept for Confirm, which passes it to SaveBasicSettings as the values the page started from.
    m_loaded = values;
    SetLoadedText(m_text[0], values.Title);
    // The member input boxes start empty on every load; only the list shows stored members.
    m_text[1]->clear();
    m_text[2]->clear();
    SetLoadedText(m_text[3], values.KeiMes2);
    SetLoadedText(m_text[4], values.KeiMes3);
    SetLoadedText(m_text[5], values.KeiMes5);
    m_list->clear();
    m_list->addItems(values.entries);
    // The autostart state comes from the desktop, not from the settings file.
    m_autostart->setChecked(m_context.desktop.StartsAtLogin());
    m_syukujituAuto->setChecked(values.SyukujituAuto);
    m_wake->setChecked(values.WakeSV);
    // Every load starts a fresh probe.
    probeWake();
}

BasicSettingsPage::~BasicSettingsPage() {
    // A probe still running must not report to a page that is going.
    if (m_probe) {
        // Cutting the connections to this page first means killing the process cannot run the
        // probe's handlers on a page being destroyed; the wait is at most 500 ms.
        m_probe->disconnect(this);
        m_probe->kill();
        m_probe->waitForFinished(500);
    }
}

void BasicSettingsPage::probeWake() {
    const QString helper = m_context.folder.helper(u"pemika_wake");
    // An earlier probe is disconnected and killed before the new one starts, so only the latest
    // probe's answer reaches the note; deleteLater leaves its removal to the event loop.
    if (m_probe) {
        m_probe->disconnect(this);
        m_probe->kill();
        m_probe->waitForFinished(500);
        m_probe->deleteLater();
    }
    // Parented to the page, so a probe still alive is deleted along with it.
    auto* probe = new QProcess(this);
    m_probe = probe;
    // Shared by both outcomes: an empty reason hides the note, any other fills it through
    // WakeUnavailableText, copies it to the tooltip for a clipped text and shows it; the probe is
    // deleted later either way.
    const auto say = [this, probe, helper](const QString& reason) {
        probe->deleteLater();
        if (reason.isEmpty()) {
            m_wakeNote->hide();
            return;
        }
        m_wakeNote->setText(WakeUnavailableText(reason, helper));
        m_wakeNote->setToolTip(m_wakeNote->text());
        m_wakeNote->show();
    };
    // Its first line says whether it holds the capability; the closed input then ends it.
    connect(probe, &QProcess::finished, this, [probe, say] {
        const QString first =
            QString::fromUtf8(probe->readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
        // Output "ERROR no permission" gives the reason "no permission"; "READY" hides the note;
        // anything else, no output included, reports that pemika_wake does not answer.
        say(first == u"READY"             ? QString()
            : first.startsWith(u"ERROR ") ? first.mid(6)
                                          : QStringLiteral("pemika_wake が応答しません"));
    });
    connect(probe, &QProcess::errorOccurred, this, [probe, say](QProcess::ProcessError error) {
        // Only a start failure is reported here; after a crash Qt still emits finished, which
        // reads whatever output there was.
        if (error == QProcess::FailedToStart)
            say(QStringLiteral("pemika_wake を起動できません: ") + probe->errorString());
    });
    // Started without arguments.
    probe->start(helper, {});
    probe->closeWriteChannel();
}

void BasicSettingsPage::SetStartAtLogin(bool on) {
    // The autostart entry points at the pemika program of the program folder in use.
    const QString error = m_context.desktop.SetStartAtLogin(on, m_context.folder.program(u"pemika"));
    if (!error.isEmpty())
        m_context.desktop.ShowMessage(error, Desktop::MessageType::Ok, QString(),
                                      Desktop::MessageIcon::Warning);
    // Set again from the desktop after the call, so a failed change shows the real state rather
    // than the click.
    m_autostart->setChecked(m_context.desktop.StartsAtLogin());
}

QStringList BasicSettingsPage::entries() const {
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i)
        lines.append(m_list->item(i)->text());
    return lines;
}

void BasicSettingsPage::Confirm() {
    // Boxes 1 and 2, the member inputs, are not saved; only the list lines are.
    BasicSettings values{m_text[0]->text(),  m_text[3]->text(), m_text[4]->text(),
                         m_text[5]->text(),  entries(),         m_syukujituAuto->isChecked(),
                         m_wake->isChecked()};
    const QString error = SaveBasicSettings(m_context.settingsFile(), values, m_loaded);
    // m_loaded moves forward only on success, so after a failed save the next Confirm still
    // compares against the earlier values.
    if (error.isEmpty())
        m_loaded = values;
    // Reloaded either way: the tables follow what the file now holds.
    m_context.members = LoadMembers(m_context.settingsFile());
    if (!error.isEmpty())
        m_context.desktop.ShowMessage(error, Desktop::MessageType::Ok, QString(),
                                      Desktop::MessageIcon::Warning);
}

void BasicSettingsPage::AddMember() {
    QStringList lines = entries();
    // AddMemberEntry checks the two texts and works on a copy of the lines; on a problem a warning
    // is shown and the list stays as it was.
    if (const QString problem = AddMemberEntry(lines, m_text[1]->text(), m_text[2]->text());
        !problem.isEmpty()) {
        m_context.desktop.ShowMessage(problem, Desktop::MessageType::Ok, QString(),
                                      Desktop::MessageIcon::Warning);
        return;
    }
    // The widget grows only when AddMemberEntry added a line to the copy, and then takes its last
    // line; a call that reports no problem and adds nothing leaves the list alone.
    if (lines.size() > m_list->count())
        m_list->addItem(lines.back());
}

void BasicSettingsPage::DeleteSelected() {
    const int row = m_list->currentRow();
    // A current row whose selection has been cleared is not deleted.
    if (row < 0 || !m_list->currentItem()->isSelected())
        return;
    // takeItem hands the item over to the caller, so it is deleted here.
    delete m_list->takeItem(row);
}

void BasicSettingsPage::DeleteAll() {
    m_list->clear();
}

void BasicSettingsPage::AskToDelete() {
    if (m_context.desktop.ShowMessage(QStringLiteral("このメンバーを削除します\r\nよろしいですか？"),
                                      Desktop::MessageType::OkCancel, QString(),
                                      Desktop::MessageIcon::Warning) == Desktop::Answer::Ok)
        DeleteSelected();
}

bool BasicSettingsPage::eventFilter(QObject* watched, QEvent* event) {
    // Typing into a box that just took the focus replaces its text.
    if (event->type() == QEvent::FocusIn) {
        // Queued so the selection is made after the focus change has been handled.
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    // The event still goes on to ConfigWindow's handling.
    return ConfigWindow::eventFilter(watched, event);
}

} // namespace pemika
