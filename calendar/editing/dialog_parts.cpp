/*
 * Holds the pieces the schedule dialogs share: path helpers on the context, a media file list that
 * lists one member folder and passes dropped local files on as a signal, and builders for titles,
 * value labels, bars and skin buttons. It also holds the member bar's preparation, test play, and
 * the warning and confirmation boxes. PrepareMemberBar returns the member that ShowMemberFiles
 * then lists, and stores a clamped current member back into the settings. Skin buttons share one
 * lastButton slot owned by the dialog, which their connections write through a pointer.
 */
#include "dialog_parts.h"

#include "calendar/editing/schedule_editing.h"
#include "calendar/window/skin_button.h"
#include "foundation/gui/fonts.h"
#include "foundation/gui/keyboard_access.h"
#include "foundation/text.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QUrl>

namespace pemika {

MessageBoard::Context DialogContext::board() const {
    return MessageBoard::Context{folder, core.settings, core.catalogues, state, desktop, random};
}

// Plain concatenation; folder.path turns the joined relative text into a filesystem path.
QString DialogContext::memberFolder(int member) const {
    return folder.path(core.paths.MovieFolder + core.catalogues.MemberDir(member));
}

// The backslash joins the stored directory and file as the record form has them, before
// folder.path converts the result.
QString DialogContext::mediaPath(const QString& memberDir, const QString& file) const {
    return folder.path(core.paths.MovieFolder + memberDir + u'\\' + file);
}

MediaFileList::MediaFileList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("fltMovie"));
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Clearing first means a missing folder leaves the list empty as well as returning false.
bool MediaFileList::listFolder(const QString& folder) {
    clear();
    if (!FolderExists(folder))
        return false;
    addItems(ListMediaFiles(folder));
    if (count() > 0)
        setCurrentRow(0);
    return true;
}

// An empty or blank name never matches, so it selects the first entry; an empty list is left
// untouched.
void MediaFileList::selectFile(const QString& name) {
    if (count() == 0)
        return;
    const QString wanted = TrimSpaces(name);
    for (int i = 0; i < count(); ++i) {
        if (!wanted.isEmpty() && TrimSpaces(item(i)->text()) == wanted) {
            setCurrentRow(i);
            return;
        }
    }
    setCurrentRow(0);
}

// A current item that is not selected counts as no file.
QString MediaFileList::selectedFile() const {
    const QListWidgetItem* chosen = currentItem();
    return chosen && chosen->isSelected() ? chosen->text() : QString();
}

// Drags must be accepted in both enter and move; a move that is not accepted shows the drop as
// refused.
void MediaFileList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MediaFileList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Only local files are passed on. The drop is accepted even when none were local, so nothing else
// handles it.
void MediaFileList::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    if (!paths.isEmpty())
        emit filesDropped(paths);
}

QLabel* MakeTitle(QWidget* parent, int index, const QString& text, const QString& tip, const QRect& at) {
    auto* label = new QLabel(text, parent);
    // The object name carries the index, as in lblTitle_3.
    label->setObjectName(QStringLiteral("lblTitle_%1").arg(index));
    label->setGeometry(at);
    QFont font(ArialFamily(), 9, QFont::Bold);
    font.setItalic(true);
    label->setFont(font);
    label->setToolTip(tip);
    return label;
}

QLabel* MakeValue(QWidget* parent, const QString& name, const QString& tip, const QRect& at) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(at);
    QFont font(ArialFamily());
    font.setPointSizeF(9.75);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setToolTip(tip);
    label->setStyleSheet(QStringLiteral("color: white; background-color: #404040;"));
    return label;
}

QScrollBar* MakeBar(QWidget* parent, int index, int minimum, int maximum, const QRect& at,
                    const QString& name) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(QStringLiteral("hscAny_%1").arg(index));
    bar->setGeometry(at);
    bar->setRange(minimum, maximum);
    // A page step of 1 makes a click in the trough move the value by one, just as the arrows do.
    bar->setPageStep(1);
    MakeKeyboardBar(bar, name);
    return bar;
}

void ColourTitle(QLabel* title, const Rgb& colour) {
    // The transparent background keeps the season picture visible behind the title.
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(QColor(colour.red, colour.green, colour.blue).name()));
}

QString PreparationFailure(const QString& description, const QString& memberFolder) {
    return description +
           QStringLiteral("\r\n設定したMemberDir(Wav,Avi等の場所)が誤っている可能性があります\r\n") +
           memberFolder + QStringLiteral("  のパスが存在しているか確認してください");
}

void PaintBackground(QWidget* window, const QPixmap& picture) {
    QPainter painter(window);
    // The picture is stretched to the window; on a dense screen, where it would also be enlarged,
    // it is smoothed rather than shown in steps. An ordinary screen draws it as it always has.
    if (window->devicePixelRatioF() > 1)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Without a picture the window is filled with dark grey rather than left unpainted.
    if (!picture.isNull())
        painter.drawPixmap(window->rect(), picture);
    else
        painter.fillRect(window->rect(), QColor(64, 64, 64));
}

