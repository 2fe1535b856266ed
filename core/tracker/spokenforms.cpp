/*
 * Turns one written script token, such as a price, time, ordinal, decade, percentage or mixed
 * code, into the word sequences a speaker might say for it, most likely first. spokenReadings
 * trims surrounding punctuation and tries the interpreters in a fixed order, stopping at the first
 * that claims the token. Each interpreter writes into a Readings list, which drops empty and
 * repeated readings and stops at maxSpokenReadings. Number words come from ICU's English spell-out
 * rules through a per-thread formatter and are split into words at spaces and hyphens. Without ICU
 * data no reading is produced.
 */
#include "tracker/spokenforms.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace tellwave {

namespace {

// Caps the digits integerValue accepts, so value * 10 + digit stays far inside int64.
constexpr std::size_t maxDigits = 12;

constexpr std::string_view numbering = "%spellout-numbering";       // two hundred twenty
constexpr std::string_view verbose = "%spellout-numbering-verbose"; // two hundred and twenty
constexpr std::string_view year = "%spellout-numbering-year";       // twenty twenty-six
constexpr std::string_view ordinal = "%spellout-ordinal";           // twenty-first

// Formatting is const but ICU promises nothing about sharing one formatter between threads,
// and a tracker script may be built on any thread.
struct SpellOut {
    SpellOut()
    {
        UErrorCode status = U_ZERO_ERROR;
        format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT,
                                                              icu::Locale::getEnglish(), status);
        if (U_FAILURE(status) != 0) {
            format.reset(); // no ICU data: nothing is said
        }
    }
    std::unique_ptr<icu::RuleBasedNumberFormat> format;
};

const icu::RuleBasedNumberFormat* spellOut()
{
    // Built on each thread's first call and reused. A failed build leaves a null pointer, which
    // every later call on that thread returns.
    thread_local const SpellOut spell;
    // The analyser takes the thread-local for a local destroyed on return.
    return spell.format.get(); // NOLINT(clang-analyzer-cplusplus.NewDelete)
}

void appendWords(std::string_view text, SpokenReading& out)
{
    std::size_t i = 0;
    while (i < text.size()) {
        // Spaces and hyphens both separate words, so twenty-first becomes twenty, first. Runs of
        // separators yield no empty word.
        while (i < text.size() && (text[i] == ' ' || text[i] == '-')) {
            ++i;
        }
        const std::size_t begin = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '-') {
            ++i;
        }
        if (i > begin) {
            out.emplace_back(text.substr(begin, i - begin));
        }
    }
}

// The number's words by one of ICU's English rule sets; empty without ICU's data.
SpokenReading spell(std::int64_t n, std::string_view ruleSet)
{
    const icu::RuleBasedNumberFormat* format = spellOut();
    if (format == nullptr) {
        return {};
    }
    icu::UnicodeString text;
    icu::FieldPosition position;
    UErrorCode status = U_ZERO_ERROR;
    // The rule set is chosen by name, so the same formatter gives plain, verbose, year and ordinal
    // wording. Any failure gives an empty reading, which Readings::add ignores.
    format->format(n,
                   icu::UnicodeString::fromUTF8(
                       icu::StringPiece(ruleSet.data(), static_cast<int32_t>(ruleSet.size()))),
                   text, position, status);
    if (U_FAILURE(status) != 0) {
        return {};
    }
    std::string utf8;
    text.toUTF8String(utf8);
    SpokenReading words;
    appendWords(utf8, words);
    return words;
}

