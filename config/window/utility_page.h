// frmSKE005: the utility page "その他の設定"
#pragma once

#include "config/window/config_page.h"

namespace pemika {

class LogWindow;

// Three one-shot operations over the folder tree: the import of alarm files, the renaming of
// member pictures and the creation of member folders.
class UtilityPage final : public ConfigWindow {
    Q_OBJECT
public:
    UtilityPage(ConfigContext& context, QWidget* parent);

    // Prepares the page and shows it beside the menu; an open page comes forward.
    void ShowForm();

    QPushButton* cmdAny(int index) const;

    void ImportAlarms();
    void RenamePictures();
    void CreateMemberFolders();

protected:
    QString SetUpPage() override;
    // Esc closes the page at once, as its "終了" does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Asks `question`; on OK opens the log and returns it, else null.
    LogWindow* AskAndOpenLog(const QString& question);
};

} // namespace pemika