void MakeSkinButtons(QWidget* parent, std::span<const SkinPlace> places, std::span<SkinButton*> buttons,
                     int* lastButton, const std::function<void(int)>& onClick) {
    // Only as many buttons are made as both spans allow, each at a fixed 65 by 17 size. The
    // lambdas are tied to parent, so they end with it, but the lastButton slot they write must
    // live as long as the parent.
    for (size_t i = 0; i < places.size() && i < buttons.size(); ++i) {
        auto* button = new SkinButton(static_cast<int>(i), parent);
        button->setObjectName(QStringLiteral("picButton_%1").arg(i));
        button->setGeometry(places[i].x, places[i].y, 65, 17);
        if (places[i].tip) {
            button->setToolTip(QString::fromUtf16(places[i].tip));
            button->setAccessibleDescription(button->toolTip());
        }
        button->setAccessibleName(QString::fromUtf16(places[i].name));
        QObject::connect(button, &SkinButton::mouseDown, parent,
                         [lastButton](int, Qt::MouseButton b) { *lastButton = ButtonCode(b); });
        QObject::connect(button, &SkinButton::mouseClicked, parent, [lastButton, onClick](int index) {
            // mouseDown has recorded this press just before, so a right-button press suppresses
            // its own click.
            if (*lastButton != 2)
                onClick(index);
        });
        // Keyboard and screen-reader activation resets the slot, so an earlier right press does
        // not swallow it.
        QObject::connect(button, &SkinButton::activated, parent, [lastButton, onClick](int index) {
            *lastButton = ButtonCode(Qt::LeftButton);
            onClick(index);
        });
        buttons[i] = button;
    }
}

// Each widget is placed after the one before it; a single widget sets nothing.
void ChainTabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void DressSkinButtons(const ProgramFolder& folder, std::span<const SkinPlace> places,
                      std::span<SkinButton* const> buttons, QString* error) {
    for (size_t i = 0; i < places.size() && i < buttons.size(); ++i) {
        // The picture number picks the files: picture 4 gives graphic\system\button4.jpg and
        // button4_set.jpg.
        const QString system = QStringLiteral("graphic\\system\\button%1").arg(places[i].picture);
        // Only the normal picture is loaded here, at the button's pixel ratio, with failures
        // reported through error; the pressed picture is handed over as a path.
        buttons[i]->setPictures(
            LoadPicture(folder.path(system + QStringLiteral(".jpg")), error, buttons[i]->devicePixelRatioF()),
            folder.path(system + QStringLiteral("_set.jpg")));
    }
}

int PrepareMemberBar(QScrollBar* bar, const DialogContext& context) {
    const int members = context.core.catalogues.MemberCount;
    // The upper bound is at least 1 because std::clamp needs its low bound not above its high one.
    // With 5 members a stored 9 becomes 5; with no members the result is 1.
    const int member = std::clamp<int>(context.core.settings.CurrentMember, 1, std::max(1, members));
    // The blocker keeps setRange and setValue from emitting valueChanged, so the dialog's member
    // handler does not run here.
    const QSignalBlocker block(bar);
    bar->setRange(1, std::max(1, members));
    bar->setValue(member);
    bar->setEnabled(members > 0);
    // The bar taking its value is a member change: a current member past the end becomes the last.
    if (members > 0)
        context.core.settings.CurrentMember = static_cast<qint16>(member);
    return member;
}

void ShowMemberFiles(const DialogContext& context, int member, QLabel* name, MediaFileList* files,
                     QWidget* add, QWidget* test) {
    const Catalogues& catalogues = context.core.catalogues;
    const bool any = catalogues.MemberCount > 0;
    name->setText(any ? catalogues.MemberName(member) : QString());
    // A member whose folder is missing shows no files: there is nothing to add or to play.
    const bool listed = any && files->listFolder(context.memberFolder(member));
    if (!any)
        files->clear();
    add->setEnabled(listed);
    test->setEnabled(listed);
    files->setEnabled(listed);
}

void TestPlay(const DialogContext& context, const DialogHost& host, const QString& memberDir,
              const QString& file) {
    // The stop goes through the host so the alarm engine's completion step runs too; without that
    // callback nothing is stopped.
    if (context.viewer.IsPlaying() && host.stopPlayback)
        host.stopPlayback();
    // A shown viewer turns the button into a close, and the file is not played in the same press.
    if (context.viewer.IsShown()) {
        CloseViewer(context.viewer, context.state, {}, host.setViewChecked);
        return;
    }
    if (file.isEmpty())
        return;
    context.viewer.PlayMedia(QStringLiteral("Viewer"), context.mediaPath(memberDir, file), MediaKindOf(file));
}

void Warn(const DialogContext& context, const QString& text) {
    context.desktop.ShowMessage(text, Desktop::MessageType::Ok, QString(), Desktop::MessageIcon::Warning);
}

bool Confirm(const DialogContext& context, int warning) {
    const Catalogues& catalogues = context.core.catalogues;
    const QString caption =
        catalogues.MemberName(context.core.settings.Okiniiri + 1) + QStringLiteral("からのメッセージ");
    // Only kOk counts as yes; every other result of the board counts as no.
    return MessageBoard::ShowForm(context.board(), QString(), MessageBoard::Confirm, warning, caption, 0) ==
           MessageBoard::kOk;
}

} // namespace pemika
