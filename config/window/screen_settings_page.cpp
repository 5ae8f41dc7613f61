/*
 * Runs the calendar screen page. The upper half assigns wallpaper files to picture slots, and the
 * lower half edits colour items through three RGB bars. Two chooser bars, one for slots 0–15 and
 * one for items 0–5, pick which entry of m_values is shown. Edits reach m_values only through the
 * 設定 buttons, while the preset buttons only move the bars. SetUpPage lists the wallpaper folder
 * and then LoadPage reads the settings file into both m_values and m_loaded. Confirm saves
 * m_values against m_loaded and then takes m_values as the new baseline. The window deletes itself
 * on close.
 */
#include "screen_settings_page.h"

#include "foundation/cp932.h"
#include "foundation/dense_picture.h"
#include "foundation/gui/keyboard_access.h"
#include "foundation/gui/screen_picture.h"
#include "foundation/text.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

namespace pemika {
namespace {

QColor ToColor(const ColourParts& colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// Setting the Window role shows only where the widget paints its background, which is why the
// swatch and day labels turn on autoFillBackground.
void Fill(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

const QString kCaptionStyle =
    QStringLiteral("background: rgb(96, 160, 255); color: white; padding-left: 4px;");
const QString kDescriptionColour = QStringLiteral("rgb(0, 255, 0)");

} // namespace

ScreenSettingsPage::ScreenSettingsPage(ConfigContext& context, QWidget* parent)
    : ConfigWindow(context, QStringLiteral("frmSKE003"), QStringLiteral("カレンダー画面設定"),
                   QSize(634, 295), 0, 3, parent, Qt::Dialog) {
    // Each close destroys the page, so every opening starts from the settings file.
    setAttribute(Qt::WA_DeleteOnClose);
    // Each chooser bar runs from 0 to maximum, takes its caption's text for keyboard use, and
    // becomes the caption's buddy, so the caption's shortcut moves focus to it.
    auto chooser = [this](int index, int maximum, const QRect& place, QLabel* caption) {
        auto* bar = new QScrollBar(Qt::Horizontal, picDummy());
        bar->setObjectName(QStringLiteral("hscAny_%1").arg(index));
        bar->setGeometry(place);
        bar->setRange(0, maximum);
        MakeKeyboardBar(bar, caption->text());
        caption->setBuddy(bar);
        m_chooser[static_cast<size_t>(index)] = bar;
    };

    // Upper half: the pictures.
    QLabel* pictures =
        AddLabel(QStringLiteral("lblDummy_2"), QStringLiteral("壁紙の設定"), QRect(8, 4, 200, 14));
    AddLabel(QStringLiteral("lblDummy_0"), QString(), QRect(8, 20, 200, 18))->setStyleSheet(kCaptionStyle);
    // Range 0–15 gives sixteen picture slots, and the value indexes m_values.pictures.
    chooser(0, 15, QRect(210, 20, 36, 18), pictures);
    m_files = new QListWidget(picDummy());
    m_files->setObjectName(QStringLiteral("fltAny_0"));
    m_files->setAccessibleName(QStringLiteral("ファイル"));
    m_files->setGeometry(8, 42, 238, 80);
    m_files->setFont(PageFont());
    connect(AddButton(QStringLiteral("cmdAny_2"), QStringLiteral("設定"), QRect(8, 126, 60, 24)),
            &QPushButton::clicked, this, &ScreenSettingsPage::AssignSelectedFile);
    AddLabel(QStringLiteral("lblDummy_3"), QStringLiteral("PREVIEW"), QRect(256, 4, 120, 14));
    m_preview = AddLabel(QStringLiteral("imgAny_4"), QString(), QRect(256, 20, 120, 102), false);
    m_preview->setFrameStyle(QFrame::Box);
    m_preview->setStyleSheet(
        QStringLiteral("background: transparent; color: white; border: 1px solid white;"));
    AddLabel(QStringLiteral("lblDummy_4"), QStringLiteral("設定されている画像"), QRect(386, 4, 130, 14));
    m_assigned = AddLabel(QStringLiteral("imgAny_0"), QString(), QRect(386, 20, 120, 102), false);
    // Scaled contents stretch each picture to the 120×102 label.
    for (QLabel* image : {m_preview, m_assigned}) {
        image->setScaledContents(true);
        image->setAlignment(Qt::AlignCenter);
    }
    AddLabel(QStringLiteral("lblDummy_1"), QString(), QRect(76, 124, 436, 32), true, kDescriptionColour)
        ->setWordWrap(true);
    // A single click only previews the file. A double click selects it and assigns it to the
    // current slot.
    connect(m_files, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showPicture(m_preview, item->text()); });
    connect(m_files, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        m_files->setCurrentItem(item);
        AssignSelectedFile();
    });
    connect(m_chooser[0], &QScrollBar::valueChanged, this, &ScreenSettingsPage::showSlot);

