/*
 * Gives each StudioDatabase test its own folder under the system temp directory, with fixed paths
 * inside it for the studio and its media folder. It also builds Options that point there, with
 * predictable ids and a clock the test controls. SetUp must run before any path helper is used,
 * since they all derive from the root it sets. The file helpers read and write whole files in
 * binary.
 */
#pragma once

#include "studio/studiodatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace tellwave::testing {

/// A fresh scratch folder per test, removed afterwards.
class StudioTestFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The suite name, test name and process id make the root unique per test and per run, so
        // parallel test processes never share a folder.
        m_root = std::filesystem::temp_directory_path() /
                 ("tellwave-studio-" + std::string(info->test_suite_name()) + "-" + info->name() +
                  "-" + std::to_string(getpid()));
        // Clears anything left under the same name before the test starts.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override
    {
        std::error_code ec;
        // A test may leave the studio folder unwritable, and write access must return first or
        // remove_all could not delete its contents. The error code absorbs failures such as the
        // folder not existing.
        std::filesystem::permissions(studioDir(), std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_root, ec);
    }

    [[nodiscard]] std::filesystem::path root() const { return m_root; }
    [[nodiscard]] std::filesystem::path studioDir() const { return m_root / "studio"; }
    [[nodiscard]] std::filesystem::path mediaDir() const { return studioDir() / "media"; }

    /// Options with ids "id-1", "id-2"… and a clock the test sets.
    StudioDatabase::Options options()
    {
        StudioDatabase::Options options;
        options.folder = studioDir();
        options.reserveBytes = 0;
        options.orphanGraceSeconds = 0;
        // The counter belongs to the fixture, so the first id a test sees is "id-1".
        options.newId = [this] { return "id-" + std::to_string(++m_ids); };
        // Reads m_now at each call, so a test that changes m_now moves the database's clock.
        options.now = [this] { return m_now; };
        return options;
    }

    /// The names in media/.
    [[nodiscard]] std::set<std::string> mediaFiles() const
    {
        std::set<std::string> names;
        std::error_code ec;
        // With the error-code overload, a missing media folder yields an empty set instead of
        // throwing.
        for (const auto& entry : std::filesystem::directory_iterator(mediaDir(), ec)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    static std::string readAll(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A missing file gives a failed stream, and so an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeAll(const std::filesystem::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::int64_t m_now = 1'000;

private:
    std::filesystem::path m_root;
    int m_ids = 0;
};

} // namespace tellwave::testing
