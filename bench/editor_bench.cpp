// The script editor and the library with large scripts, in real windows of the program on the
// offscreen platform: opening a script to its first drawn frame, one keystroke to its drawn frame,
// scrolling to the end, and the resident memory each adds per megabyte of text.
#include "../tests/support/windowrig.h"
#include "scripts/scriptlibrary.h"
#include "scripts/scriptsmodule.h"
#include "system/fonts.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using tellwave::testing::WindowRig;

// Paragraphs of about 20 words with a direction now and then, as a spoken script has.
std::string scriptOfBytes(std::size_t bytes)
{
    static const char* vocabulary[] = {"upgrade", "glass",  "bed",     "spacers", "nozzle",
                                       "layer",   "pounds", "printer", "brush",   "first",
                                       "the",     "and",    "quietly", "because", "print"};
    std::string body;
    body.reserve(bytes + 64);
    for (std::size_t i = 0; body.size() < bytes; ++i) {
        if (i > 0) {
            body += (i % 20 == 0) ? "\n\n" : " ";
        }
        body += vocabulary[(i * 7 + i / 13) % 15];
        if (i % 45 == 20) {
            body += " [pause]";
        }
    }
    return body;
}

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / 1e6;
}

QQuickItem* findItem(QQuickItem* at, const char* name)
{
    if (at->objectName() == QLatin1String(name)) {
        return at;
    }
    for (QQuickItem* child : at->childItems()) {
        if (QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Runs events until `done` or ten minutes have passed.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 600'000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double percentile(std::vector<double> samples, double share)
{
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1,
                            static_cast<std::size_t>(share * static_cast<double>(samples.size())))];
}

struct OpenEditor {
    WindowRig rig;
    QQuickWindow* window = nullptr;
    QQuickItem* body = nullptr;
};

// Opens the editor of a script of `bytes` and waits for its first drawn frame.
bool openEditor(OpenEditor& editor, std::size_t bytes)
{
    editor.rig.reset();
    tellwave::ScriptLibrary library(tellwave::ScriptLibrary::Setup{editor.rig.hub->openWindow()});
    const std::string text = scriptOfBytes(bytes);
    const auto length = static_cast<qsizetype>(QString::fromStdString(text).size());
    const tellwave::Script script = library.createScript({.title = "Large", .body = text});
    editor.window =
        editor.rig.open(QStringLiteral("/app/script/") + QString::fromStdString(script.id));
    if (!editor.window) {
        return false;
    }
    const bool loaded = waitFor([&] {
        editor.body = findItem(editor.window->contentItem(), "scriptBody");
        return editor.body && editor.body->property("length").toLongLong() == length;
    });
    benchmark::DoNotOptimize(editor.window->grabWindow().constBits());
    return loaded;
}

void editorOpen(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0)) * 1000;
    double memory = 0;
    for (auto _ : state) {
        OpenEditor editor;
        const double before = residentMegabytes();
        QElapsedTimer timer;
        timer.start();
        if (!openEditor(editor, bytes)) {
            state.SkipWithError("the editor did not show the script");
            return;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        memory = residentMegabytes() - before;

        // Scrolls to the end a screen at a time, as a reader paging through would.
        QQuickItem* flick =
            editor.body->parentItem() ? editor.body->parentItem()->parentItem() : nullptr;
        if (flick && flick->property("contentHeight").isValid()) {
            const double height = flick->property("contentHeight").toDouble();
            timer.start();
            int pages = 0;
            for (double y = 0; y < height && pages < 200; y += height / 200, ++pages) {
                flick->setProperty("contentY", y);
                benchmark::DoNotOptimize(editor.window->grabWindow().constBits());
            }
            state.counters["scroll_frame_ms"] =
                static_cast<double>(timer.nsecsElapsed()) / 1e6 / std::max(pages, 1);
        }
        editor.rig.clear();
    }
    state.counters["resident_MB"] = memory;
    state.counters["resident_per_text"] = memory / (static_cast<double>(bytes) / 1e6);
}
BENCHMARK(editorOpen)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One character typed mid-script to the frame that shows it.
void editorKeystroke(benchmark::State& state)
{
    OpenEditor editor;
    if (!openEditor(editor, static_cast<std::size_t>(state.range(0)) * 1000)) {
        state.SkipWithError("the editor did not show the script");
        return;
    }
    editor.body->forceActiveFocus();
    editor.body->setProperty("cursorPosition", editor.body->property("length").toInt() / 2);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::vector<double> samples;
    std::vector<double> keys;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        QTest::keyClick(editor.window, samples.size() % 8 == 7 ? Qt::Key_Space : Qt::Key_A);
        keys.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(editor.window->grabWindow().constBits());
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(samples.back() / 1e3);
    }
    // The key's handling alone; the rest of a sample is layout and drawing.
    state.counters["key_p50_ms"] = percentile(keys, 0.5);
    state.counters["p50_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
    state.counters["max_ms"] = percentile(samples, 1.0);
    editor.rig.clear();
}
BENCHMARK(editorKeystroke)
    ->Arg(10)
    ->Arg(1000)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The library screen holding one script of `bytes`: resident memory per megabyte of text.
void libraryMemory(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0)) * 1000;
    double memory = 0;
    for (auto _ : state) {
        WindowRig rig;
        const double before = residentMegabytes();
        rig.reset();
        tellwave::ScriptLibrary library(tellwave::ScriptLibrary::Setup{rig.hub->openWindow()});
        library.createScript({.title = "Large", .body = scriptOfBytes(bytes)});
        QQuickWindow* window = rig.open(QStringLiteral("/app"));
        for (int i = 0; i < 40; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            benchmark::DoNotOptimize(window->grabWindow().constBits());
        }
        memory = residentMegabytes() - before;
        rig.clear();
    }
    state.counters["resident_MB"] = memory;
    if (bytes > 0) {
        state.counters["resident_per_text"] = memory / (static_cast<double>(bytes) / 1e6);
    }
}
// The empty library is the window's own cost, to take from the others.
BENCHMARK(libraryMemory)->Arg(0)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    tellwave::loadEmbeddedFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