    // Lower half: the colours.
    AddLine(QRect(8, 160, 504, 2));
    QLabel* colours =
        AddLabel(QStringLiteral("lblDummy_8"), QStringLiteral("カラー設定"), QRect(8, 166, 200, 14));
    AddLabel(QStringLiteral("lblDummy_9"), QString(), QRect(8, 182, 200, 18))->setStyleSheet(kCaptionStyle);
    // Range 0–5 gives six colour items, and the value indexes m_values.colours.
    chooser(1, 5, QRect(210, 182, 36, 18), colours);
    AddLabel(QStringLiteral("lblDummy_10"), QStringLiteral("暗    →   中   →    明"),
             QRect(276, 166, 164, 14));
    const QString colourNames[] = {QStringLiteral("赤"), QStringLiteral("緑"), QStringLiteral("青")};
    for (int c = 0; c < 3; ++c) {
        QLabel* name =
            AddLabel(QStringLiteral("lblRGB_%1").arg(c), colourNames[c], QRect(256, 184 + c * 20, 18, 16));
        auto* bar = new QScrollBar(Qt::Horizontal, picDummy());
        MakeKeyboardBar(bar, colourNames[c]);
        name->setBuddy(bar);
        bar->setObjectName(QStringLiteral("hscRGB_%1").arg(c));
        bar->setGeometry(276, 184 + c * 20, 156, 16);
        bar->setRange(0, 255);
        bar->setPageStep(15);
        bar->setSingleStep(1);
        connect(bar, &QScrollBar::valueChanged, this, &ScreenSettingsPage::barsChanged);
        m_rgb[static_cast<size_t>(c)] = bar;
    }
    // A preset only moves the bars; the colour is stored only by the 設定 button, through
    // StoreColour.
    const struct {
        const char16_t* caption;
        ColourParts colour;
    } presets[] = {{u"黒", {0, 0, 0}},       {u"赤", {255, 0, 0}}, {u"緑", {0, 255, 0}},
                   {u"白", {255, 255, 255}}, {u"青", {0, 0, 255}}, {u"黄", {255, 255, 0}}};
    for (int p = 0; p < 6; ++p) {
        const ColourParts colour = presets[p].colour;
        connect(AddButton(QStringLiteral("cmdAny_%1").arg(5 + p), QString::fromUtf16(presets[p].caption),
                          QRect(8 + p * 40, 204, 38, 22)),
                &QPushButton::clicked, this, [this, colour] { setBars(colour); });
    }
    connect(AddButton(QStringLiteral("cmdAny_4"), QStringLiteral("設定"), QRect(8, 232, 60, 24)),
            &QPushButton::clicked, this, &ScreenSettingsPage::StoreColour);
    AddLabel(QStringLiteral("lblDummy_12"), QStringLiteral("設定色"), QRect(446, 166, 70, 14));
    m_swatch = new QWidget(picDummy());
    m_swatch->setObjectName(QStringLiteral("picColor"));
    m_swatch->setGeometry(446, 182, 61, 65);
    m_swatch->setAutoFillBackground(true);
    // The four day labels form a 2×2 grid, with the column from d % 2 and the row from d / 2; d =
    // 3 sits at (32, 34). The top two have black text and the bottom two red text.
    for (int d = 0; d < 4; ++d) {
        auto* day = new QLabel(QStringLiteral("1"), m_swatch);
        day->setObjectName(QStringLiteral("lblDay_%1").arg(d));
        day->setGeometry(3 + (d % 2) * 29, 3 + (d / 2) * 31, 26, 28);
        day->setAlignment(Qt::AlignCenter);
        day->setFont(PageFont(false, 12));
        day->setAutoFillBackground(true);
        QPalette palette = day->palette();
        palette.setColor(QPalette::WindowText, d < 2 ? Qt::black : Qt::red);
        day->setPalette(palette);
        m_days[static_cast<size_t>(d)] = day;
    }
    AddLabel(QStringLiteral("lblDummy_11"), QString(), QRect(76, 256, 436, 32), true, kDescriptionColour)
        ->setWordWrap(true);
    connect(m_chooser[1], &QScrollBar::valueChanged, this, &ScreenSettingsPage::showItem);

