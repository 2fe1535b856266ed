#pragma once

#include "scripts/ispellchecker.h"

#include <QStringConverter>

#include <memory>

class Hunspell;

namespace tellwave {

/// Hunspell over one dictionary's `.aff` and `.dic` files.
class HunspellChecker final : public ISpellChecker {
public:
    /// The dictionary `name` ("en_GB") in `folder`; nullptr, with the reason in `why`, when its
    /// files are not there.
    [[nodiscard]] static std::unique_ptr<HunspellChecker> open(const QString& folder,
                                                               const QString& name, QString* why);
    ~HunspellChecker() override;
    HunspellChecker(const HunspellChecker&) = delete;
    HunspellChecker& operator=(const HunspellChecker&) = delete;
    HunspellChecker(HunspellChecker&&) = delete;
    HunspellChecker& operator=(HunspellChecker&&) = delete;

    [[nodiscard]] bool isCorrect(const QString& word) override;
    [[nodiscard]] QStringList suggestions(const QString& word) override;
    void addWord(const QString& word) override;

private:
    HunspellChecker(std::unique_ptr<Hunspell> hunspell, const QString& encoding);
    [[nodiscard]] std::string encoded(const QString& word);

    std::unique_ptr<Hunspell> m_hunspell;
    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
};

} // namespace tellwave
