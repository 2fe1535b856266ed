/*
 * Renders an edit's sound mix into a finished file in a download folder. exportSound checks the
 * folder and reserves a hidden part file there. It measures loudness when the mix normalises,
 * streams the mix into an M4A or WAV writer, and only then renames the part to a free visible
 * name. A PartFile deletes its part on every exit until placed() is called, so failures and
 * cancelling leave no file. Progress, throttled by the Progress class, runs 0.05 after loading, up
 * to 0.6 while measuring, up to 0.99 while writing and 1 once placed.
 */
#include "studio/soundexport.h"

#include "media/mixrenderer.h"
#include "media/soundfilewriter.h"
#include "media/wavwriter.h"
#include "studio/studiorules.h"
#include "studio/takedownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tellwave {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kM4aBitRate = 192'000;
constexpr std::array<const char*, 1> kM4aCodecs{"aac"};
// Frames per channel in each block pulled from the mix.
constexpr std::size_t kBlockFrames = 8192;
constexpr double kLoaded = 0.05;
constexpr double kMeasured = 0.6;
constexpr double kWritten = 0.99;
// Progress steps finer than this are not worth a call across threads.
constexpr double kProgressStep = 0.005;
// Both name loops start at attempt 1 and stop below this, so 9,999 names are tried.
constexpr int kNamesToTry = 10'000;

using Done = Result<std::monostate>;

// Starting m_last at -1 lets the first report through; after 0.300, a report of 0.303 is dropped
// and 0.306 is sent, and 1 always passes.
class Progress {
public:
    explicit Progress(ExportControl& control)
        : m_control(control)
    {}
    void report(double fraction)
    {
        if (m_control.progress && (fraction >= 1 || fraction - m_last >= kProgressStep)) {
            m_last = fraction;
            m_control.progress(fraction);
        }
    }

private:
    ExportControl& m_control;
    double m_last = -1;
};

// The file being written, hidden beside its destination; removed unless it was placed.
class PartFile {
public:
    PartFile() = default;
    explicit PartFile(fs::path path)
        : m_path(std::move(path))
    {}
    ~PartFile()
    {
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    // Moving clears the source's path so only one destructor unlinks; std::optional::emplace
    // relies on this.
    PartFile(PartFile&& other) noexcept
        : m_path(std::exchange(other.m_path, {}))
    {}
    PartFile& operator=(PartFile&&) = delete;

    [[nodiscard]] const fs::path& path() const { return m_path; }
    void placed() { m_path.clear(); }

private:
    fs::path m_path;
};

std::string saveProblem(const fs::path& path, int error)
{
    return "Couldn’t save " + path.string() + ": " + std::strerror(error) + ".";
}

Result<PartFile> makePartFile(const fs::path& folder, const std::string& name)
{
    // O_EXCL: another export of the same name, or a file someone put there, is never reused.
    for (int attempt = 1; attempt < kNamesToTry; ++attempt) {
        // For "My talk.m4a" the names tried are ".My talk.m4a.part", then ".My talk.m4a.2.part"
        // and so on; the file is closed at once and the writers open it again by path.
        std::string hidden = "." + name;
        if (attempt > 1) {
            hidden += "." + std::to_string(attempt);
        }
        hidden += ".part";
        const fs::path path = folder / hidden;
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open's mode
        const int fd = ::open(path.c_str(), flags, 0644);
        if (fd >= 0) {
            ::close(fd);
            return PartFile(path);
        }
        // Any error other than a taken name stops at once, reported against the visible name.
        if (errno != EEXIST) {
            return Result<PartFile>::failure(saveProblem(folder / name, errno));
        }
    }
    return Result<PartFile>::failure("Couldn’t save " + name + ": every name is taken.");
}

// Renames the finished file to the first free name and makes the rename itself durable.
Result<fs::path> place(PartFile& part, const fs::path& folder, const std::string& name)
{
    for (int attempt = 1; attempt < kNamesToTry; ++attempt) {
        const fs::path target = folder / numberedDownloadName(name, attempt);
        // RENAME_NOREPLACE fails with EEXIST on a taken name instead of replacing the file there.
        int rc =
            ::renameat2(AT_FDCWD, part.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without that flag: a hard link fails just as surely on a taken name.
            rc = ::link(part.path().c_str(), target.c_str());
            // With the link in place the hidden name is dropped, leaving only the visible one.
            if (rc == 0) {
                ::unlink(part.path().c_str());
            }
        }
        // The folder is synced so the new name survives a crash; failing to open the folder
        // doesn't fail the export.
        if (rc == 0) {
            part.placed();
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX open
            if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
            return target;
        }
        if (errno != EEXIST) {
            return Result<fs::path>::failure(saveProblem(target, errno));
        }
    }
    return Result<fs::path>::failure("Couldn’t save " + name + ": every name is taken.");
}

// Pulls the mix from its start into `writer`, checking for cancelling at every block.
template <typename Writer>
Done streamMix(MixRenderer& mix, Writer& writer, ExportControl& control, Progress& progress,
               double from)
{
    // restart comes first because the same MixRenderer is streamed a second time when the M4A
    // attempt fails and WAV is written.
    mix.restart();
    std::array<std::vector<float>, MixRenderer::kChannels> block;
    for (auto& channel : block) {
        channel.resize(kBlockFrames);
    }
    // planes and samples view the same two buffers, so the writer takes exactly what read filled;
    // only the first n frames are valid.
    const std::array<std::span<float>, MixRenderer::kChannels> planes{block[0], block[1]};
    const std::array<const float*, MixRenderer::kChannels> samples{block[0].data(),
                                                                   block[1].data()};
    while (const std::size_t n = mix.read(planes)) {
        if (control.cancelled) {
            return Done::failure(kExportCancelled);
        }
        if (auto written = writer.write(samples, n); !written) {
            return written;
        }
        // Writing fills from `from` to 0.99 by position: from 0.6 at half way gives 0.6 + 0.39 ×
        // 0.5 = 0.795.
        progress.report(from + (kWritten - from) * static_cast<double>(mix.position()) /
                                   static_cast<double>(mix.frames()));
    }
    return writer.finish();
}

Result<ExportedFile> finishExport(PartFile& part, const fs::path& folder, const std::string& name,
                                  const char* mimeType, ExportControl& control)
{
    // Checked before renaming, so a cancel that arrives after the last block still leaves the part
    // for PartFile to delete.
    if (control.cancelled) {
        return Result<ExportedFile>::failure(kExportCancelled);
    }
    auto placed = place(part, folder, name);
    if (!placed) {
        return Result<ExportedFile>::failure(placed.error());
    }
    std::error_code error;
    const auto bytes = fs::file_size(placed.value(), error);
    // The name offered is the placed one, perhaps numbered; a size that can't be read is reported
    // as 0 rather than failing.
    return ExportedFile{placed.value(), placed.value().filename().string(), mimeType,
                        error ? 0 : static_cast<std::int64_t>(bytes)};
}

} // namespace

