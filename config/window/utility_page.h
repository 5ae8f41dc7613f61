// frmSKE005: the utility page "その他の設定"
#pragma once

#include "config/window/config_page.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace pemika {

class LogWindow;
class SecretStore;
class SyncPage;

// One-shot operations over the folder tree: the import of alarm files, the renaming of member
// pictures, the creation of member folders, the alarms as an iCalendar file and back, and the
// calendars shared with a CalDAV server.
class UtilityPage final : public ConfigWindow {
    Q_OBJECT
public:
    UtilityPage(ConfigContext& context, QWidget* parent);
    ~UtilityPage() override;

    // Prepares the page and shows it beside the menu; an open page comes forward.
    void ShowForm();

    QPushButton* cmdAny(int index) const;

    void ImportAlarms();
    void RenamePictures();
    void CreateMemberFolders();
    void ExportIcs();
    void ImportIcs();
    // "カレンダーの同期": the accounts' window, its passwords in the desktop's secret store.
    void OpenSync();
    // The sync window once opened.
    SyncPage* syncPage() const;

    // The file the user picks for an export (`save`) or an import; empty when cancelled.
    using FileChooser = std::function<QString(bool save)>;
    // The stored "dir\file" of the member and media file the user picks; empty when cancelled.
    using MediaChooser = std::function<QString()>;
    // Tests answer the choices themselves.
    void setChoosers(FileChooser file, MediaChooser media);

protected:
    QString SetUpPage() override;
    // Esc closes the page at once, as its "終了" does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Asks `question`; on OK opens the log and returns it, else null.
    LogWindow* AskAndOpenLog(const QString& question);
    QString ChooseFileInDialog(bool save);
    QString ChooseMediaInDialog();
    void Warn(const QString& text);

    FileChooser m_chooseFile;
    MediaChooser m_chooseMedia;
    std::unique_ptr<SecretStore> m_secrets;
    QPointer<SyncPage> m_sync;
};

} // namespace pemika