    AddFrameButtons(520);
}

// Labels are found by object name, so an index with no label returns null.
QLabel* ScreenSettingsPage::lblDummy(int index) const {
    return findChild<QLabel*>(QStringLiteral("lblDummy_%1").arg(index));
}
// Index 4 is the preview; any other index gives the assigned picture.
QLabel* ScreenSettingsPage::imgAny(int index) const {
    return index == 4 ? m_preview : m_assigned;
}
QPushButton* ScreenSettingsPage::cmdAny(int index) const {
    return findChild<QPushButton*>(QStringLiteral("cmdAny_%1").arg(index));
}

void ScreenSettingsPage::ShowForm() {
    ShowModalPage();
}

QString ScreenSettingsPage::wallpaperPath(const QString& name) const {
    return m_context.folder.path(QStringLiteral("graphic\\wallpaper\\") + name);
}

QString ScreenSettingsPage::SetUpPage() {
    Fill(m_swatch, Qt::black);
    const QString folder = wallpaperPath(QString());
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("壁紙フォルダ「%1」が存在しません").arg(folder);
    // Only names ending in .jpg or .bmp, in any case, are kept; "A.JPG" stays and "a.png" is
    // dropped.
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    files.removeIf([](const QString& name) {
        return !name.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive) &&
               !name.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive);
    });
    m_files->clear();
    m_files->addItems(WithoutDenseCopies(files));
    LoadPage();
    return {};
}

void ScreenSettingsPage::LoadPage() {
    m_values = LoadScreenSettings(m_context.settingsFile());
    // m_loaded is the baseline that Confirm compares against. Since 初期化 reruns this method, it
    // drops unsaved edits.
    m_loaded = m_values;
    // Shown afresh even when the choosers already stand at 0.
    m_chooser[0]->setValue(0);
    m_chooser[1]->setValue(0);
    showSlot(0);
    showItem(0);
}

void ScreenSettingsPage::showPicture(QLabel* image, const QString& name) {
    // The name is trimmed for the path, and a blank name shows nothing. A file that exists but
    // cannot be loaded shows "表示できません", while a missing file leaves the label empty.
    const QString path = wallpaperPath(TrimSpaces(name));
    const bool present = !IsBlank(name) && QFileInfo(path).isFile();
    QPixmap picture;
    if (present)
        picture = ScreenPixmap(path, image->devicePixelRatioF());
    image->clear();
    if (!picture.isNull())
        image->setPixmap(picture);
    else if (present)
        image->setText(QStringLiteral("表示できません"));
}