Result<ExportedFile> exportSound(const ExportInputs& inputs, const fs::path& folder,
                                 ExportControl& control, SoundExportOptions options)
{
    using R = Result<ExportedFile>;
    Progress progress(control);
    progress.report(kLoaded);
    if (const auto problem = downloadFolderProblem(folder)) {
        return R::failure(*problem);
    }
    const std::string base = exportBaseName(inputs.edit.title, "Tellwave audio");
    // M4A needs both the option and a SoundFileWriter that reports mp4 with AAC available.
    const bool m4a = options.m4a && SoundFileWriter::available("mp4", kM4aCodecs);
    std::string name = base + (m4a ? ".m4a" : ".wav");
    // Made before the mix is measured, so that a folder it can't write fails at once.
    std::optional<PartFile> file;
    if (auto part = makePartFile(folder, name)) {
        file.emplace(std::move(part).value());
    } else {
        return R::failure(part.error());
    }

    MixRenderer mix(inputs.edit, inputs.plan, inputs.mixFiles());
    double from = kLoaded;
    if (mix.normalises()) {
        // The callback's false stops measuring, and a false result is taken as cancelling; writing
        // progress then starts from 0.6.
        const bool measured = mix.measureLoudness([&](double fraction) {
            progress.report(kLoaded + (kMeasured - kLoaded) * fraction);
            return !control.cancelled;
        });
        if (!measured) {
            return R::failure(kExportCancelled);
        }
        from = kMeasured;
    }

    if (m4a) {
        // Any failure in making the writer, streaming or placing, other than a cancel, drops to
        // the WAV path below; the M4A error itself is not returned.
        if (auto writer = SoundFileWriter::create(file->path(), "mp4", kM4aCodecs, kM4aBitRate)) {
            SoundFileWriter out = std::move(writer).value();
            if (streamMix(mix, out, control, progress, from)) {
                if (auto done = finishExport(*file, folder, name, "audio/mp4", control)) {
                    progress.report(1);
                    return done;
                }
            }
        }
        // Without this check a cancel during the M4A would start a WAV export.
        if (control.cancelled) {
            return R::failure(kExportCancelled);
        }
        // The M4A failed part way: its part file goes, and the sound is written as WAV.
        file.reset();
        name = base + ".wav";
        if (auto part = makePartFile(folder, name)) {
            file.emplace(std::move(part).value());
        } else {
            return R::failure(part.error());
        }
    }

    // WAV uses the mix's own sample rate and channel count.
    auto writer = WavWriter::create(file->path(), MixRenderer::kSampleRate, MixRenderer::kChannels);
    if (!writer) {
        return R::failure(writer.error());
    }
    WavWriter wav = std::move(writer).value();
    if (auto written = streamMix(mix, wav, control, progress, from); !written) {
        return R::failure(written.error());
    }
    auto done = finishExport(*file, folder, name, "audio/wav", control);
    if (done) {
        progress.report(1);
    }
    return done;
}

} // namespace tellwave
