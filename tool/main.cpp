#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "version") == 0) {
        std::puts("2");
        return 0;
    }
    std::fputs("用法: kestrel version\n", stderr);
    return 1;
}
