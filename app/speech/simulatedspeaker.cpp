#include "speech/simulatedspeaker.h"

#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace tellwave {

namespace {

constexpr int firstWordMs = 600;
constexpr int fillerMs = 380;
constexpr int restartMs = 700;
constexpr int wordMs = 260;
constexpr int wordJitterMs = 120;
constexpr int sentenceEndMs = 750;
constexpr int clauseEndMs = 450;
constexpr int paragraphMs = 1400;
constexpr int directionExtraMs = 900;
constexpr std::size_t restartAfterToken = 25;
constexpr std::size_t restartBack = 4;

class QtSpeakerTimer final : public ISpeakerTimer {
public:
    QtSpeakerTimer() { m_timer.setSingleShot(true); }

    void schedule(int ms, std::function<void()> fire) override
    {
        m_timer.stop();
        QObject::disconnect(m_connection);
        m_connection = QObject::connect(&m_timer, &QTimer::timeout, std::move(fire));
        m_timer.start(ms);
    }

    void cancel() override
    {
        m_timer.stop();
        QObject::disconnect(m_connection);
    }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

bool endsWithAny(const std::string& text, std::string_view marks)
{
    return !text.empty() && marks.find(text.back()) != std::string_view::npos;
}

} // namespace

SimulatedSpeaker::SimulatedSpeaker(std::vector<ScriptToken> tokens, std::size_t start,
                                   QObject* parent, Random random,
                                   std::unique_ptr<ISpeakerTimer> timer)
    : QObject(parent)
    , m_tokens(std::move(tokens))
    , m_position(std::min(start, m_tokens.size()))
    , m_random(random ? std::move(random)
                      : Random([] { return QRandomGenerator::global()->generateDouble(); }))
    , m_timer(timer ? std::move(timer) : std::make_unique<QtSpeakerTimer>())
{}

SimulatedSpeaker::~SimulatedSpeaker()
{
    m_timer->cancel();
}

void SimulatedSpeaker::start()
{
    m_running = true;
    m_timer->schedule(firstWordMs, [this] { turn(); });
}

void SimulatedSpeaker::stop()
{
    m_running = false;
    m_timer->cancel();
}

void SimulatedSpeaker::setPosition(std::size_t tokenIndex)
{
    m_position = std::min(tokenIndex, m_tokens.size());
}

void SimulatedSpeaker::dropout(int ms)
{
    if (!m_running) {
        return;
    }
    m_timer->schedule(std::max(ms, 0), [this] { turn(); });
}

void SimulatedSpeaker::turn()
{
    while (m_position < m_tokens.size() && m_tokens[m_position].isDir) {
        ++m_position;
    }
    if (m_position >= m_tokens.size()) {
        stop();
        return;
    }

    const double r = m_random();
    if (r < 0.03) {
        m_timer->schedule(fillerMs, [this] { turn(); });
        emit words({QStringLiteral("um")});
        return;
    }
    if (!m_restarted && m_position > restartAfterToken && r < 0.05) {
        m_restarted = true;
        m_position = m_position >= restartBack ? m_position - restartBack : 0;
        m_timer->schedule(restartMs, [this] { turn(); });
        emit words({QStringLiteral("sorry")});
        return;
    }

    const ScriptToken& token = m_tokens[m_position];
    ++m_position;
    int pause = wordMs + static_cast<int>(m_random() * wordJitterMs);
    if (endsWithAny(token.text, ".!?")) {
        pause = sentenceEndMs;
    } else if (endsWithAny(token.text, ",:;")) {
        pause = clauseEndMs;
    }
    if (m_position < m_tokens.size()) {
        const ScriptToken& next = m_tokens[m_position];
        if (next.p != token.p) {
            pause = paragraphMs;
        }
        if (next.isDir) {
            pause += directionExtraMs;
        }
    }
    // Scheduled before the words go out, so a listener that calls setPosition or stop wins.
    m_timer->schedule(pause, [this] { turn(); });
    emit words({QString::fromStdString(token.text)});
}

} // namespace tellwave
