#include "speech/internal/privatefolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace tellwave {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended and been reaped.
pid_t endedProcess()
{
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}

// Runs killed while copying the model leave folders; the next start removes only those that
// are ours and whose run is gone.
TEST(PrivateFolder, RemovesOnlyOurFoldersLeftByRunsThatAreGone)
{
    const fs::path base =
        fs::temp_directory_path() / ("tellwave-private-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    const fs::path elsewhere = base.string() + "-elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "model.onnx") << "not ours to delete";

    const std::string gone = std::to_string(endedProcess());
    const std::string running = std::to_string(getpid());
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    enum class Kind { Folder, OldFolder, File, Link };
    struct Case {
        std::string name;
        Kind kind;
        bool removed;
    };
    const Case cases[] = {
        {"tellwave-recognizer-" + gone + "-aB3dE9", Kind::Folder, true},
        {"tellwave-recognizer-" + running + "-aB3dE9", Kind::Folder, false},
        {"tellwave-recognizer-1-aB3dE9", Kind::Folder, false},
        {"tellwave-system-" + gone + "-aB3dE9", Kind::Folder, false},
        {"tellwave-recognizer-" + gone + "-aB3dE9-extra", Kind::Folder, false},
        {"tellwave-recognizer-x" + gone + "-aB3dE9", Kind::Folder, false},
        {"tellwave-recognizer-" + gone + "-fileXX", Kind::File, false},
        {"tellwave-recognizer-" + gone + "-linkXX", Kind::Link, false},
        {"tellwave-recognizer-Qw12Er", Kind::OldFolder, true},
        {"tellwave-recognizer-Ty34Ui", Kind::Folder, false},
    };
    for (const Case& c : cases) {
        const fs::path path = base / c.name;
        switch (c.kind) {
        case Kind::Folder:
        case Kind::OldFolder:
            fs::create_directories(path);
            std::ofstream(path / "encoder.onnx") << "copy";
            if (c.kind == Kind::OldFolder) {
                fs::last_write_time(path, old);
            }
            break;
        case Kind::File:
            std::ofstream(path) << "file";
            break;
        case Kind::Link:
            fs::create_directory_symlink(elsewhere, path);
            break;
        }
    }

    {
        const PrivateFolder folder(base.string(), "tellwave-recognizer-");
        EXPECT_TRUE(fs::is_directory(folder.path()));
        EXPECT_TRUE(
            folder.path().filename().string().starts_with("tellwave-recognizer-" + running + "-"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(!fs::exists(fs::symlink_status(base / c.name)), c.removed);
        }
        EXPECT_TRUE(fs::exists(elsewhere / "model.onnx"));
    }
    fs::remove_all(base);
    fs::remove_all(elsewhere);
}

} // namespace
} // namespace tellwave