// a is taken by value, so brace lists and callers' readings can be joined without being changed.
SpokenReading join(SpokenReading a, const SpokenReading& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Readings gathered in order of preference, without repeats or empty ones.
class Readings {
public:
    void add(SpokenReading reading)
    {
        // Readings keep the order they were added in, so callers add the preferred form first.
        if (!reading.empty() && m_list.size() < maxSpokenReadings &&
            std::find(m_list.begin(), m_list.end(), reading) == m_list.end()) {
            m_list.push_back(std::move(reading));
        }
    }
    [[nodiscard]] const std::vector<SpokenReading>& list() const { return m_list; }
    std::vector<SpokenReading> take() { return std::move(m_list); }

private:
    std::vector<SpokenReading> m_list;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isLetter(char c)
{
    return isUpper(c) || (c >= 'a' && c <= 'z');
}

// Lowers ASCII capitals only; other bytes, including those of multi-byte characters, pass through
// unchanged.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (isUpper(c)) {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Digits, with commas between groups of three allowed ("2,000"); nothing else.
std::optional<std::int64_t> integerValue(std::string_view text)
{
    // Empty text has no value, and a first character that is not a digit is refused without
    // scanning.
    if (text.empty() || !isDigit(text.front())) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    std::size_t digits = 0;
    std::size_t sinceComma = 0;
    bool sawComma = false;
    for (const char c : text) {
        if (c == ',') {
            // Groups are checked at each comma: the first may hold 1 to 3 digits, later ones
            // exactly 3. For example, 12,345 passes while 1234,567 and 1,23,456 fail.
            if ((sawComma && sinceComma != 3) || sinceComma == 0 || sinceComma > 3) {
                return std::nullopt;
            }
            sawComma = true;
            sinceComma = 0;
            continue;
        }
        if (!isDigit(c) || ++digits > maxDigits) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        ++sinceComma;
    }
    // The last group after a comma also needs exactly 3 digits, so 20,00 fails.
    if (sawComma && sinceComma != 3) {
        return std::nullopt;
    }
    return value;
}

constexpr std::array<std::string_view, 10> digitWords = {"zero", "one", "two",   "three", "four",
                                                         "five", "six", "seven", "eight", "nine"};

SpokenReading digitByDigit(std::string_view digits)
{
    SpokenReading out;
    for (const char c : digits) {
        // Zero is said oh here, so 007 reads oh oh seven.
        out.emplace_back(c == '0' ? "oh" : digitWords.at(static_cast<std::size_t>(c - '0')));
    }
    return out;
}

// "two twenty", "two oh five": how prices, room and flight numbers are often said.
SpokenReading hundredsPaired(std::int64_t n)
{
    const std::int64_t rest = n % 100;
    SpokenReading out = spell(n / 100, numbering);
    // For example, 220 gives two twenty and 205 gives two oh five, since a remainder under 10
    // takes a leading oh.
    return join(out, rest < 10 ? join({"oh"}, spell(rest, numbering)) : spell(rest, numbering));
}

void addCardinals(std::int64_t n, Readings& out)
{
    const SpokenReading american = spell(n, numbering);
    out.add(american);
    out.add(spell(n, verbose));
    // "a hundred", "a thousand and five"; not for "one thousand nine hundred …", said as a year.
    if (american.size() > 1 && american.front() == "one" && (american.size() == 2 || n < 200) &&
        (american[1] == "hundred" || american[1] == "thousand" || american[1] == "million")) {
        SpokenReading withA = american;
        withA.front() = "a";
        out.add(withA);
    }
    // Hundreds not ending in 00, such as 250, are also read in pairs as two fifty.
    if (n > 100 && n < 1000 && n % 100 != 0) {
        out.add(hundredsPaired(n));
    }
    // Whole hundreds between the thousands, such as 1500, take the year rule set.
    if (n > 1000 && n < 10000 && n % 100 == 0 && n % 1000 != 0) {
        out.add(spell(n, year)); // fifteen hundred
    }
}

// A four-digit number written without a comma is as likely a year as a count.
void addYears(std::int64_t n, Readings& out)
{
    // For example, 2005 gives twenty oh five, added ahead of the year rule set's own reading.
    if (n >= 2001 && n <= 2009) {
        out.add(join({"twenty", "oh"}, spell(n % 10, numbering)));
    }
    out.add(spell(n, year));
}

void addNumber(std::string_view text, Readings& out)
{
    const std::size_t point = text.find('.');
    // Without a point, point is npos and whole is the full text.
    const std::string_view whole = text.substr(0, point);
    const std::optional<std::int64_t> n = integerValue(whole);
    if (!n) {
        return;
    }
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        // Decimals give only one reading, e.g. 3.14 as three point one four. An empty or non-digit
        // fraction gives none.
        if (fraction.empty() || !std::all_of(fraction.begin(), fraction.end(), isDigit)) {
            return;
        }
        SpokenReading fractionWords{"point"};
        for (const char c : fraction) {
            fractionWords.emplace_back(digitWords.at(static_cast<std::size_t>(c - '0')));
        }
        out.add(join(spell(*n, numbering), fractionWords));
        return;
    }
    // Leading zeros are read digit by digit only, so 007 gives oh oh seven; a lone 0 stays a
    // cardinal.
    if (whole.size() > 1 && whole.front() == '0') {
        out.add(digitByDigit(whole));
        return;
    }
    // Four written digits from 1100 to 2099 that are not whole thousands, such as 1984, get year
    // readings before cardinals. 2000 and 1,984 get cardinals only.
    const bool yearLike = whole.size() == 4 && *n >= 1100 && *n < 2100 && *n % 1000 != 0;
    if (yearLike) {
        addYears(*n, out);
    }
    addCardinals(*n, out);
}

struct Currency {
    std::string_view sign;
    std::string_view one;
    std::string_view many;
    // small[0] follows amounts other than one cent and small[2] follows exactly one. small[1] is
    // used after and, and as the second reading for amounts under one unit.
    std::array<std::string_view, 3> small; // the hundredth, said after the amount
};

// Signs are matched as prefixes of the trimmed token, in this order.
constexpr std::array<Currency, 3> currencies = {{
    {"\xC2\xA3", "pound", "pounds", {"p", "pence", "pence"}},
    {"$", "dollar", "dollars", {"cents", "cents", "cent"}},
    {"\xE2\x82\xAC", "euro", "euros", {"cents", "cents", "cent"}},
}};

// "m" in "$5m": the word said after the amount, in `word`; false for a suffix not known.
bool scaleOf(std::string_view suffix, std::string_view& word)
{
    // An empty suffix is allowed and leaves word empty, meaning no scale word.
    word = {};
    if (suffix.empty()) {
        return true;
    }
    const std::string lowered = lower(suffix);
    if (lowered == "k") {
        word = "thousand";
    } else if (lowered == "m") {
        word = "million";
    } else if (lowered == "bn" || lowered == "b") {
        word = "billion";
    } else {
        return false;
    }
    return true;
}

// Returns true whenever the token starts with a known sign, even when nothing was added, so
// spokenReadings tries no other reading for it.
bool addMoney(std::string_view text, Readings& out)
{
    for (const Currency& currency : currencies) {
        if (!text.starts_with(currency.sign)) {
            continue;
        }
        std::string_view amount = text.substr(currency.sign.size());
        std::size_t end = 0;
        // The amount is the run of digits, commas and points after the sign; whatever follows must
        // be a scale suffix.
        while (end < amount.size() &&
               (isDigit(amount[end]) || amount[end] == ',' || amount[end] == '.')) {
            ++end;
        }
        std::string_view scale;
        if (!scaleOf(amount.substr(end), scale)) {
            return true; // a currency sign before something else: nothing to say for it
        }
        amount = amount.substr(0, end);
        const std::size_t point = amount.find('.');
        const std::optional<std::int64_t> whole = integerValue(amount.substr(0, point));
        if (!whole) {
            return true;
        }
        // Scaled amounts reuse addNumber, so $2.5bn gives two point five billion dollars, then the
        // same readings without the currency word.
        if (!scale.empty()) {
            Readings number;
            addNumber(amount, number);
            for (const SpokenReading& reading : number.list()) {
                out.add(join(join(reading, {std::string(scale)}), {std::string(currency.many)}));
            }
            for (const SpokenReading& reading : number.list()) {
                out.add(join(reading, {std::string(scale)}));
            }
            return true;
        }
        // Only a whole of exactly 1 takes the singular unit, so $1.50 is one dollar fifty.
        const std::string unit(*whole == 1 ? currency.one : currency.many);
        std::optional<std::int64_t> cents;
        if (point != std::string_view::npos) {
            const std::string_view fraction = amount.substr(point + 1);
            // Cents need exactly two digits, so $5.5 gives nothing.
            if (fraction.size() != 2 || !std::all_of(fraction.begin(), fraction.end(), isDigit)) {
                return true;
            }
            cents = (fraction[0] - '0') * 10 + (fraction[1] - '0');
        }
        // $5 and $5.00 both give five dollars, then the bare five; $1 also adds a dollar.
        if (!cents || *cents == 0) {
            Readings number;
            addCardinals(*whole, number);
            for (const SpokenReading& reading : number.list()) {
                out.add(join(reading, {unit}));
            }
            if (*whole == 1) {
                out.add({"a", unit});
            }
            if (!number.list().empty()) {
                out.add(number.list().front());
            }
            return true;
        }
        const SpokenReading centWords = spell(*cents, numbering);
        const std::string small(*cents == 1 ? currency.small[2] : currency.small[0]);
        // Under one unit only the small coin is said. For example, a pound amount of 0.50 gives
        // fifty p, then fifty pence.
        if (*whole == 0) {
            out.add(join(centWords, {small}));
            out.add(join(centWords, {std::string(currency.small[1])}));
            return true;
        }
        const SpokenReading wholeWords = spell(*whole, numbering);
        // For example, $3.25 gives three dollars twenty five, three twenty five, three dollars
        // twenty five cents, and three dollars and twenty five cents.
        out.add(join(join(wholeWords, {unit}), centWords));
        out.add(join(wholeWords, centWords));
        out.add(join(join(join(wholeWords, {unit}), centWords), {small}));
        out.add(join(join(join(join(wholeWords, {unit}), {"and"}), centWords),
                     {std::string(currency.small[1])}));
        return true;
    }
    return false;
}

SpokenReading hourWords(int hour)
{
    // Hours 0 and 12 are said twelve, and 13 to 23 are said one to eleven.
    const int clock = hour % 12 == 0 ? 12 : hour % 12;
    return spell(clock, numbering);
}

// "7:30", "19:05", "7:30pm".
bool addTime(std::string_view text, Readings& out)
{
    const std::size_t colon = text.find(':');
    // The colon must follow one or two characters and be followed by at least two, the minutes;
    // anything after those is the suffix.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() < colon + 3) {
        return false;
    }
    const std::string_view hours = text.substr(0, colon);
    const std::string_view minutes = text.substr(colon + 1, 2);
    const std::string suffix = lower(text.substr(colon + 3));
    if (!std::all_of(hours.begin(), hours.end(), isDigit) ||
        !std::all_of(minutes.begin(), minutes.end(), isDigit) ||
        (!suffix.empty() && suffix != "am" && suffix != "pm")) {
        return false;
    }
    // stoi sees only one or two digits here, so it cannot fail or overflow.
    const int hour = std::stoi(std::string(hours));
    const int minute = std::stoi(std::string(minutes));
    if (hour > 23 || minute > 59) {
        return false;
    }
    const SpokenReading hourSaid = hourWords(hour);
    // The next hour feeds the to readings; hour 23 gives 24, said twelve.
    const SpokenReading nextHour = hourWords(hour + 1);
    const SpokenReading meridiem =
        suffix.empty() ? SpokenReading{} : SpokenReading{suffix.substr(0, 1), "m"};
    if (minute == 0) {
        // With no suffix the first reading is already the o'clock form, so the third add is a
        // repeat and is dropped. 7:00pm gives seven p m, seven, seven o'clock.
        out.add(join(hourSaid, meridiem.empty() ? SpokenReading{"o'clock"} : meridiem));
        out.add(hourSaid);
        out.add(join(hourSaid, {"o'clock"}));
        return true;
    }
    const SpokenReading minuteSaid =
        minute < 10 ? join({"oh"}, spell(minute, numbering)) : spell(minute, numbering);
    out.add(join(join(hourSaid, minuteSaid), meridiem));
    if (!meridiem.empty()) {
        out.add(join(hourSaid, minuteSaid));
    }
    if (minute == 30) {
        out.add(join({"half", "past"}, hourSaid));
    } else if (minute == 15) {
        out.add(join({"quarter", "past"}, hourSaid));
    } else if (minute == 45) {
        out.add(join({"quarter", "to"}, nextHour));
    } else if (minute < 30) {
        out.add(join(join(spell(minute, numbering), {"past"}), hourSaid));
    } else {
        // Other minutes past the half hour are counted to the next hour, e.g. 7:50 gives ten to
        // eight.
        out.add(join(join(spell(60 - minute, numbering), {"to"}), nextHour));
    }
    // Hours after 12 also keep their 24-hour reading, e.g. 19:05 gives nineteen oh five after
    // seven oh five.
    if (hour > 12) {
        out.add(join(spell(hour, numbering), minuteSaid));
    }
    return true;
}

