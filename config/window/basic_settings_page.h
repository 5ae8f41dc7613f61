// frmSKE002: the basic settings page "基本設定"
#pragma once

#include "config/window/config_page.h"

#include <QLineEdit>
#include <QListWidget>

#include <array>

namespace pemika {

// The title, the members and three warning texts of the message board.
class BasicSettingsPage final : public ConfigWindow {
    Q_OBJECT
public:
    BasicSettingsPage(ConfigContext& context, QWidget* parent);

    // Prepares the page and shows it modally (the menu waits while it is open).
    void ShowForm();

    QLineEdit* txtAny(int index) const { return m_text[static_cast<size_t>(index)]; }
    QListWidget* lstAny() const { return m_list; }
    QPushButton* cmdAny(int index) const;
    QStringList entries() const;

    void Confirm() override;
    void AddMember();
    void DeleteSelected();
    void DeleteAll();
    // The double-click on a list line: asks, then deletes it.
    void AskToDelete();

protected:
    QString SetUpPage() override;
    void LoadPage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLineEdit*, 6> m_text{};
    QListWidget* m_list = nullptr;
};

} // namespace pemika
