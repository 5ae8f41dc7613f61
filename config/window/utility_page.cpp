/*
 * Builds the utility dialog and runs its one-shot operations. Each operation gets a block of
 * coloured explanation text with a button below it, and the button calls one member method.
 * RenamePictures and CreateMemberFolders ask first and then stream lines to the log window.
 * ExportIcs and ImportIcs get their file, and the member media when needed, only through the
 * m_chooseFile and m_chooseMedia function objects, which setChoosers can replace. OpenSync makes
 * the sync window and its secret store on first use and keeps both, and the destructor removes
 * that window before the store is destroyed.
 */
#include "utility_page.h"

#include "config/core/icalendar.h"
#include "config/core/import_alarms.h"
#include "config/core/member_folders.h"
#include "config/window/log_window.h"
#include "config/window/media_chooser.h"
#include "config/window/sync_page.h"
#include "foundation/atomic_file.h"
#include "sync/secret_store.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>

namespace pemika {
namespace {

// Text colour of every description label that the block lambda adds.
const QString kDescriptionColour = QStringLiteral("rgb(255, 150, 150)");

} // namespace

UtilityPage::UtilityPage(ConfigContext& context, QWidget* parent)
    : ConfigWindow(context, QStringLiteral("frmSKE005"), QStringLiteral("その他の設定"), QSize(634, 504), 0,
                   3, parent, Qt::Dialog) {
    // Adds one description label with its run button 2 px below it and returns the button. The
    // label is named lblDummy_<label> and the button cmdAny_<button>; cmdAny finds buttons by that
    // name, so changing an index changes which button cmdAny returns.
    auto block = [this](int label, const QStringList& lines, int top, int height, int button,
                        const QString& caption) {
        QLabel* text = AddLabel(QStringLiteral("lblDummy_%1").arg(label), lines.join(u'\n'),
                                QRect(8, top, 520, height), true, kDescriptionColour);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The button's top is top + height + 2: the first block (top 6, height 98) puts its button
        // at y 106, 24 px tall, ending at 130 before the next block at 142.
        QPushButton* run =
            AddButton(QStringLiteral("cmdAny_%1").arg(button), caption, QRect(8, top + height + 2, 200, 24));
        // What the text above says, for a screen reader on the button.
        run->setAccessibleDescription(lines.join(u' ').simplified());
        text->setBuddy(run);
        return run;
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
    // Block at 142 + 44 gives its button y 188, ending at 212 before the next block at 224.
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
    // Export block: 334 + 72 + 2 puts its button at y 408, the row the import button below shares.
    connect(block(23,
                  {QStringLiteral("アラームとメッセージをiCalendar(.ics)ファイルに書き出せます"),
                   QStringLiteral("ほかのカレンダーの予定をアラームとして追加できます"),
                   QStringLiteral("追加の前に元アラームを'BackupAlarm'に保存します"),
                   QStringLiteral("再生するファイルのない予定には、選んだメンバーのファイルを使います")},
                  334, 72, 7, QStringLiteral("iCalendarに書き出し")),
            &QPushButton::clicked, this, &UtilityPage::ExportIcs);
    // Has no block of its own; x 216 is the export button's 8 + 200 plus an 8 px gap, on the same
    // row at y 408.
    connect(
        AddButton(QStringLiteral("cmdAny_8"), QStringLiteral("iCalendarから追加"), QRect(216, 408, 200, 24)),
        &QPushButton::clicked, this, &UtilityPage::ImportIcs);
    // 438 + 36 + 2 puts this button at y 476, ending at 500, inside the 504 px height.
    connect(block(24,
                  {QStringLiteral("サーバー(CalDAV)のカレンダーの予定をアラームにし、アラームを公開できます"),
                   QStringLiteral("パスワードはデスクトップのキーリングに保存します")},
                  438, 36, 9, QStringLiteral("カレンダーの同期")),
            &QPushButton::clicked, this, &UtilityPage::OpenSync);

    // The default choosers open real dialogs; ExportIcs and ImportIcs call only these members, so
    // setChoosers can replace both.
    m_chooseFile = [this](bool save) { return ChooseFileInDialog(save); };
    m_chooseMedia = [this] { return ChooseMediaInDialog(); };

    // Vertical rule between the blocks (up to x 528) and the close button's column at x 550.
    AddLine(QRect(538, 8, 2, height() - 16));
    connect(AddButton(QStringLiteral("cmdAny_1"), QStringLiteral("終了"), QRect(550, height() - 44, 72, 28)),
            &QPushButton::clicked, this, &QWidget::close);
}

// The sync window goes first: a sync it lets finish still reads the passwords of the store.
UtilityPage::~UtilityPage() {
    // Deleted by hand because base destructors run after m_secrets is destroyed. Leaving the
    // window to QObject's child deletion would let it outlive the store it holds by reference.
    delete m_sync;
}

// Null for an index no button has; the buttons made here are 1 and 4 to 9, so cmdAny(2) is null.
QPushButton* UtilityPage::cmdAny(int index) const {
    return findChild<QPushButton*>(QStringLiteral("cmdAny_%1").arg(index));
}

QString UtilityPage::SetUpPage() {
    return {};
}

// Esc is caught before QDialog's handling and closes the page the same way as the close button;
// every other key goes on to QDialog.
void UtilityPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// When PreparePage fails nothing is shown; an already open page is raised and brought to the front
// again.
void UtilityPage::ShowForm() {
    if (!PreparePage())
        return;
    show();
    raise();
    m_context.desktop.BringToTop(this);
}

// The window is made once and reused; if it has been deleted, the QPointer reads null and a new
// one is built on the same secret store.
void UtilityPage::OpenSync() {
    if (!m_sync) {
        // The store is made only when first needed and lives until the page is destroyed, so every
        // sync window gets the same one.
        if (!m_secrets)
            m_secrets = std::make_unique<KeychainSecretStore>();
        m_sync = new SyncPage(m_context, *m_secrets, this);
    }
    m_sync->ShowForm();
}

SyncPage* UtilityPage::syncPage() const {
    return m_sync;
}

// Asks nothing and opens no log here, unlike RenamePictures and CreateMemberFolders; the whole run
// is left to the core function.
void UtilityPage::ImportAlarms() {
    pemika::ImportAlarms(m_context.folder, m_context.paths.AlarmFolder, m_context.desktop);
}

// Puts a line break and the "is this all right?" line after `question`; any answer but Ok returns
// null and the log stays closed.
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
    // Each line the operation reports goes to the log as it comes.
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

void UtilityPage::setChoosers(FileChooser file, MediaChooser media) {
    m_chooseFile = std::move(file);
    m_chooseMedia = std::move(media);
}

void UtilityPage::Warn(const QString& text) {
    m_context.desktop.ShowMessage(text, Desktop::MessageType::Ok, QString(), Desktop::MessageIcon::Warning);
}

// Both dialogs start in the user's documents folder; saving suggests pemika.ics there, and a
// cancelled dialog gives the empty text that callers treat as no choice.
QString UtilityPage::ChooseFileInDialog(bool save) {
    const QString filter = QStringLiteral("iCalendar (*.ics);;すべてのファイル (*)");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (save)
        return QFileDialog::getSaveFileName(this, QStringLiteral("iCalendarに書き出し"),
                                            QDir(documents).filePath(QStringLiteral("pemika.ics")), filter);
    return QFileDialog::getOpenFileName(this, QStringLiteral("iCalendarから追加"), documents, filter);
}

QString UtilityPage::ChooseMediaInDialog() {
    return ChooseMemberMedia(this, m_context);
}

// The path is asked first and an empty one ends quietly; nothing is built or written before a file
// is chosen.
void UtilityPage::ExportIcs() {
    const QString path = m_chooseFile(true);
    if (path.isEmpty())
        return;
    const Result<IcsExport> exported =
        pemika::ExportIcs(m_context.folder.path(m_context.paths.AlarmFolder), CurrentIcsOptions());
    if (!exported.ok()) {
        Warn(exported.error + QStringLiteral("\r\n書き出しませんでした"));
        return;
    }
    // Written atomically, so on failure the chosen file keeps its old content; the log opens only
    // after a successful write.
    if (const QString error = WriteFileAtomic(path, exported.value.text); !error.isEmpty()) {
        Warn(error + QStringLiteral("\r\n書き出しませんでした"));
        return;
    }
    LogWindow* log = m_context.openLog();
    for (const QString& line : exported.value.lines)
        log->Append(line);
    // The count given is the number of lines logged above.
    log->Append(QStringLiteral("%1 に %2 件を書き出しました").arg(path).arg(exported.value.lines.size()));
}

// Reads and plans the whole import before anything changes; alarm files are touched only by
// ApplyIcsImport after both confirmations.
void UtilityPage::ImportIcs() {
    const QString path = m_chooseFile(false);
    if (path.isEmpty())
        return;
    const Result<QByteArray> bytes = ReadFileBytes(path);
    if (!bytes.ok()) {
        Warn(bytes.error);
        return;
    }
    const QString alarmDir = m_context.folder.path(m_context.paths.AlarmFolder);
    const QString name = QFileInfo(path).fileName();
    IcsOptions options = CurrentIcsOptions();
    Result<IcsImportPlan> plan = PlanIcsImport(bytes.value, name, alarmDir, options);
    // Planned a second time only when the first plan succeeded but needs a media file; a failed
    // first plan goes straight to the warning below.
    if (plan.ok() && plan.value.needsMedia) {
        options.media = m_chooseMedia();
        // A cancelled media choice ends the import with no warning and no change.
        if (options.media.isEmpty())
            return;
        plan = PlanIcsImport(bytes.value, name, alarmDir, options);
    }
    if (!plan.ok()) {
        Warn(plan.error + QStringLiteral("\r\nアラームファイルは何も変更していません"));
        return;
    }
    QStringList notes;
    // With no files to write, nothing is asked or changed, but the log still gets the plan's lines
    // and the summary, for example 0 added and 3 skipped.
    if (!plan.value.files.isEmpty()) {
        if (m_context.desktop.ShowMessage(
                TwoLines(u"iCalendarファイルからアラームを追加します", u"よろしいですか？"),
                Desktop::MessageType::OkCancel, QString(),
                Desktop::MessageIcon::Warning) != Desktop::Answer::Ok)
            return;
        // Checked before the question, and passed to ApplyIcsImport, so the backup is replaced
        // only after the user agreed to delete its files.
        const bool backupHolds = BackupHoldsFiles(m_context.folder);
        if (backupHolds &&
            m_context.desktop.ShowMessage(TwoLines(u"バックアップディレクトリにファイルが存在しています",
                                                   u"バックアップファイルを削除して実行しますか？"),
                                          Desktop::MessageType::OkCancel, QString(),
                                          Desktop::MessageIcon::Warning) != Desktop::Answer::Ok)
            return;
        if (const QString error = ApplyIcsImport(plan.value, m_context.folder, m_context.paths.AlarmFolder,
                                                 backupHolds, &notes);
            !error.isEmpty()) {
            Warn(error);
            return;
        }
    }
    // Log order: the plan's lines, then the notes ApplyIcsImport gave, then the summary with the
    // added and skipped counts.
    LogWindow* log = m_context.openLog();
    for (const QString& line : plan.value.lines)
        log->Append(line);
    for (const QString& line : std::as_const(notes))
        log->Append(line);
    log->Append(QStringLiteral("%1 から %2 件を追加しました (スキップ %3 件)")
                    .arg(name)
                    .arg(plan.value.added)
                    .arg(plan.value.skipped));
}

} // namespace pemika
