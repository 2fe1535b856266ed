#include "speech/recognizerclient.h"

#include "speech/decoders.h"
#include "speech/recognizerthread.h"
#include "voicepack/voicepackstore.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace tellwave {

namespace {

struct SharedStart {
    std::shared_ptr<RecognizerClient> client;
    bool isReady = false;
    std::vector<std::pair<QPointer<QObject>, RecognizerClient::Ready>> waiting;
};

SharedStart& sharedSherpa()
{
    static SharedStart shared;
    return shared;
}

// The pack is read on the recogniser thread, so a 71 MB read never stalls the interface.
RecognizerWorker::DecoderFactory withPack(QString packDir)
{
    return [packDir, sherpa = sherpaDecoderFactory()](InitMessage& init) {
        if (init.files.empty()) {
            auto files = packDir.isEmpty()
                             ? VoicePackStore(VoicePackStore::defaultCacheDir(), nullptr).read()
                             : readModelFolder(packDir.toStdString());
            if (!files) {
                throw std::runtime_error(files.error());
            }
            init.files = std::move(files).value();
        }
        return sherpa(init);
    };
}

} // namespace

RecognizerClient::RecognizerClient() = default;

RecognizerClient::~RecognizerClient() = default;

void RecognizerClient::post(SpeechMessage message)
{
    m_thread->post(std::move(message));
}

void RecognizerClient::start(const SpeechEngineOptions& options, QObject* context, Ready ready)
{
    const bool system = options.kind == EngineKind::System;
    auto client = std::shared_ptr<RecognizerClient>(new RecognizerClient());
    if (!system) {
        SharedStart& shared = sharedSherpa();
        if (shared.client) {
            if (shared.isReady) {
                ready(shared.client, {});
            } else {
                shared.waiting.emplace_back(context, std::move(ready));
            }
            return;
        }
        shared.client = client;
        shared.waiting.emplace_back(context, std::move(ready));
    }

    // The first answer to "init" settles the start.
    auto settled = std::make_shared<bool>(false);
    auto holder = std::make_shared<std::shared_ptr<RecognizerClient>>(client);
    auto finish = [holder, system, settled, ready = system ? std::move(ready) : Ready(),
                   context = QPointer<QObject>(context)](const QString& error) {
        if (*settled) {
            return;
        }
        *settled = true;
        const auto result = error.isEmpty() ? *holder : nullptr;
        holder->reset(); // the caller, or the shared start, keeps it from here
        if (system) {
            if (context) {
                ready(result, error);
            }
            return;
        }
        SharedStart& shared = sharedSherpa();
        auto waiting = std::move(shared.waiting);
        shared.waiting.clear();
        if (error.isEmpty()) {
            shared.isReady = true;
        } else {
            shared = SharedStart{}; // forgotten: the next call starts again
        }
        for (auto& [waiter, callback] : waiting) {
            if (waiter) {
                callback(result, error);
            }
        }
    };
    RecognizerClient* raw = client.get();
    connect(raw, &RecognizerClient::ready, raw, [finish] { finish({}); });
    connect(raw, &RecognizerClient::failed, raw, [finish](const QString& message) {
        finish(message.isEmpty() ? QString(speechmessages::engineFailedToStart) : message);
    });
    auto factory =
        system ? systemDecoderFactory(options.scriptText.toStdString()) : withPack(options.packDir);
    try {
        raw->m_thread =
            std::make_unique<RecognizerThread>(std::move(factory), [raw](SpeechReply reply) {
                QMetaObject::invokeMethod(
                    raw,
                    [raw, reply = std::move(reply)]() mutable {
                        if (std::holds_alternative<ReadyReply>(reply)) {
                            emit raw->ready();
                        } else if (auto* words = std::get_if<WordsReply>(&reply)) {
                            QStringList list;
                            for (const std::string& word : words->words) {
                                list.append(QString::fromStdString(word));
                            }
                            QList<bool> confident;
                            for (const WordEvidence& evidence : words->evidence) {
                                confident.append(evidence.confident);
                            }
                            emit raw->words(list,
                                            QList<double>(words->times.begin(), words->times.end()),
                                            words->audioSeconds, confident);
                        } else if (auto* error = std::get_if<ErrorReply>(&reply)) {
                            emit raw->failed(QString::fromStdString(error->message));
                        } else {
                            emit raw->pong();
                        }
                    },
                    Qt::QueuedConnection);
            });
    } catch (const std::exception& e) {
        // No thread to run the engine on: the start fails, after the caller has returned.
        const QString message = e.what();
        QTimer::singleShot(0, [finish, message] {
            finish(message.isEmpty() ? QString(speechmessages::engineFailedToLoad) : message);
        });
        return;
    }
    raw->post(InitMessage{QDir::tempPath().toStdString(), {}});
}

} // namespace tellwave
