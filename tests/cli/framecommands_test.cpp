#include "clirunner.h"
#include "command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tellwave::cli {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::run;

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
           std::abs(a.blue() - b.blue()) <= 12;
}

struct Sample {
    int x = 0;
    int y = 0;
    QColor colour;
};

// The drawing runs in-process, under one application on the offscreen platform, as the command
// line program's own would be.
class DrawFrameCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static std::array<char, 5> name{"test"};
        static std::array<char*, 2> argv{name.data(), nullptr};
        s_application = std::make_unique<QGuiApplication>(argc, argv.data());
    }
    static void TearDownTestSuite() { s_application.reset(); }

    void SetUp() override
    {
        m_folder = fs::temp_directory_path() /
                   ("tellwave-drawframe-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        QImage slide(200, 100, QImage::Format_RGB32);
        slide.fill(kGreen);
        ASSERT_TRUE(slide.save(QString::fromStdString((m_folder / "slide.png").string())));
        // Wider than any frame may be, though only a row high.
        QImage wide(9000, 1, QImage::Format_RGB32);
        wide.fill(kBlue);
        ASSERT_TRUE(wide.save(QString::fromStdString((m_folder / "wide.png").string())));
        std::ofstream(m_folder / "notes.png") << "not a picture";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    Outcome draw(const std::string& description, const std::string& size = "320x180")
    {
        const fs::path file = m_folder / "frame.json";
        std::ofstream(file) << description;
        return run({"draw-frame", file.string(), "--size", size, "--out", out().string()});
    }
    [[nodiscard]] fs::path out() const { return m_folder / "frame.png"; }

    static inline std::unique_ptr<QGuiApplication> s_application;
    fs::path m_folder;
};

TEST_F(DrawFrameCommandTest, DrawsTheDescribedFrameAsAPng)
{
    // 320 × 180: e 180; a bubble of size "m" is 47 pixels high with a margin of 7; a pip is 115
    // pixels wide at x 198, y 7.
    struct Case {
        const char* name;
        std::string description;
        std::string size;
        std::vector<Sample> samples;
    };
    const std::vector<Case> cases = {
        {"a colour covers the frame",
         R"({"main":{"color":"#ff0000","width":100,"height":100},"extra":{"ignored":true}})",
         "320x180",
         {{0, 0, kRed}, {319, 179, kRed}}},
        {"contain leaves black bars",
         R"({"main":{"color":"#FF0000","width":100,"height":100},"mainFit":"contain"})",
         "320x180",
         {{5, 90, kBlack}, {160, 90, kRed}, {315, 90, kBlack}}},
        {"a bubble top left over the main picture",
         R"({"main":{"color":"#0000ff","width":16,"height":9},)"
         R"("bubble":{"visual":{"color":"#00ff00","width":40,"height":40},"corner":"tl"}})",
         "320x180",
         {{30, 30, kGreen}, {300, 160, kBlue}, {30, 160, kBlue}}},
        {"a picture file beside the description as a pip",
         R"({"main":{"color":"#0000ff","width":16,"height":9},)"
         R"("overlays":[{"visual":{"image":"slide.png"},"layout":"pip"}]})",
         "320x180",
         {{255, 35, kGreen}, {100, 100, kBlue}, {255, 100, kBlue}}},
        {"nothing to show is black", "{}", "180x320", {{90, 160, kBlack}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove(out());
        const Outcome drawn = draw(row.description, row.size);
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        const auto answer = nlohmann::json::parse(drawn.out);
        EXPECT_EQ(answer["file"], out().string());
        const QImage image(QString::fromStdString(out().string()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(std::to_string(image.width()) + "x" + std::to_string(image.height()), row.size);
        EXPECT_EQ(answer["width"], image.width());
        EXPECT_EQ(answer["height"], image.height());
        for (const Sample& sample : row.samples) {
            const QColor colour = image.pixelColor(sample.x, sample.y);
            EXPECT_TRUE(near(colour, sample.colour))
                << "at " << sample.x << "," << sample.y << ": " << colour.name().toStdString()
                << " instead of " << sample.colour.name().toStdString();
        }
    }
}

TEST_F(DrawFrameCommandTest, ReadsTheDescriptionFromStandardInput)
{
    const Outcome drawn = run({"draw-frame", "-", "--size", "64x64", "--out", out().string()},
                              R"({"main":{"color":"#00ff00","width":8,"height":8}})");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_TRUE(near(QImage(QString::fromStdString(out().string())).pixelColor(32, 32), kGreen));
}

// Each refusal is one line, and the file already at --out is left as it was, with nothing
// written beside it.
TEST_F(DrawFrameCommandTest, RefusesBadInputWithOneLineAndWritesNothing)
{
    const std::string red = R"({"main":{"color":"#ff0000","width":16,"height":9}})";
    std::string manyOverlays = R"({"overlays":[)";
    for (int index = 0; index < 17; ++index) {
        manyOverlays += std::string(index == 0 ? "" : ",") +
                        R"({"visual":{"color":"#000000","width":1,"height":1}})";
    }
    manyOverlays += "]}";
    struct Case {
        std::string description;
        std::string size;
        std::string message;
    };
    const std::string side = " is a whole number of pixels from 1 to 8192.";
    const std::string visual =
        R"( is a picture: {"image":PATH} or {"color":"#rrggbb","width":W,"height":H}.)";
    const std::string sizeForm = "--size is WxH, each side from 1 to 8192 pixels, as 1920x1080.";
    const std::vector<Case> cases = {
        {"{\"main\":", "320x180", "The frame description isn’t JSON."},
        {"[1,2]", "320x180", "A frame description is a JSON object."},
        {R"({"main":{"color":"#ff00","width":1,"height":1}})", "320x180",
         R"("main.color" is a colour as "#rrggbb".)"},
        {R"({"main":{"color":"#gg0000","width":1,"height":1}})", "320x180",
         R"("main.color" is a colour as "#rrggbb".)"},
        {R"({"main":{"color":"#ff0000","width":0,"height":1}})", "320x180",
         R"("main.width")" + side},
        {R"({"main":{"color":"#ff0000","width":4,"height":-3}})", "320x180",
         R"("main.height")" + side},
        {R"({"main":{"color":"#ff0000","width":8193,"height":1}})", "320x180",
         R"("main.width")" + side},
        {R"({"main":{"color":"#ff0000","width":1e300,"height":1}})", "320x180",
         R"("main.width")" + side},
        {R"({"main":{"color":"#ff0000","width":2.5,"height":1}})", "320x180",
         R"("main.width")" + side},
        {R"({"main":{"color":"#ff0000","width":"4","height":1}})", "320x180",
         R"("main.width" is a number of pixels.)"},
        {R"({"main":{"colour":"#ff0000"}})", "320x180", R"("main")" + visual},
        {R"({"main":"red"})", "320x180", R"("main")" + visual},
        {R"({"main":{"image":7}})", "320x180", R"("main.image" is a file's path.)"},
        {R"({"mainFit":"fill"})", "320x180", R"("mainFit" is one of "cover", "contain".)"},
        {R"({"bubble":{"visual":{"color":"#ff0000","width":1,"height":1},"corner":"mid"}})",
         "320x180", R"("bubble.corner" is one of "tl", "tr", "bl", "br".)"},
        {R"({"bubble":{"corner":"tl"}})", "320x180", R"("bubble.visual")" + visual},
        {R"({"overlays":{"visual":{}}})", "320x180",
         R"("overlays" is a list of {"visual","layout"}.)"},
        {R"({"overlays":[{"visual":{"color":"#ff0000","width":1,"height":1},"layout":"side"}]})",
         "320x180", R"("overlays[0].layout" is one of "full", "pip".)"},
        {manyOverlays, "320x180", "A frame has at most 16 overlays."},
        {R"({"caption":5})", "320x180", R"("caption" is a text.)"},
        {R"({"caption":")" + std::string(2001, 'a') + R"("})", "320x180",
         "A caption is at most 2000 characters."},
        {R"({"captionStyle":"huge"})", "320x180", R"("captionStyle" is one of "bar", "bold".)"},
        {R"({"main":{"color":"#ff0000","width":8192,"height":8192},)"
         R"("bubble":{"visual":{"color":"#ff0000","width":2,"height":2}}})",
         "320x180", "The colour pictures add up to more than 8192 × 8192 pixels."},
        {red, "0x180", sizeForm},
        {red, "320x-180", sizeForm},
        {red, "8193x180", sizeForm},
        {red, "99999999999x1", sizeForm},
        {red, "320", sizeForm},
        {red, "320x180x2", sizeForm},
        {R"({"main":{"image":"wide.png"}})", "320x180",
         "wide.png is larger than 8192 pixels on a side."},
    };
    std::ofstream(out()) << "the frame before";
    for (const Case& row : cases) {
        SCOPED_TRACE(row.description.substr(0, 120) + " at " + row.size);
        testing::expectRefused(draw(row.description, row.size), row.message);
        EXPECT_EQ(readAll(out()), "the frame before");
        EXPECT_EQ(filesIn(m_folder),
                  (std::vector<std::string>{"frame.json", "frame.png", "notes.png", "slide.png",
                                            "wide.png"}));
    }
}

TEST_F(DrawFrameCommandTest, PicturesThatDoNotLoadAreNamed)
{
    for (const std::string name : {"missing.png", "notes.png"}) {
        SCOPED_TRACE(name);
        const Outcome drawn = draw(R"({"main":{"image":")" + name + R"("}})");
        EXPECT_EQ(drawn.status, 1);
        EXPECT_EQ(drawn.out, "");
        EXPECT_EQ(drawn.err.rfind(name + " doesn’t load as a picture: ", 0), 0U) << drawn.err;
        EXPECT_EQ(std::count(drawn.err.begin(), drawn.err.end(), '\n'), 1);
        EXPECT_FALSE(fs::exists(out()));
    }
}

TEST_F(DrawFrameCommandTest, RefusesAnOutThatCannotBeWritten)
{
    const std::string red = R"({"main":{"color":"#ff0000","width":16,"height":9}})";
    const fs::path description = m_folder / "frame.json";
    std::ofstream(description) << red;
    const fs::path folder = m_folder / "nowhere" / "frame.png";
    testing::expectRefused(
        run({"draw-frame", description.string(), "--size", "32x18", "--out", folder.string()}),
        "--out " + folder.string() + ": there is no folder " + folder.parent_path().string() + ".");
    testing::expectRefused(
        run({"draw-frame", description.string(), "--size", "32x18", "--out", m_folder.string()}),
        "--out " + m_folder.string() + " is a folder; name the PNG file to write.");
    testing::expectRefused(run({"draw-frame", description.string(), "--out", out().string()}),
                           "draw-frame [FILE|-] --size WxH --out FILE.png");
}

} // namespace
} // namespace tellwave::cli
