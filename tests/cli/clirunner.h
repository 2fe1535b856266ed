#pragma once

#include "command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tellwave::cli::testing {

struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

/// Runs a command line in-process with `input` as standard input.
inline Outcome run(const std::vector<std::string>& args, const std::string& input = "")
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = runCli(args, in, out, err);
    return {status, out.str(), err.str()};
}

/// A refusal: exit status 1, nothing on standard output, `message` alone on one line of standard
/// error.
inline void expectRefused(const Outcome& outcome, const std::string& message)
{
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, message + "\n");
}

} // namespace tellwave::cli::testing
