/*
 * Gives one window's editor its spelling verdicts. It resolves a dictionary name from the prompter
 * settings' language and the system locale, then opens a checker through the injected OpenChecker.
 * The user's added words are replayed into that checker, and verdicts are cached in a bounded
 * cache. Two store subscriptions follow other writers: a settings change reopens the dictionary
 * and emits verdictsChanged if the name moved, and an added-words change feeds only the new words
 * in and emits wordsAdded. The destructor removes both subscriptions, since their callbacks
 * capture `this`.
 */
#include "scripts/spellchecking.h"

#include "library/spellwords.h"
#include "scripts/hunspellchecker.h"
#include "scripts/scriptskeys.h"

#include <QLoggingCategory>

#include <algorithm>

namespace tellwave {

namespace {

Q_LOGGING_CATEGORY(lcSpelling, "tellwave.spelling")

std::string languageSetting(LocalStore& store)
{
    // Gives an empty string when the settings aren't an object or "language" is missing or not a
    // string; spellDictionary then gets only the system locale to go on.
    const LocalStore::Json settings = store.readStored(scriptskeys::kPrompterSettings);
    if (settings.is_object()) {
        const auto language = settings.find("language");
        if (language != settings.end() && language->is_string()) {
            return language->get<std::string>();
        }
    }
    return {};
}

} // namespace

SpellChecking::SpellChecking(std::shared_ptr<LocalStore> store, OpenChecker open,
                             QString systemLocale, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_open(std::move(open))
    , m_systemLocale(std::move(systemLocale))
{
    // Opens before subscribing, so the first dictionary is in place without any signal being sent.
    openDictionary();
    m_unsubscribeSettings = m_store->subscribeStored(scriptskeys::kPrompterSettings, [this] {
        // The settings hold more than the language, so only a change in the resolved dictionary
        // name counts as new verdicts.
        const QString before = m_dictionary;
        openDictionary();
        if (m_dictionary != before) {
            emit verdictsChanged();
        }
    });
    // The new list may come from addToDictionary in this window or from another. takeAddedWords
    // returns only words not yet taken, so a rewrite with nothing new emits nothing.
    m_unsubscribeWords = m_store->subscribeStored(scriptskeys::kAddedWords, [this] {
        const QStringList added = takeAddedWords();
        if (!added.isEmpty()) {
            emit wordsAdded(added);
        }
    });
}

SpellChecking::~SpellChecking()
{
    m_unsubscribeSettings();
    m_unsubscribeWords();
}

SpellChecking::OpenChecker SpellChecking::systemDictionaries()
{
    return [](const QString& name, QString* why) -> std::unique_ptr<ISpellChecker> {
        const QString folder = qEnvironmentVariableIsEmpty("TELLWAVE_DICTIONARY_DIR")
                                   ? QStringLiteral("/usr/share/hunspell")
                                   : qEnvironmentVariable("TELLWAVE_DICTIONARY_DIR");
        return HunspellChecker::open(folder, name, why);
    };
}

void SpellChecking::openDictionary()
{
    const QString name = QString::fromStdString(
        spellDictionary(languageSetting(*m_store), m_systemLocale.toStdString()));
    // With the same name, the checker, the cached verdicts and the taken words all stay as they
    // are.
    if (name == m_dictionary) {
        return;
    }
    m_dictionary = name;
    m_verdicts.clear();
    // The new checker knows none of the earlier additions. Clearing m_added lets takeAddedWords
    // replay every stored word into it.
    m_added.clear();
    QString why;
    m_checker = m_open ? m_open(name, &why) : nullptr;
    if (!m_checker) {
        // Not the user's problem to solve mid-sentence: the editor simply underlines nothing.
        qCWarning(lcSpelling, "spell checking is off: %s", qPrintable(why));
        return;
    }
    // Its return value is dropped: these words are not new to the user, and a dictionary change
    // already emits verdictsChanged.
    takeAddedWords();
}

QStringList SpellChecking::takeAddedWords()
{
    QStringList added;
    const LocalStore::Json stored = m_store->readStored(scriptskeys::kAddedWords);
    if (!stored.is_array()) {
        return added;
    }
    for (const LocalStore::Json& entry : stored) {
        if (!entry.is_string()) {
            continue;
        }
        const QString word = QString::fromStdString(entry.get<std::string>());
        // Duplicates in the stored list are taken once. Words are recorded even when no checker is
        // open; a dictionary opened later still gets them because openDictionary clears m_added
        // first.
        if (word.isEmpty() || m_added.contains(word)) {
            continue;
        }
        m_added.insert(word);
        if (m_checker) {
            m_checker->addWord(word);
        }
        added.append(word);
    }
    if (!added.isEmpty()) {
        // An added word also covers its other cases, as the dictionary decides: forget them all.
        m_verdicts.clear();
    }
    return added;
}

bool SpellChecking::isMisspelled(QStringView word)
{
    if (!m_checker) {
        return false;
    }
    QString key = word.toString();
    // A cached verdict is returned without asking the checker. A miss is checked once and stored
    // under the copied key.
    if (const bool* correct = m_verdicts.find(key)) {
        return !*correct;
    }
    const bool correct = m_checker->isCorrect(key);
    m_verdicts.insert(std::move(key), correct);
    return !correct;
}

QStringList SpellChecking::suggestions(const QString& word)
{
    if (!m_checker) {
        return {};
    }
    QStringList list = m_checker->suggestions(word);
    // For example, ["the", "", "the", "then", "thee", "tea", "ten", "teh"] becomes six unique
    // words, with the first of each duplicate kept. It is then cut to the first five.
    list.removeAll(QString());
    list.removeDuplicates();
    if (list.size() > kSuggestions) {
        list.resize(kSuggestions);
    }
    return list;
}

void SpellChecking::addToDictionary(const QString& word)
{
    // Whitespace-only input is ignored. The word goes only to the store; the subscription on
    // kAddedWords then brings it into the checker and emits wordsAdded.
    const std::string text = word.trimmed().toStdString();
    if (text.empty()) {
        return;
    }
    m_store->writeStored(scriptskeys::kAddedWords, [&text](const LocalStore::Json& current) {
        // A stored value that isn't an array is replaced by a fresh list rather than appended to.
        LocalStore::Json list = current.is_array() ? current : LocalStore::Json::array();
        if (std::find(list.begin(), list.end(), text) == list.end()) {
            list.push_back(text);
        }
        return list;
    });
}

} // namespace tellwave
