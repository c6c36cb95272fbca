#include "converter.h"

#include <cstdio>

int main(int argc, char** argv) {
    return bitrelief::run(argc, argv, stdout);
}
