#include "speech/transcribeclip.h"

#include "speech/recognizerclient.h"

#include <QPointer>

#include <cmath>
#include <memory>

namespace tellwave {

void transcribeClip(QList<float> samples, int sampleRate, const SpeechEngineOptions& options,
                    QObject* context, ClipWords done)
{
    auto finish = [context = QPointer<QObject>(context), done](const QStringList& words,
                                                               const QString& error) {
        if (context) {
            done(words, error);
        }
    };
    if (sampleRate <= 0) {
        finish({}, QStringLiteral("The clip has no sample rate."));
        return;
    }
    RecognizerClient::start(
        options, context,
        [samples = std::move(samples), sampleRate, finish](std::shared_ptr<RecognizerClient> client,
                                                           QString error) mutable {
            if (!client) {
                finish({}, error);
                return;
            }
            struct Collect {
                QStringList words;
                QMetaObject::Connection onWords;
                QMetaObject::Connection onPong;
            };
            auto collect = std::make_shared<Collect>();
            RecognizerClient* raw = client.get();
            collect->onWords =
                QObject::connect(raw, &RecognizerClient::words,
                                 [collect](const QStringList& words, const QList<double>&, double) {
                                     collect->words += words;
                                 });
            // The client is held until the answer to "ping", which follows every block.
            collect->onPong =
                QObject::connect(raw, &RecognizerClient::pong, [collect, client, finish] {
                    QObject::disconnect(collect->onWords);
                    QObject::disconnect(collect->onPong);
                    client->post(ResetMessage{});
                    finish(collect->words, {});
                });
            raw->post(ResetMessage{});

            const auto block =
                std::max<qsizetype>(1, static_cast<qsizetype>(std::lround(sampleRate * 0.1)));
            samples.resize(samples.size() + static_cast<qsizetype>(std::lround(sampleRate * 1.5)));
            for (qsizetype at = 0; at < samples.size(); at += block) {
                const qsizetype end = std::min(at + block, samples.size());
                raw->post(AudioMessage{
                    sampleRate, std::vector<float>(samples.begin() + at, samples.begin() + end)});
            }
            raw->post(PingMessage{});
        });
}

} // namespace tellwave
