/*
 * Puts one Hunspell dictionary behind the spelling interface. open checks that both files exist
 * before it builds the engine, then reads the dictionary's declared encoding. The encoder and
 * decoder are built from that encoding, so every word is encoded on the way in and each suggestion
 * decoded on the way out. Callers only ever see QStrings.
 */
#include "scripts/hunspellchecker.h"

#include <QDir>
#include <QFileInfo>

#include <hunspell.hxx>

namespace tellwave {

namespace {

// Matches loosely: once '-' and '_' are removed and case is ignored, "ISO8859-1", "iso-8859-1" and
// "ISO_8859_1" all give Latin-1.
QStringConverter::Encoding encodingNamed(const QString& name)
{
    // Hunspell names Latin-1 dictionaries "ISO8859-1"; anything unknown is read as UTF-8, what
    // every dictionary Debian ships today is in.
    QString plain = name;
    plain.remove(u'-').remove(u'_');
    if (plain.compare(QLatin1String("ISO88591"), Qt::CaseInsensitive) == 0) {
        return QStringConverter::Latin1;
    }
    return QStringConverter::Utf8;
}

} // namespace

std::unique_ptr<HunspellChecker> HunspellChecker::open(const QString& folder, const QString& name,
                                                       QString* why)
{
    const QDir dir(folder);
    const QString aff = dir.filePath(name + QStringLiteral(".aff"));
    const QString dic = dir.filePath(name + QStringLiteral(".dic"));
    // Hunspell reads a missing file as an empty dictionary, which would mark every word.
    if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile()) {
        if (why != nullptr) {
            *why = QStringLiteral("no %1 dictionary (%1.aff and %1.dic) in %2").arg(name, folder);
        }
        return nullptr;
    }
    auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                               QFile::encodeName(dic).constData());
    // Read once here, so the encoder and decoder built in the constructor agree with the
    // dictionary for the checker's whole life.
    const QString encoding = QString::fromStdString(hunspell->get_dict_encoding());
    return std::unique_ptr<HunspellChecker>(new HunspellChecker(std::move(hunspell), encoding));
}

HunspellChecker::HunspellChecker(std::unique_ptr<Hunspell> hunspell, const QString& encoding)
    : m_hunspell(std::move(hunspell))
    , m_encoder(encodingNamed(encoding))
    , m_decoder(encodingNamed(encoding))
{}

HunspellChecker::~HunspellChecker() = default;

std::string HunspellChecker::encoded(const QString& word)
{
    const QByteArray bytes = m_encoder.encode(word);
    // Built from pointer and length, so the whole encoded word is passed even if a byte in it is
    // zero.
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

bool HunspellChecker::isCorrect(const QString& word)
{
    return m_hunspell->spell(encoded(word));
}

QStringList HunspellChecker::suggestions(const QString& word)
{
    QStringList list;
    for (const std::string& suggestion : m_hunspell->suggest(encoded(word))) {
        list.append(m_decoder.decode(
            QByteArrayView(suggestion.data(), static_cast<qsizetype>(suggestion.size()))));
    }
    return list;
}

void HunspellChecker::addWord(const QString& word)
{
    m_hunspell->add(encoded(word));
}

} // namespace tellwave
