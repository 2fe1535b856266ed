#pragma once

#include <QString>
#include <QStringList>

namespace tellwave {

/// A dictionary the editor's spelling asks about one word at a time.
class ISpellChecker {
public:
    ISpellChecker() = default;
    virtual ~ISpellChecker() = default;
    ISpellChecker(const ISpellChecker&) = delete;
    ISpellChecker& operator=(const ISpellChecker&) = delete;
    ISpellChecker(ISpellChecker&&) = delete;
    ISpellChecker& operator=(ISpellChecker&&) = delete;
    [[nodiscard]] virtual bool isCorrect(const QString& word) = 0;
    /// Likely meant words, best first.
    [[nodiscard]] virtual QStringList suggestions(const QString& word) = 0;
    /// Takes `word` as correct from now on, until the checker goes (the personal word list).
    virtual void addWord(const QString& word) = 0;
};

} // namespace tellwave
