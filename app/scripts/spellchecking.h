#pragma once

#include "store/localstore.h"
#include "util/boundedcache.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tellwave {

class ISpellChecker;

/// The editor's spelling for one window: the dictionary of the prompter's language (else the
/// system's), the words the user added (kept in the store, so every window and later runs share
/// them) and a bounded cache of verdicts, so that re-checking a paragraph is a few lookups.
/// Without a dictionary nothing is misspelled.
class SpellChecking final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpellChecking)

public:
    /// Opens the dictionary of that name ("en_GB"); nullptr, with the reason, when it can't.
    using OpenChecker =
        std::function<std::unique_ptr<ISpellChecker>(const QString& name, QString* why)>;

    static constexpr std::size_t kCachedWords = 32'768;
    static constexpr int kSuggestions = 5;

    SpellChecking(std::shared_ptr<LocalStore> store, OpenChecker open, QString systemLocale,
                  QObject* parent = nullptr);
    ~SpellChecking() override;

    /// Hunspell over the system's dictionaries: `$TELLWAVE_DICTIONARY_DIR`, else Debian's
    /// /usr/share/hunspell.
    [[nodiscard]] static OpenChecker systemDictionaries();

    [[nodiscard]] bool available() const { return m_checker != nullptr; }
    /// The dictionary in use, "en_GB" or "en_US", whether or not it could be opened.
    [[nodiscard]] QString dictionary() const { return m_dictionary; }
    [[nodiscard]] bool isMisspelled(QStringView word);
    /// Up to `kSuggestions` replacements, best first.
    [[nodiscard]] QStringList suggestions(const QString& word);
    /// Adds `word` to the user's list; it is correct from now on, here and in every window.
    void addToDictionary(const QString& word);

signals:
    /// Any verdict may have changed: another dictionary is in use.
    void verdictsChanged();
    /// These words are correct now.
    void wordsAdded(const QStringList& words);

private:
    void openDictionary();
    /// Takes the stored list's new words into the dictionary; the new ones.
    QStringList takeAddedWords();

    struct Hash {
        std::size_t operator()(const QString& text) const { return qHash(text); }
    };

    std::shared_ptr<LocalStore> m_store;
    OpenChecker m_open;
    QString m_systemLocale;
    QString m_dictionary;
    std::unique_ptr<ISpellChecker> m_checker;
    QSet<QString> m_added;
    BoundedCache<QString, bool, Hash> m_verdicts{kCachedWords};
    LocalStore::Unsubscribe m_unsubscribeSettings;
    LocalStore::Unsubscribe m_unsubscribeWords;
};

} // namespace tellwave
