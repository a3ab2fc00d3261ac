/*
 * Forwards the arguments after the program name to runLordTool.
 */
#include <iostream>

#include "lordtool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return velmora::lordtool::runLordTool(args, std::cin, std::cout, std::cerr);
}
