// The desktop program's figures: a cached LocalStore read, a store write reaching a listener in
// another process, and the program's start to its first drawn frame with its resident memory.
#include "store/ikeyvaluefile.h"
#include "store/localsocketstorebus.h"
#include "store/localstore.h"
#include "store/sqlitekeyvaluefile.h"
#include "store/storehub.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using tellwave::LocalStore;

// The SQLite file, counting how often the store is asked.
class CountingFile final : public tellwave::IKeyValueFile {
public:
    explicit CountingFile(const std::string& path)
        : m_file(path)
    {}
    std::optional<std::string> read(const std::string& key) override
    {
        ++reads;
        return m_file.read(key);
    }
    bool write(const std::string& key, const std::string& text) override
    {
        return m_file.write(key, text);
    }
    bool remove(const std::string& key) override { return m_file.remove(key); }

    long reads = 0;

private:
    tellwave::SqliteKeyValueFile m_file;
};

double percentile(std::vector<double> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    const auto index =
        static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[index];
}

void reportSamples(benchmark::State& state, const std::vector<double>& ms)
{
    if (ms.empty()) {
        return;
    }
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p95_ms"] = percentile(ms, 0.95);
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
}

// A read of a key already read once, with `range(0)` other keys cached beside it.
void BM_CachedRead(benchmark::State& state)
{
    QTemporaryDir dir;
    auto file = std::make_shared<CountingFile>(dir.filePath("store.sqlite3").toStdString());
    (void)file->write("tellwave.dev",
                      R"({"panel":false,"webSpeech":false,"simulatedVoice":false})");
    LocalStore store(file, nullptr);
    for (long i = 0; i < state.range(0); ++i) {
        (void)store.readStored("tellwave.key." + std::to_string(i), 0);
    }
    const std::string key = "tellwave.dev";
    const LocalStore::Json fallback = LocalStore::Json::object();
    (void)store.readStored(key, fallback);
    const long readsBefore = file->reads;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.readStored(key, fallback));
    }
    state.counters["store_reads"] = static_cast<double>(file->reads - readsBefore);
}
BENCHMARK(BM_CachedRead)->Arg(1)->Arg(32)->Arg(1024);

// One sample per iteration: write here, then wait until the store peer process says its listener
// ran. The peer's answer travels through a pipe, so this is an upper bound.
void BM_CrossProcessWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString storeFile = dir.filePath("store.sqlite3");
    const QString busFolder = dir.filePath("bus");
    auto file = std::make_shared<tellwave::SqliteKeyValueFile>(storeFile.toStdString());
    auto bus = std::make_shared<tellwave::LocalSocketStoreBus>(busFolder);
    if (!bus->start()) {
        state.SkipWithError("bus did not start");
        return;
    }
    tellwave::StoreHub hub(file, bus, [](std::function<void()> task) { task(); });
    std::shared_ptr<LocalStore> store = hub.openWindow();

    QProcess peer;
    peer.start(QStringLiteral(TELLWAVE_STORE_PEER), {storeFile, busFolder});
    const auto line = [&peer] {
        while (!peer.canReadLine() && peer.waitForReadyRead(2000)) {
        }
        return peer.readLine().trimmed();
    };
    if (!peer.waitForStarted() || line() != "ready") {
        state.SkipWithError("store peer did not start");
        return;
    }
    peer.write("watch tellwave.desk.wpm\n");
    (void)line();

    std::vector<double> samples;
    int value = 0;
    for (auto _ : state) {
        ++value;
        const QByteArray expected = "changed tellwave.desk.wpm " + QByteArray::number(value);
        const auto start = std::chrono::steady_clock::now();
        store->writeStored("tellwave.desk.wpm", value, 150);
        QByteArray heard;
        do {
            heard = line();
        } while (!heard.isEmpty() && heard != expected);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (heard.isEmpty()) {
            state.SkipWithError("the other process never heard of the write");
            break;
        }
        state.SetIterationTime(elapsed.count());
        samples.push_back(elapsed.count() * 1000.0);
    }
    reportSamples(state, samples);
    peer.write("quit\n");
    peer.waitForFinished(2000);
}
BENCHMARK(BM_CrossProcessWrite)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

long residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (QByteArray row = status.readLine(); !row.isEmpty(); row = status.readLine()) {
        if (row.startsWith("VmRSS:")) {
            return row.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

// Starts `tellwave --route /app` with empty data and runtime folders, times it to its first
// drawn frame, then lets the desk sit idle for a second and reads its resident memory. Without
// a display it draws on the offscreen platform with the software renderer.
void BM_ColdStartToFirstFrame(benchmark::State& state)
{
    std::vector<double> samples;
    std::vector<double> residentMiB;
    for (auto _ : state) {
        QTemporaryDir dir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath("data"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        const auto start = std::chrono::steady_clock::now();
        program.start(QStringLiteral(TELLWAVE_PROGRAM),
                      {"--route", "/app", "--report-first-frame"});
        QByteArray heard;
        while (heard.isEmpty() && program.waitForReadyRead(10000)) {
            heard = program.readLine().trimmed();
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (heard != "first-frame") {
            state.SkipWithError("the program drew no frame");
            break;
        }
        state.SetIterationTime(elapsed.count());
        samples.push_back(elapsed.count() * 1000.0);
        QThread::msleep(1000);
        residentMiB.push_back(static_cast<double>(residentKiB(program.processId())) / 1024.0);
        program.kill();
        program.waitForFinished(2000);
    }
    reportSamples(state, samples);
    if (!samples.empty()) {
        state.counters["median_ms"] = percentile(samples, 0.5);
        state.counters["idle_rss_MiB"] = percentile(residentMiB, 0.5);
    }
}
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
