#pragma once

#include "scripts/ispellchecker.h"
#include "scripts/spellchecking.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>

namespace tellwave {

/// The words a fake dictionary knows and what it was asked, shared by every checker opened on it.
struct FakeDictionary {
    QSet<QString> words;
    QHash<QString, QStringList> suggestions;
    /// When set, opening fails with this reason.
    QString missing;
    QStringList opened;
    int lookups = 0;

    [[nodiscard]] SpellChecking::OpenChecker opener();
};

/// A dictionary of a word list: a word is correct as listed or with its first letter lowered.
class FakeSpellChecker final : public ISpellChecker {
public:
    explicit FakeSpellChecker(FakeDictionary& dictionary)
        : m_dictionary(dictionary)
        , m_words(dictionary.words)
    {}

    bool isCorrect(const QString& word) override
    {
        ++m_dictionary.lookups;
        const QString lowered = word.left(1).toLower() + word.mid(1);
        return m_words.contains(word) || m_words.contains(lowered);
    }
    QStringList suggestions(const QString& word) override
    {
        return m_dictionary.suggestions.value(word);
    }
    void addWord(const QString& word) override { m_words.insert(word); }

private:
    FakeDictionary& m_dictionary;
    QSet<QString> m_words;
};

inline SpellChecking::OpenChecker FakeDictionary::opener()
{
    return [this](const QString& name, QString* why) -> std::unique_ptr<ISpellChecker> {
        opened.append(name);
        if (!missing.isEmpty()) {
            *why = missing;
            return nullptr;
        }
        return std::make_unique<FakeSpellChecker>(*this);
    };
}

} // namespace tellwave
