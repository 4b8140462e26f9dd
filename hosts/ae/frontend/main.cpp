// aehost: runs an After Effects effect plug-in over PNG pictures (--help).
#include "AeFrontEnd.h"

#include <iostream>

int main(int argc, char** argv) {
    return RunAeFrontEnd(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
