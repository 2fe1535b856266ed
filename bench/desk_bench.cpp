// The desk's per-keystroke figures and import: the library list recomputed for a search
// keystroke over 10,000 scripts (goal: within one 16 ms frame), the editor's counts and jump
// points for a 20,000-word script (goal: 5 ms), and importing a 5 MB .docx (goal: 1 s). Each
// goes through the view model or the call the screen makes, not just the core rule under it.
#include "../tests/app/store/fakekeyvaluefile.h"
#include "../tests/support/docxbuilder.h"
#include "import/fileimport.h"
#include "scripts/desklibrarymodel.h"
#include "scripts/scripteditormodel.h"
#include "scripts/scriptlibrary.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace {

using tellwave::LocalStore;

constexpr std::array<std::string_view, 24> kWords = {
    "the",     "printer", "upgrade", "glass",   "bed,",   "costs",    "me",   "eight",
    "pounds.", "Today",   "we're",   "going",   "to",     "look",     "at",   "why",
    "—",       "café",    "really",  "matters", "camera", "honestly", "it's", "fine."};

// Paragraphs of about `perParagraph` words with a direction now and then.
std::string makeBody(std::mt19937& random, std::size_t words, std::size_t perParagraph)
{
    std::string body;
    for (std::size_t w = 0; w < words; ++w) {
        if (w > 0) {
            body += (w % perParagraph == 0) ? "\n\n" : " ";
        }
        if (random() % 30 == 0) {
            body += "[pause] ";
        }
        body += kWords.at(random() % kWords.size());
    }
    return body;
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::shared_ptr<tellwave::ScriptLibrary> makeLibrary()
{
    auto store =
        std::make_shared<LocalStore>(std::make_shared<tellwave::FakeKeyValueFile>(), nullptr);
    return std::make_shared<tellwave::ScriptLibrary>(tellwave::ScriptLibrary::Setup{store});
}

void BM_LibrarySearchKeystroke(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    auto library = makeLibrary();
    std::mt19937 random(7);
    LocalStore::Json list = LocalStore::Json::array();
    for (std::size_t k = 0; k < count; ++k) {
        tellwave::Script script;
        script.id = "s" + std::to_string(k);
        script.title = "Script " + std::to_string(k) + " about the printer";
        script.folder = k % 3 == 0 ? "Course" : "";
        script.tags = {k % 2 == 0 ? "short" : "review"};
        script.body = makeBody(random, 150, 40);
        script.updatedAt = static_cast<std::int64_t>(k) * 1000;
        list.push_back(tellwave::scriptToJson(script));
    }
    library->store().writeStored("tellwave.desk.scripts", list, LocalStore::Json::array());
    tellwave::DeskLibraryModel model;
    model.attach(library);
    // Typing "glass" and back: every keystroke is a new search text.
    const std::array<QString, 2> texts = {QStringLiteral("glas"), QStringLiteral("glass")};
    std::size_t next = 0;
    for (auto _ : state) {
        model.setSearch(texts.at(next++ % texts.size()));
        benchmark::DoNotOptimize(model.visibleCount());
    }
    state.counters["scripts"] = static_cast<double>(count);
}
BENCHMARK(BM_LibrarySearchKeystroke)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_EditorKeystroke(benchmark::State& state)
{
    const auto words = static_cast<std::size_t>(state.range(0));
    auto library = makeLibrary();
    std::mt19937 random(11);
    const std::string body = makeBody(random, words, 60);
    const tellwave::Script script = library->createScript({.body = body});
    tellwave::ScriptEditorModel editor;
    editor.attach(library);
    editor.setScriptId(QString::fromStdString(script.id));
    const std::array<QString, 2> bodies = {QString::fromStdString(body),
                                           QString::fromStdString(body + " x")};
    editor.setCaret(static_cast<int>(bodies[0].size() / 2));
    std::size_t next = 1;
    for (auto _ : state) {
        editor.setBody(bodies.at(next++ % bodies.size()));
        benchmark::DoNotOptimize(editor.jumpPoints()->count());
    }
    state.counters["jumpPoints"] = editor.jumpPoints()->count();
}
BENCHMARK(BM_EditorKeystroke)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_ImportDocx(benchmark::State& state)
{
    const auto targetBytes = static_cast<std::size_t>(state.range(0));
    std::mt19937 random(5);
    // Random letters keep the archive near its target size: plain words would deflate to
    // almost nothing.
    std::string xml;
    std::vector<std::byte> docx;
    while (docx.size() < targetBytes) {
        for (int p = 0; p < 2000; ++p) {
            std::string run;
            for (int w = 0; w < 40; ++w) {
                const std::size_t length = 2 + random() % 8;
                for (std::size_t c = 0; c < length; ++c) {
                    run += static_cast<char>('a' + random() % 26);
                }
                run += ' ';
            }
            xml += tellwave::testing::paragraphXml({run, "[pause]"});
        }
        docx = tellwave::testing::docxWithBody(xml);
    }
    for (auto _ : state) {
        const auto result = tellwave::importFile("big.docx", "", docx);
        if (!result) {
            state.SkipWithError(result.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(result.value().body.size());
    }
    state.counters["docxBytes"] = static_cast<double>(docx.size());
    state.counters["xmlBytes"] = static_cast<double>(xml.size());
}
BENCHMARK(BM_ImportDocx)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

// Heap the desk library holds per megabyte of script text once its model has loaded: the stored
// text read, the script records and the model's rows (goal: at most 10 times the text). The
// stored text itself is the persistent store's, outside the count.
void BM_LibraryMemory(benchmark::State& state)
{
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const auto scripts = static_cast<std::size_t>(state.range(1));
    std::mt19937 random(3);
    LocalStore::Json list = LocalStore::Json::array();
    std::size_t textBytes = 0;
    for (std::size_t k = 0; k < scripts; ++k) {
        tellwave::Script script;
        script.id = "s" + std::to_string(k);
        script.title = "Script " + std::to_string(k);
        script.body = makeBody(random, (megabytes << 20) / scripts / 6, 60);
        textBytes += script.body.size();
        list.push_back(tellwave::scriptToJson(script));
    }
    auto file = std::make_shared<tellwave::FakeKeyValueFile>();
    file->texts["tellwave.desk.scripts"] = list.dump();
    list = nullptr;
    double perMegabyte = 0;
    for (auto _ : state) {
        const auto before = heapInUse();
        {
            auto store = std::make_shared<LocalStore>(file, nullptr);
            auto library =
                std::make_shared<tellwave::ScriptLibrary>(tellwave::ScriptLibrary::Setup{store});
            tellwave::DeskLibraryModel model;
            model.attach(library);
            benchmark::DoNotOptimize(model.visibleCount());
            perMegabyte =
                static_cast<double>(heapInUse() - before) / static_cast<double>(textBytes);
        }
    }
    state.counters["heap per MB of text (MB)"] = perMegabyte;
    state.counters["text MB"] = static_cast<double>(textBytes) / (1 << 20);
}
BENCHMARK(BM_LibraryMemory)
    ->Args({10, 500})
    ->Args({10, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The view models' timers want an application object; nothing here draws.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
