// frmSKE002: the basic settings page "基本設定"
#pragma once

#include "config/core/basic_settings.h"
#include "config/window/config_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>

#include <array>

namespace pemika {

// The title, the members and three warning texts of the message board.
class BasicSettingsPage final : public ConfigWindow {
    Q_OBJECT
public:
    BasicSettingsPage(ConfigContext& context, QWidget* parent);
    ~BasicSettingsPage() override;

    // Prepares the page and shows it modally (the menu waits while it is open).
    void ShowForm();

    QLineEdit* txtAny(int index) const { return m_text[static_cast<size_t>(index)]; }
    QListWidget* lstAny() const { return m_list; }
    QCheckBox* chkAutostart() const { return m_autostart; }
    QCheckBox* chkSyukujituAuto() const { return m_syukujituAuto; }
    QCheckBox* chkWake() const { return m_wake; }
    // Says, beside the box, why pemika_wake cannot wake this computer; hidden while it can.
    QLabel* lblWakeNote() const { return m_wakeNote; }
    QPushButton* cmdAny(int index) const;
    QStringList entries() const;

    void Confirm() override;
    void AddMember();
    void DeleteSelected();
    void DeleteAll();
    // The double-click on a list line: asks, then deletes it.
    void AskToDelete();
    // The start-at-login box: writes or removes the desktop's entry at once; the box then shows
    // what the desktop holds.
    void SetStartAtLogin(bool on);

protected:
    QString SetUpPage() override;
    void LoadPage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLineEdit*, 6> m_text{};
    QListWidget* m_list = nullptr;
    QCheckBox* m_autostart = nullptr;
    QCheckBox* m_syukujituAuto = nullptr;
    QCheckBox* m_wake = nullptr;
    QLabel* m_wakeNote = nullptr;
    // The values as the page showed them: 確定 writes only what was changed since.
    BasicSettings m_loaded;
    // Asks pemika_wake whether it may set the wake-up alarm, without waiting for the answer.
    void probeWake();
    QPointer<QProcess> m_probe;
};

} // namespace pemika
