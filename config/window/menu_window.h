// frmSKE001: the menu "CONFIG"
#pragma once

#include "config/window/config_page.h"

#include <QPointer>

#include <array>

namespace pemika {

class BasicSettingsPage;
class ScreenSettingsPage;
class UtilityPage;

// The program's main window: one button per page. The program ends only through its closing
// question, whichever way the close comes (the button, the close box, the session ending).
class MenuWindow final : public ConfigWindow {
    Q_OBJECT
public:
    explicit MenuWindow(ConfigContext& context);
    ~MenuWindow() override;

    // Prepares and shows the menu, raised above the other windows. False when the preparation
    // failed (the failure has been reported).
    bool ShowForm();
    // Asks the closing question; true when the user agreed to end.
    bool ConfirmExit();

    QPushButton* cmdAny(int index) const { return m_buttons[static_cast<size_t>(index)]; }
    // The pages last opened, while they are open.
    BasicSettingsPage* basicPage() const;
    ScreenSettingsPage* screenPage() const;
    UtilityPage* utilityPage() const;
    LogWindow* logWindow() const;

    LogWindow* OpenLog();

signals:
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openBasic();
    void openScreen();
    void openUtility();

    std::array<QPushButton*, 5> m_buttons{};
    QPointer<BasicSettingsPage> m_basic;
    QPointer<ScreenSettingsPage> m_screen;
    QPointer<UtilityPage> m_utility;
    QPointer<LogWindow> m_log;
    bool m_ending = false;
};

} // namespace pemika
