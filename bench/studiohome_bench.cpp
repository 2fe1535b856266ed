// The Studio home over 200 one-hour takes, as the program shows it (offscreen, software
// renderer): the time from opening /studio to the first frame with the list drawn (goal
// 300 ms), and the resident memory it adds to the program idling on the desk (goal 50 MB).
// Each take carries an hour's timeline (36,000 levels, 9,000 words, 1,500 cursor moves), a
// 30,000-character script and a real 320-pixel JPEG thumbnail; its media files are absent.
#include "../tests/support/uimodules.h"
#include "../tests/support/windowrig.h"
#include "studio/studiodatabase.h"
#include "studio/studiohomemodel.h"
#include "system/fonts.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace tellwave;

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

std::string thumbnail(int n)
{
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv((n * 37) % 360, 120, 160));
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 70);
    return "data:image/jpeg;base64," + bytes.toBase64().toStdString();
}

Take hourLongTake(int n)
{
    std::mt19937 random(static_cast<unsigned>(n));
    Take take;
    take.id = "take-" + std::to_string(n);
    take.title = "Episode " + std::to_string(n);
    take.scriptBody = std::string(30'000, 'x');
    take.createdAt = 1'700'000'000'000 + std::int64_t{n} * 3'600'000;
    take.duration = 3600;
    take.mime = "video/mp4;codecs=avc1.640028,mp4a.40.2";
    take.size = std::int64_t{2'700'000'000};
    take.status = Take::kReady;
    take.thumb = thumbnail(n);
    take.timeline.duration = 3600;
    for (int k = 0; k < 36'000; ++k) {
        take.timeline.rms.push_back(static_cast<double>(random() % 1000) / 3000.0);
    }
    for (int k = 0; k < 9'000; ++k) {
        take.timeline.words.push_back({"word" + std::to_string(k % 97), k * 0.4});
    }
    for (int k = 0; k < 1'500; ++k) {
        take.timeline.cursor.push_back({k * 2.4, k * 6});
    }
    return take;
}

// Made once, removed when the program ends.
struct ScratchStudio {
    fs::path folder =
        fs::temp_directory_path() / ("tellwave-studiohome-bench-" + std::to_string(getpid()));
    ScratchStudio()
    {
        fs::remove_all(folder);
        StudioDatabase::Options options;
        options.folder = folder;
        StudioDatabase db(options);
        for (int n = 0; n < 200; ++n) {
            (void)db.putTake(hourLongTake(n));
        }
    }
    ~ScratchStudio() { fs::remove_all(folder); }
    ScratchStudio(const ScratchStudio&) = delete;
    ScratchStudio& operator=(const ScratchStudio&) = delete;
};

const fs::path& studioOf200Takes()
{
    static const ScratchStudio studio;
    return studio.folder;
}

// The screen's view model, found through the drawn items (the loaded screen hangs in the
// visual tree, not under the window as a QObject child).
StudioHomeModel* findHome(QQuickItem* item)
{
    if (auto* home = item->findChild<StudioHomeModel*>(QString(), Qt::FindDirectChildrenOnly)) {
        return home;
    }
    for (QQuickItem* child : item->childItems()) {
        if (StudioHomeModel* home = findHome(child)) {
            return home;
        }
    }
    return nullptr;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void showStudioHome(benchmark::State& state)
{
    const fs::path& folder = studioOf200Takes();
    double mostAdded = 0;
    double slowest = 0;
    for (auto _ : state) {
        testing::WindowRig rig;
        rig.reset();
        setProcessStudioFolder(folder);
        QQuickWindow* window = rig.open(QStringLiteral("/app"));
        window->resize(1280, 820);
        settle(500);
        const double idle = residentMegabytes();

        QElapsedTimer clock;
        clock.start();
        rig.context(window)->navigate(QStringLiteral("/studio"));
        StudioHomeModel* home = nullptr;
        while ((!home || home->state() == StudioHomeModel::State::Loading) &&
               clock.elapsed() < 20'000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (!home) {
                home = findHome(window->contentItem());
            }
        }
        if (!home || home->state() != StudioHomeModel::State::Ready) {
            state.SkipWithError("the Studio home did not show its lists");
            break;
        }
        // The list is shown once the first frame after the load is drawn.
        QEventLoop drawn;
        QObject::connect(window, &QQuickWindow::frameSwapped, &drawn, &QEventLoop::quit);
        window->requestUpdate();
        drawn.exec();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        slowest = std::max(slowest, ms);
        if (home->takes()->count() != 200) {
            state.SkipWithError("the list does not hold the 200 takes");
        }
        settle(500); // thumbnails decode
        mostAdded = std::max(mostAdded, residentMegabytes() - idle);
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["added_MB"] = mostAdded;
}
BENCHMARK(showStudioHome)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    loadEmbeddedFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