// "3rd", "21st", "100th".
bool addOrdinal(std::string_view text, Readings& out)
{
    if (text.size() < 3) {
        return false;
    }
    const std::string suffix = lower(text.substr(text.size() - 2));
    if (suffix != "st" && suffix != "nd" && suffix != "rd" && suffix != "th") {
        return false;
    }
    const std::optional<std::int64_t> n = integerValue(text.substr(0, text.size() - 2));
    if (!n) {
        return false;
    }
    // ICU's ordinal rule set gives the wording, e.g. 21st as twenty first.
    out.add(spell(*n, ordinal));
    return true;
}

// "1990s", "80s": the decade's words with the last one made plural.
bool addDecade(std::string_view text, Readings& out)
{
    if (text.size() < 3 || (text.back() != 's' && text.back() != 'S')) {
        return false;
    }
    const std::string_view digits = text.substr(0, text.size() - 1);
    const std::optional<std::int64_t> n = integerValue(digits);
    // Only two or four digits ending in 0 count, e.g. 80s and 1990s.
    if (!n || *n % 10 != 0 || (digits.size() != 2 && digits.size() != 4)) {
        return false;
    }
    SpokenReading reading = spell(*n, digits.size() == 4 ? year : numbering);
    if (reading.empty()) {
        return true;
    }
    std::string& last = reading.back();
    // The last word is made plural: nineteen ninety becomes nineteen nineties and eighty becomes
    // eighties.
    if (last.ends_with('y')) {
        last.replace(last.size() - 1, 1, "ies");
    } else {
        last += 's';
    }
    out.add(reading);
    return true;
}

