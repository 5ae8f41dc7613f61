#pragma once

#include "config/core/config_start.h"
#include "foundation/desktop.h"
#include "foundation/program_folder.h"

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace pemika {

class LogWindow;

// What every window of the configuration program works with.
struct ConfigContext {
    ProgramFolder folder;
    ConfigPaths paths;
    MemberTables& members;
    Desktop& desktop;
    // A window could not prepare itself: shows the description and ends the program.
    std::function<void(const QString&)> fail;
    // Shows the log window (brought forward and emptied).
    std::function<LogWindow*()> openLog;

    QString settingsFile() const { return folder.path(paths.SettingsFileName); }
};

// The blue ramp behind every window's controls: horizontal bands 64/15 px high, blue rising from
// `first` by `step` while it stays within 255.
class RampArea final : public QWidget {
public:
    RampArea(QWidget* parent, int first, int step);
    int first() const { return m_first; }
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_first;
    int m_step;
};

// The frame every window of the program shares: icon, centring, the ramp (`picDummy`) that holds
// the controls, and for the settings pages the buttons "確定", "終了" (and Esc), "初期化".
class ConfigWindow : public QDialog {
    Q_OBJECT
public:
    // Runs the preparation; a failure goes to the context's `fail` and false comes back.
    bool PreparePage();
    QWidget* picDummy() const { return m_ramp; }

    // Texts in the program's font, "ＭＳ ゴシック" 9.75 pt (bold for captions and descriptions).
    static QFont PageFont(bool bold = false, double points = 9.75);

protected:
    ConfigWindow(ConfigContext& context, const QString& name, const QString& caption, QSize size,
                 int rampFirst, int rampStep, QWidget* parent, Qt::WindowFlags kind);

    // Prepares the page and shows it modally: the menu waits while it is open. A page that
    // could not prepare itself goes away.
    void ShowModalPage();
    // The window's own set-up, last step of the preparation. Returns a failure's description.
    virtual QString SetUpPage() { return {}; }
    // Fills the controls from the settings file; also what "初期化" runs.
    virtual void LoadPage() {}

    QLabel* AddLabel(const QString& name, const QString& text, const QRect& place, bool bold = true,
                     const QString& colour = QStringLiteral("white"));
    QPushButton* AddButton(const QString& name, const QString& text, const QRect& place);
    // The right column of the settings pages: a white line, then "初期化", "確定", "終了".
    void AddFrameButtons(int lineX);
    // A white line on the ramp.
    void AddLine(const QRect& place);

    // "確定": the page writes its values; a failure is reported and the page stays as it is.
    virtual void Confirm() {}
    void AskToExit();
    void AskToReload();
    void keyPressEvent(QKeyEvent* event) override;

    ConfigContext& m_context;

private:
    RampArea* m_ramp;
};

} // namespace pemika
