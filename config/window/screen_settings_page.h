// frmSKE003: the calendar screen settings page "カレンダー画面設定"
#pragma once

#include "config/core/screen_settings.h"
#include "config/window/config_page.h"

#include <QListWidget>
#include <QScrollBar>

#include <array>

namespace pemika {

// The seasonal backgrounds, the month pictures and the calendar's colours. Choices are held by
// the page until "確定" writes all of them.
class ScreenSettingsPage final : public ConfigWindow {
    Q_OBJECT
public:
    ScreenSettingsPage(ConfigContext& context, QWidget* parent);

    void ShowForm();

    const ScreenSettings& values() const { return m_values; }
    QScrollBar* hscAny(int index) const { return m_chooser[static_cast<size_t>(index)]; }
    QScrollBar* hscRGB(int index) const { return m_rgb[static_cast<size_t>(index)]; }
    QListWidget* fltAny() const { return m_files; }
    QLabel* lblDummy(int index) const;
    QLabel* lblDay(int index) const { return m_days[static_cast<size_t>(index)]; }
    QLabel* imgAny(int index) const;
    QWidget* picColor() const { return m_swatch; }
    QPushButton* cmdAny(int index) const;

    void Confirm() override;
    // "設定" of the upper half: the selected file goes to the current slot.
    void AssignSelectedFile();
    // "設定" of the lower half: the bars' colour goes to the current item.
    void StoreColour();

protected:
    QString SetUpPage() override;
    void LoadPage() override;

private:
    QString wallpaperPath(const QString& name) const;
    void showSlot(int slot);
    void showItem(int item);
    void barsChanged();
    void showPicture(QLabel* image, const QString& name);
    void setBars(const ColourParts& colour);

    ScreenSettings m_values;
    // As loaded: 確定 writes only the keys changed since.
    ScreenSettings m_loaded;
    std::array<QScrollBar*, 2> m_chooser{};
    std::array<QScrollBar*, 3> m_rgb{};
    std::array<QLabel*, 4> m_days{};
    QListWidget* m_files = nullptr;
    QWidget* m_swatch = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_assigned = nullptr;
    bool m_settingBars = false;
};

} // namespace pemika
