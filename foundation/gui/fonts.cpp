/*
 * Picks the font family the windows ask for on each platform, maps the Windows family names to
 * those families outside Windows, and starts fontconfig's loading on a thread that finish() or the
 * destructor joins.
 */
#include "foundation/gui/fonts.h"

#include <QFont>

#if PEMIKA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace pemika {

QString GothicFamily() {
#ifdef Q_OS_WIN
    return QStringLiteral("ＭＳ ゴシック");
#else
    return QStringLiteral("IPAGothic");
#endif
}

QString ArialFamily() {
#ifdef Q_OS_WIN
    return QStringLiteral("Arial");
#else
    return QStringLiteral("Liberation Sans");
#endif
}

void RegisterWindowsFontNames() {
#ifndef Q_OS_WIN
    const QString gothic = GothicFamily();
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), gothic);
    QFont::insertSubstitution(QStringLiteral("Arial"), ArialFamily());
#endif
}

FontConfigPreload::FontConfigPreload() {
#if PEMIKA_HAVE_FONTCONFIG
    // FcInit is safe to call from any thread; Qt's own call later finds the configuration loaded.
    m_thread = std::thread([] { FcInit(); });
#endif
}

FontConfigPreload::~FontConfigPreload() {
    finish();
}

void FontConfigPreload::finish() {
    // joinable() is false after a first join or when no thread was started, so finish() may be
    // called again and the destructor after it.
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace pemika
