#include "foundation/gui/fonts.h"

#include <QFont>
#include <QString>

namespace pemika {

void RegisterJapaneseFonts() {
    const QString gothic = QStringLiteral("IPAGothic");
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), gothic);
}

} // namespace pemika
