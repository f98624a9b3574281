// Program entry. Until the main window exists, it reports what was built.
#include <cstdio>

#include "Version.h"

int main(int argc, char** argv) {
    std::printf("%s %s\n", PELMORA_PRODUCT_NAME, PELMORA_VERSION_TEXT);
    for (int i = 1; i < argc; ++i) std::printf("file: %s\n", argv[i]);
    return 0;
}
