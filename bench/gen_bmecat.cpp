// Writes a synthetic BMEcat catalogue for trying and measuring the reader.
//   gen_bmecat N FILE [--v12]
// N products in BMEcat 2005 spelling (or 1.2 with --v12), UTF-8.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GenBmecat.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s N FILE [--v12]\n", argv[0]);
        return 2;
    }
    int n = std::atoi(argv[1]);
    if (n < 0) n = 0;
    auto spelling = genbmecat::Spelling::V2005;
    if (argc > 3 && std::strcmp(argv[3], "--v12") == 0) spelling = genbmecat::Spelling::V12;
    if (!genbmecat::WriteCatalogue(argv[2], n, spelling)) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