bool addPercent(std::string_view text, Readings& out)
{
    if (text.size() < 2 || text.back() != '%') {
        return false;
    }
    Readings number;
    // Each number reading gets both spellings, e.g. 50% as fifty percent, then fifty per cent. A
    // non-number before % gives nothing, yet the token is still claimed.
    addNumber(text.substr(0, text.size() - 1), number);
    for (const SpokenReading& reading : number.list()) {
        out.add(join(reading, {"percent"}));
        out.add(join(reading, {"per", "cent"}));
    }
    return true;
}

// Letters and digits mixed ("3D", "A1", "MP3", "COVID-19") or a short run of capitals ("DIY").
bool addLettersAndDigits(std::string_view text, Readings& out)
{
    const bool allowed = std::all_of(text.begin(), text.end(),
                                     [](char c) { return isLetter(c) || isDigit(c) || c == '-'; });
    const bool hasDigit = std::any_of(text.begin(), text.end(), isDigit);
    const bool hasLetter = std::any_of(text.begin(), text.end(), isLetter);
    if (!allowed || !hasLetter) {
        return false;
    }
    if (!hasDigit) {
        const bool capitals = std::all_of(text.begin(), text.end(), isUpper);
        // Tokens of capitals only need 2 to 5 letters, so a lone capital or a longer run of
        // capitals gives nothing here.
        if (!capitals || text.size() < 2 || text.size() > 5) {
            return false;
        }
        SpokenReading spelled;
        for (const char c : text) {
            spelled.push_back(lower(std::string_view(&c, 1)));
        }
        // Three capitals or fewer are nearly always spelled out; longer ones often said as a word.
        if (text.size() <= 3) {
            out.add(spelled);
            out.add({lower(text)});
        } else {
            out.add({lower(text)});
            out.add(spelled);
        }
        return true;
    }
    SpokenReading reading;
    std::size_t i = 0;
    // Digit runs are spelled as numbers, letter runs are said as letters or as one word, and
    // hyphens are skipped. MP3 gives m p three, COVID-19 gives covid nineteen, and A07 gives a oh
    // seven.
    while (i < text.size()) {
        const std::size_t begin = i;
        if (text[i] == '-') {
            ++i;
            continue;
        }
        if (isDigit(text[i])) {
            while (i < text.size() && isDigit(text[i])) {
                ++i;
            }
            const std::optional<std::int64_t> n = integerValue(text.substr(begin, i - begin));
            // A run longer than maxDigits stops here; the token is still claimed with no reading.
            if (!n) {
                return true;
            }
            reading = join(reading, text[begin] == '0' && i - begin > 1
                                        ? digitByDigit(text.substr(begin, i - begin))
                                        : spell(*n, numbering));
            continue;
        }
        while (i < text.size() && isLetter(text[i])) {
            ++i;
        }
        const std::string_view letters = text.substr(begin, i - begin);
        // Runs of one or two letters, or of three capitals, are spelled out; longer runs are said
        // as a word.
        const bool spelled =
            letters.size() <= 2 ||
            (letters.size() == 3 && std::all_of(letters.begin(), letters.end(), isUpper));
        if (spelled) {
            for (const char c : letters) {
                reading.push_back(lower(std::string_view(&c, 1)));
            }
        } else {
            reading.push_back(lower(letters));
        }
    }
    out.add(reading);
    return true;
}

