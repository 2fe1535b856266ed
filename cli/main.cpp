/*
 * Passes the arguments after the program name to runCli with the standard streams, and returns 1
 * instead of runCli's status if writing to standard output failed.
 */
#include "command.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = tellwave::cli::runCli(args, std::cin, std::cout, std::cerr);
    std::cout.flush();
    return std::cout.fail() ? 1 : status;
}
