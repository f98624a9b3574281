// Writes a synthetic BMEcat catalogue for trying and measuring the reader.
//   gen_bmecat N FILE [--v12] [--shape flat|deep|large]
// N products in BMEcat 2005 spelling (or 1.2 with --v12), UTF-8; the shapes
// are described in GenBmecat.h (flat by default).

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GenBmecat.h"

int main(int argc, char** argv) {
    const char* usage = "usage: %s N FILE [--v12] [--shape flat|deep|large]\n";
    if (argc < 3) {
        std::fprintf(stderr, usage, argv[0]);
        return 2;
    }
    int n = std::atoi(argv[1]);
    if (n < 0) n = 0;
    auto spelling = genbmecat::Spelling::V2005;
    auto shape = genbmecat::Shape::Flat;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--v12") == 0) spelling = genbmecat::Spelling::V12;
        else if (!genbmecat::ShapeOption(argc, argv, i, &shape)) {
            std::fprintf(stderr, usage, argv[0]);
            return 2;
        }
    }
    if (!genbmecat::WriteCatalogue(argv[2], n, spelling, shape)) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
