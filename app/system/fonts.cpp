/*
 * Registers every font file under the :/tellwave/fonts resource folder and lists each family name
 * once, even when several files share a family.
 */
#include "system/fonts.h"

#include <QDirIterator>
#include <QFontDatabase>

namespace tellwave {

QStringList loadEmbeddedFonts()
{
    QStringList families;
    QDirIterator files(QStringLiteral(":/tellwave/fonts"), QDir::Files);
    while (files.hasNext()) {
        const int id = QFontDatabase::addApplicationFont(files.next());
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family)) {
                families.append(family);
            }
        }
    }
    return families;
}

} // namespace tellwave
