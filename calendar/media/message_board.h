// frmSKE100: the message board
#pragma once

#include "calendar/core/catalogues.h"
#include "calendar/core/settings.h"
#include "calendar/window/run_state.h"
#include "foundation/desktop.h"
#include "foundation/program_folder.h"
#include "foundation/random.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QLabel;

namespace pemika {

// The confirmation dialog dressed as a note from a member: the member's picture, a message on
// note paper, OK (and Cancel in mode 1).
class MessageBoard final : public QDialog {
    Q_OBJECT
public:
    enum Mode { Notice = 0, Confirm = 1, Note = 2 };
    static constexpr int kOk = 0;
    static constexpr int kCancel = 1;

    struct Context {
        ProgramFolder folder;
        const Settings& settings;
        const Catalogues& catalogues;
        RunState& state;
        Desktop& desktop;
        Random& random;
    };

    // Builds and shows a board; returns 0 when the OK button closed a mode-1 board, 1 otherwise.
    // Modes 0 and 1 are modal; mode 2 stays open and returns at once. `member` (counted from 0)
    // is used in mode 2; the others show the favourite member.
    static int ShowForm(const Context& context, const QString& text, Mode mode, int warning,
                        const QString& title, int member = 0);
    // Tests answer the next modal board without showing it (it is still built).
    static void setNextAnswer(int answer);
    // The last board built, for tests to look at.
    static QPointer<MessageBoard> lastBuilt();

    QString message() const;
    QString picturePath() const { return m_picture; }

private:
    MessageBoard(const Context& context, Mode mode);
    void build(const QString& text, int warning, int member);
    // OK (0) or Cancel (1) was pressed, with the mouse or the keyboard.
    void answer(int button);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Context m_context;
    Mode m_mode;
    int* m_answer = nullptr; // where a modal board's answer goes
    QString m_picture;
    QLabel* m_image = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_buttons[2] = {};
};

} // namespace pemika