void ScreenSettingsPage::showSlot(int slot) {
    // value() gives an empty text for a slot past the end of the list.
    lblDummy(0)->setText(PictureSlotNames().value(slot));
    // The bar's number means nothing read aloud: its description says what it stands on.
    m_chooser[0]->setAccessibleDescription(lblDummy(0)->text());
    // The picture comes from m_values, so assignments not yet confirmed still show.
    showPicture(m_assigned, m_values.pictures[static_cast<size_t>(slot)]);
    lblDummy(1)->setText(SlotDescription(slot));
}

void ScreenSettingsPage::showItem(int item) {
    lblDummy(9)->setText(ColorItemNames().value(item));
    m_chooser[1]->setAccessibleDescription(lblDummy(9)->text());
    for (QLabel* day : m_days)
        day->setVisible(item >= 4);
    setBars(ReadColour(m_values.colours[static_cast<size_t>(item)]));
    // Items 4 and 5 show together: the swatch takes colour 5 and the day labels take colour 4,
    // overriding what barsChanged drew.
    if (item >= 4) {
        Fill(m_swatch, ToColor(ReadColour(m_values.colours[5])));
        for (QLabel* day : m_days)
            Fill(day, ToColor(ReadColour(m_values.colours[4])));
    }
    lblDummy(11)->setText(ItemDescription(item));
}

void ScreenSettingsPage::setBars(const ColourParts& colour) {
    // The flag mutes the three intermediate valueChanged calls, so barsChanged repaints once with
    // all three new values.
    m_settingBars = true;
    m_rgb[0]->setValue(colour.red);
    m_rgb[1]->setValue(colour.green);
    m_rgb[2]->setValue(colour.blue);
    m_settingBars = false;
    barsChanged();
}

void ScreenSettingsPage::barsChanged() {
    if (m_settingBars)
        return;
    const QColor colour(m_rgb[0]->value(), m_rgb[1]->value(), m_rgb[2]->value());
    // Item 4 colours the day labels; every other item colours the swatch.
    if (m_chooser[1]->value() == 4) {
        for (QLabel* day : m_days)
            Fill(day, colour);
    } else {
        Fill(m_swatch, colour);
    }
}

void ScreenSettingsPage::AssignSelectedFile() {
    QListWidgetItem* item = m_files->currentItem();
    // A current item can exist without a selection, so the code requires both.
    if (!item || !item->isSelected()) {
        m_context.desktop.ShowMessage(QStringLiteral("ファイルが選択されていません"),
                                      Desktop::MessageType::Ok, QString());
        return;
    }
    // The settings file is CP932: such a name would be stored as "?" and never found again.
    if (const QString character = FirstCharWithoutCp932(item->text()); !character.isEmpty()) {
        m_context.desktop.ShowMessage(
            QStringLiteral("「%1」は設定できません: ファイル名の「%2」はシフトJISで表せない文字です")
                .arg(item->text(), character),
            Desktop::MessageType::Ok, QString(), Desktop::MessageIcon::Warning);
        return;
    }
    const int slot = m_chooser[0]->value();
    // The trimmed name goes into the current slot only in memory; it reaches the file on 確定.
    m_values.pictures[static_cast<size_t>(slot)] = TrimSpaces(item->text());
    showPicture(m_assigned, item->text());
}

void ScreenSettingsPage::StoreColour() {
    // FormatColour turns the bar values into the stored text for the current item. Nothing is
    // redrawn here.
    m_values.colours[static_cast<size_t>(m_chooser[1]->value())] =
        FormatColour({m_rgb[0]->value(), m_rgb[1]->value(), m_rgb[2]->value()});
}

void ScreenSettingsPage::Confirm() {
    // On a save failure m_loaded stays unchanged, so the next Confirm compares against the same
    // baseline.
    if (const QString error = SaveScreenSettings(m_context.settingsFile(), m_values, m_loaded);
        !error.isEmpty()) {
        m_context.desktop.ShowMessage(error, Desktop::MessageType::Ok, QString(),
                                      Desktop::MessageIcon::Warning);
        return;
    }
    m_loaded = m_values;
}

} // namespace pemika
