// tavrel-read-floor LIST: opens, reads and closes every file named in LIST
// (one path a line) into one reused buffer, and prints the bytes read. The
// least a whole GO process must do; bench/whole_process.sh runs it beside
// tavrel-report.
#include "child_process.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrel-read-floor LIST\n");
        return 1;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::fprintf(stderr, "tavrel-read-floor: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> paths;
    for (std::string path; std::getline(list, path);)
        if (!path.empty())
            paths.push_back(path);
    std::vector<char> buffer(1 << 16);
    std::printf("%ju\n", tavrel::bench::read_files_with_system_calls(paths, buffer));
    return 0;
}
