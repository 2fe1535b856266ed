/*
 * Tests exporting a one-take edit as a video file. initTestCase makes a 3-second red-then-blue
 * take with ffmpeg, builds an edit that cuts its 1–2 s span, and turns that edit into a plan.
 * m_ready records whether ffmpeg made the take; init skips every test when it did not, and
 * otherwise gives each test an empty folder of its own. The first test forces a fallback to libvpx
 * and reads the WebM back with ffmpeg and ffprobe to check the cut, the size, the sound side and
 * the progress reports. The second checks that cancelling, or having no usable encoder, leaves the
 * folder empty.
 */
#include "listeningsound.h"
#include "mediaprobe.h"
#include "studio/videoexport.h"

#include <unistd.h>

#include <QImage>
#include <QTest>

#include <filesystem>

using namespace tellwave;
namespace fs = std::filesystem;
using tellwave::testing::quoted;
using tellwave::testing::runShell;

namespace {

// The entries come in directory_iterator's unspecified order, so callers compare only against zero
// or one name.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The picture of the file at `seconds`, read back with ffmpeg.
QImage frameAt(const fs::path& file, double seconds, const fs::path& png)
{
    // With -ss before -i, ffmpeg seeks the input and writes the single frame at that time; -y lets
    // the PNG be overwritten if the path is reused.
    runShell("ffmpeg -nostdin -v error -y -ss " + std::to_string(seconds) + " -i " + quoted(file) +
             " -frames:v 1 " + quoted(png));
    return QImage(QString::fromStdString(png.string()));
}

using testing::ListeningSound;

} // namespace

class VideoExportTest : public QObject {
    Q_OBJECT

private:
    fs::path m_dir;
    fs::path m_out;
    ExportInputs m_inputs;
    bool m_ready = false;

private slots:
    void initTestCase()
    {
        // The process id keeps parallel runs from sharing a folder; remove_all clears what an
        // earlier run with the same id left behind.
        m_dir = fs::temp_directory_path() / ("tellwave-videoexport-" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Red for two seconds, then blue; the edit cuts 1–2 s, so it turns blue at 1 s.
        const fs::path take = m_dir / "take.mp4";
        // If the tools are missing or the encode fails, m_ready stays false and init skips each
        // test. The inputs below are still filled in either way.
        m_ready = tellwave::testing::haveFfmpegTools() &&
                  runShell("ffmpeg -nostdin -v error -f lavfi -i color=red:s=320x180:r=30:d=2 "
                           "-f lavfi -i color=blue:s=320x180:r=30:d=1 -filter_complex "
                           "concat=n=2:v=1 -c:v libx264 -pix_fmt yuv420p " +
                           quoted(take))
                          .status == 0;
        auto record = std::make_shared<Take>();
        record->id = "t";
        // Three seconds matches the take: two seconds of red and one of blue.
        record->duration = 3;
        record->timeline.duration = 3;
        m_inputs.takes = {{"t", record}};
        m_inputs.edit.title = "?!";
        m_inputs.edit.cleanup = {false, false, false};
        m_inputs.edit.clips.push_back({"c", "t", {{1, 2}}, {}, {}, {}});
        // The plan is derived from the edit and the takes, so it must be built after the clip is
        // added.
        m_inputs.plan = buildEditPlan(m_inputs.edit, m_inputs.takes);
        m_inputs.mainFiles["t"] = take;
    }
    void init()
    {
        if (!m_ready) {
            QSKIP("ffmpeg is needed to make the take");
        }
        // A folder per test function lets filesIn check that only this export's output is there.
        m_out = m_dir / QTest::currentTestFunction();
        fs::create_directories(m_out);
    }
    void cleanupTestCase() { fs::remove_all(m_dir); }

    void webmWhenH264IsMissingAndTheCutIsHonoured()
    {
        ExportControl control;
        std::vector<double> reported;
        control.progress = [&](double fraction) { reported.push_back(fraction); };
        ListeningSound sound;
        VideoExportOptions options;
        // The first name is unknown, so the export has to fall back to the second encoder.
        options.videoEncoders = {"no-such-encoder", "libvpx"};
        options.sound = &sound;
        const auto exported = exportVideo(m_inputs, 720, m_out, control, options);
        QVERIFY2(exported.ok(), exported.ok() ? "" : exported.error().c_str());
        const ExportedFile& file = exported.value();
        QCOMPARE(file.name, std::string("Tellwave video.webm"));
        QCOMPARE(file.mimeType, std::string("video/webm"));
        QCOMPARE(file.bytes, static_cast<std::int64_t>(fs::file_size(file.file)));
        QCOMPARE(filesIn(m_out), std::vector<std::string>{"Tellwave video.webm"});
        // 60 pictures is 2 s at 30 fps: the 3 s take less the 1 s cut.
        QCOMPARE(tellwave::testing::pictureCount(file.file), 60);
        // Asking for 720 turns the 320x180 source into 1280x720, keeping its 16:9 shape.
        QCOMPARE(runShell("ffprobe -v error -select_streams v:0 -show_entries "
                          "stream=codec_name,width,height -of csv=p=0 " +
                          quoted(file.file))
                     .output,
                 std::string("vp8,1280,720\n"));
        // The centre pixel is read at 0.5 s, before the cut, and at 1.5 s, after it.
        const QColor early = frameAt(file.file, 0.5, m_dir / "early.png").pixelColor(640, 360);
        const QColor late = frameAt(file.file, 1.5, m_dir / "late.png").pixelColor(640, 360);
        QVERIFY2(early.red() > 200 && early.blue() < 60, qPrintable(early.name()));
        QVERIFY2(late.blue() > 200 && late.red() < 60, qPrintable(late.name()));
        // The sound side is offered WebM's codecs and written alongside to the end.
        QVERIFY(!sound.names.empty());
        QCOMPARE(sound.names.front(), std::string("libopus"));
        // 59/30 is the time of the last of 60 frames, numbered 0 to 59 at 30 fps.
        QCOMPARE(sound.last, 59.0 / 30);
        QVERIFY(sound.finished);
        // 0.01 once loaded, then every tenth frame, then 1.
        QVERIFY(reported.size() >= 8);
        QCOMPARE(reported.front(), 0.01);
        QCOMPARE(reported.back(), 1.0);
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));
    }

    void cancelledOrImpossibleLeavesNothing()
    {
        ExportControl control;
        // The callback cancels from inside the export once progress passes 0.2, so the export must
        // check the flag while it runs.
        control.progress = [&](double fraction) {
            if (fraction > 0.2) {
                control.cancelled = true;
            }
        };
        const auto cancelled = exportVideo(m_inputs, 720, m_out, control);
        QVERIFY(!cancelled.ok());
        QCOMPARE(cancelled.error(), std::string(kExportCancelled));
        QVERIFY(filesIn(m_out).empty());

        ExportControl plain;
        VideoExportOptions none;
        // With its only encoder unknown, the export must fail before writing anything.
        none.videoEncoders = {"no-such-encoder"};
        const auto impossible = exportVideo(m_inputs, 720, m_out, plain, none);
        QVERIFY(!impossible.ok());
        QCOMPARE(impossible.error(), std::string("This computer can’t make video files."));
        QVERIFY(filesIn(m_out).empty());
    }
};

QTEST_MAIN(VideoExportTest)
#include "videoexport_test.moc"