bool addSymbol(std::string_view text, Readings& out)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> symbols = {{
        {"&", "and"},
        {"+", "plus"},
        {"=", "equals"},
        {"@", "at"},
        {"%", "percent"},
    }};
    for (const auto& [symbol, word] : symbols) {
        if (text == symbol) {
            out.add({std::string(word)});
            return true;
        }
    }
    // For example, #38 gives number thirty eight, once for each reading of 38.
    if (text.starts_with('#') && text.size() > 1) {
        // "Number", as in "episode #38"; the bare number is left to the tracker's own rules.
        Readings number;
        addNumber(text.substr(1), number);
        for (const SpokenReading& reading : number.list()) {
            out.add(join({"number"}, reading));
        }
        return true;
    }
    return false;
}

// The token without the punctuation around it; currency signs, "%" and "#" stay.
std::string_view trimmed(std::string_view text)
{
    static constexpr std::array<std::string_view, 4> quotes = {"\xE2\x80\x9C", "\xE2\x80\x9D",
                                                               "\xE2\x80\x98", "\xE2\x80\x99"};
    const auto strippable = [](char c) {
        return std::string_view("\"'()[]{}.,;:!?*_~<>/\\|`").find(c) != std::string_view::npos;
    };
    // Stripping repeats until a pass changes nothing, so nested marks go: ("7:30pm.") becomes
    // 7:30pm. A period after a number is removed too, so 5. reads as 5.
    for (bool changed = true; changed && !text.empty();) {
        changed = false;
        for (const std::string_view quote : quotes) {
            if (text.starts_with(quote)) {
                text.remove_prefix(quote.size());
                changed = true;
            }
            if (text.ends_with(quote)) {
                text.remove_suffix(quote.size());
                changed = true;
            }
        }
        if (!text.empty() && strippable(text.front())) {
            text.remove_prefix(1);
            changed = true;
        }
        if (!text.empty() && strippable(text.back())) {
            text.remove_suffix(1);
            changed = true;
        }
    }
    return text;
}

} // namespace

std::vector<SpokenReading> spokenReadings(std::string_view token)
{
    const std::string_view text = trimmed(token);
    // Without ICU's number data nothing is returned, even for tokens such as & that need no
    // number.
    if (text.empty() || spellOut() == nullptr) {
        return {};
    }
    Readings readings;
    // The first interpreter that claims the token ends the search, even if it added nothing, so
    // its readings are all the token gets.
    if (addMoney(text, readings) || addPercent(text, readings) || addTime(text, readings) ||
        addSymbol(text, readings)) {
        return readings.take();
    }
    const bool plainNumber = std::all_of(text.begin(), text.end(),
                                         [](char c) { return isDigit(c) || c == ',' || c == '.'; });
    if (plainNumber) {
        addNumber(text, readings);
        return readings.take();
    }
    // Ordinals and decades come before mixed letters and digits, so 21st reads twenty first and
    // 80s reads eighties rather than being spelled as digits and letters.
    if (addOrdinal(text, readings) || addDecade(text, readings) ||
        addLettersAndDigits(text, readings)) {
        return readings.take();
    }
    return {};
}

} // namespace tellwave
