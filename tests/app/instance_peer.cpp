// Connects to a local socket, sends its second argument (with a line feed unless
// a third argument says "raw"), and prints "closed" once the other end has closed
// the connection, or "refused" when it could not connect.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, argv[1], sizeof addr.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::puts("refused");
        return 0;
    }
    std::string text = argv[2];
    if (argc < 4 || std::strcmp(argv[3], "raw") != 0) text += '\n';
    send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    std::puts("closed");
    return 0;
}
