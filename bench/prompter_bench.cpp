// The prompter's figures: what one cursor move costs at 10 and at 10,000 words, the frame time
// while following a 10,000-word script with a step every 100 ms, rendered offscreen with the
// software renderer, and the resident memory a 10,000-word script adds once its screen is open.
#include "../tests/support/uimodules.h"
#include "prompter/prompterplaymodel.h"
#include "prompter/virtualclock.h"
#include "shell/prompterview.h"
#include "store/ikeyvaluefile.h"
#include "store/localstore.h"
#include "system/fonts.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickView>
#include <QQuickWindow>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace tellwave;

namespace {

// Paragraphs of 50 words with a direction every 25, as a spoken script has.
QString scriptOf(int words)
{
    static const char* vocabulary[] = {"upgrade", "glass",  "bed",     "spacers", "nozzle",
                                       "layer",   "pounds", "printer", "brush",   "first"};
    QString body;
    for (int i = 0; i < words; ++i) {
        if (i > 0) {
            body += (i % 50 == 0) ? QStringLiteral("\n\n") : QStringLiteral(" ");
        }
        body += QString::fromLatin1(vocabulary[i % 10]);
        if (i % 25 == 12) {
            body += QStringLiteral(" [pause]");
        }
    }
    return body;
}

class MemoryFile final : public IKeyValueFile {
public:
    std::optional<std::string> read(const std::string& key) override
    {
        const auto found = m_texts.find(key);
        return found == m_texts.end() ? std::nullopt : std::optional(found->second);
    }
    bool write(const std::string& key, const std::string& text) override
    {
        m_texts[key] = text;
        return true;
    }
    bool remove(const std::string& key) override
    {
        m_texts.erase(key);
        return true;
    }

private:
    std::map<std::string, std::string> m_texts;
};

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / 1e6;
}

void cursorMove(benchmark::State& state)
{
    PrompterView view;
    view.setSize(QSizeF(1280, 820));
    view.setBody(scriptOf(static_cast<int>(state.range(0))));
    view.relayoutNow();
    const int tokens = static_cast<int>(view.layout().tokenCount());
    int cursor = 0;
    for (auto _ : state) {
        cursor = cursor + 1 > tokens ? 0 : cursor + 1;
        view.setCursor(cursor);
        benchmark::DoNotOptimize(view.scrollTarget());
    }
    state.counters["tokens"] = tokens;
}
BENCHMARK(cursorMove)->Arg(10)->Arg(10000);

void followFrame(benchmark::State& state)
{
    QQuickWindow window;
    window.resize(1280, 820);
    auto* view = new PrompterView(window.contentItem());
    view->setSize(QSizeF(1280, 820));
    view->setBody(scriptOf(10000));
    window.show();
    QCoreApplication::processEvents();
    std::vector<double> frames;
    int frame = 0;
    int cursor = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        // 60 frames a second; the reader moves on a word every 100 ms.
        if (frame++ % 6 == 0) {
            view->setCursor(++cursor);
        }
        QCoreApplication::processEvents();
        timer.start();
        const QImage image = window.grabWindow();
        frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(image.constBits());
    }
    std::sort(frames.begin(), frames.end());
    auto at = [&](double share) {
        return frames[std::min(frames.size() - 1, static_cast<std::size_t>(share * frames.size()))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = frames.back();
}
BENCHMARK(followFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

void residentMemory(benchmark::State& state)
{
    for (auto _ : state) {
        auto store =
            std::make_shared<LocalStore>(std::make_shared<MemoryFile>(), [](const StoreChange&) {});
        const double before = residentMegabytes();
        VirtualClock clock;
        struct NoVoice final : IVoiceInput {
            void start(const VoiceStart&, VoiceHandlers) override {}
            void stop() override {}
            void prepare(VoiceEngineKind) override {}
            void setPosition(std::size_t) override {}
            void dropout(int) override {}
        } voice;
        struct NoMic final : IMicrophoneAccess {
            void request(std::function<void(bool)> answer) override { answer(true); }
        } microphone;
        struct NoAwake final : IScreenAwake {
            void hold() override {}
            void release() override {}
        } awake;
        PrompterPlayModel model;
        PromptSession::Setup setup;
        setup.store = store;
        setup.clock = &clock;
        setup.voice = &voice;
        setup.microphone = &microphone;
        setup.awake = &awake;
        setup.scriptId = "big";
        setup.title = "Ten thousand words";
        setup.body = scriptOf(10000).toStdString();
        setup.engines.devSimulatedVoice = true;
        model.attach(std::move(setup));
        QQuickView view;
        view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 820);
        tellwave::testing::addModuleImports(*view.engine());
        view.setSource(tellwave::testing::moduleFile("Tellwave.Prompter", "PrompterScreen.qml"));
        view.show();
        model.session()->setCursor(5000);
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(view.grabWindow().constBits());
        }
        state.counters["screen_MB"] = residentMegabytes() - before;
        state.counters["resident_MB"] = residentMegabytes();
    }
}
BENCHMARK(residentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    loadEmbeddedFonts();
    tellwave::testing::registerUiModules();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
