#include "media/wavwriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace tellwave {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le(const std::vector<std::uint8_t>& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

class WavWriting : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("tellwave-wav-" + std::to_string(getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(WavWriting, WritesTheHeaderAndClampedTruncatedSamples)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Left and right of six frames, written in two blocks.
    const std::vector<float> left{0, 1, 0.5F, 2, 0.99999F, 1e-5F};
    const std::vector<float> right{-1, -0.5F, -3, -1e-5F, nan, -0.99999F};
    const std::vector<std::int16_t> expected{0,     -32767, 32767, -16383, 16383, -32767,
                                             32767, 0,      32766, 0,      0,     -32766};
    const fs::path file = m_dir / "mix.wav";
    auto created = WavWriter::create(file, 48000, 2);
    ASSERT_TRUE(created) << created.error();
    WavWriter writer = std::move(created).value();
    for (const std::size_t from : {std::size_t{0}, std::size_t{4}}) {
        const std::array<const float*, 2> planes{left.data() + from, right.data() + from};
        const auto written = writer.write(planes, from == 0 ? 4 : 2);
        ASSERT_TRUE(written) << written.error();
    }
    EXPECT_EQ(writer.bytes(), 44 + 24);
    const auto finished = writer.finish();
    ASSERT_TRUE(finished) << finished.error();

    const auto bytes = bytesOf(file);
    ASSERT_EQ(bytes.size(), 44U + 24U);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(le(bytes, 4, 4), 36U + 24U);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le(bytes, 16, 4), 16U);
    EXPECT_EQ(le(bytes, 20, 2), 1U);
    EXPECT_EQ(le(bytes, 22, 2), 2U);
    EXPECT_EQ(le(bytes, 24, 4), 48000U);
    EXPECT_EQ(le(bytes, 28, 4), 192000U);
    EXPECT_EQ(le(bytes, 32, 2), 4U);
    EXPECT_EQ(le(bytes, 34, 2), 16U);
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
    EXPECT_EQ(le(bytes, 40, 4), 24U);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<std::int16_t>(le(bytes, 44 + 2 * i, 2)), expected[i]);
    }
}

TEST_F(WavWriting, AnEmptySoundIsAHeaderAlone)
{
    auto created = WavWriter::create(m_dir / "empty.wav", 16000, 1);
    ASSERT_TRUE(created);
    WavWriter writer = std::move(created).value();
    ASSERT_TRUE(writer.finish());
    const auto bytes = bytesOf(m_dir / "empty.wav");
    ASSERT_EQ(bytes.size(), 44U);
    EXPECT_EQ(le(bytes, 4, 4), 36U);
    EXPECT_EQ(le(bytes, 28, 4), 32000U);
    EXPECT_EQ(le(bytes, 40, 4), 0U);
    EXPECT_FALSE(writer.finish()); // once only
}

TEST_F(WavWriting, AFolderThatCannotBeWrittenGivesOneLine)
{
    const auto created = WavWriter::create(m_dir / "no such folder" / "mix.wav", 48000, 2);
    ASSERT_FALSE(created);
    EXPECT_NE(created.error().find("Couldn’t write"), std::string::npos);
    EXPECT_EQ(created.error().find('\n'), std::string::npos);
    EXPECT_FALSE(WavWriter::create(m_dir / "mix.wav", 0, 2));
}

} // namespace
} // namespace tellwave
