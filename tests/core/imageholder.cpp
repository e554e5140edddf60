// A second process for the lock tests: another editor that holds an image,
// or one that only tries to open it.
//
//   imageholder probe <path>   prints "held|free|unknown opened|refused" and ends
//   imageholder save <image> <from> <to> <target>
//                              saves a block as Save Block does and prints
//                              "saved" or "refused"
//   imageholder hold <path>    opens the image, prints "holding" and keeps it
//                              until its standard input closes

#include "core/image/blocktransfer.h"
#include "core/image/imagestream.h"

#include <cstdlib>

#include <cstdio>
#include <string_view>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc == 6 && std::string_view(argv[1]) == "save") {
        const auto image = kavrel::ImageStream::Open(argv[2]);
        const bool saved = image && kavrel::SaveBlock(*image, std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
        std::puts(saved ? "saved" : "refused");
        return 0;
    }
    if (argc != 3)
        return 2;
    const std::string_view mode = argv[1];
    const std::string path = argv[2];

    if (mode == "probe") {
        // Asked before the open, which would take the lock itself.
        const kavrel::FileHold hold = kavrel::CheckFileHold(path);
        const auto image = kavrel::ImageStream::Open(path);
        const char* holdText = hold == kavrel::FileHold::Held ? "held" : hold == kavrel::FileHold::Free ? "free" : "unknown";
        std::printf("%s %s\n", holdText, image ? "opened" : "refused");
        return 0;
    }

    if (mode == "hold") {
        const auto image = kavrel::ImageStream::Open(path);
        std::puts(image ? "holding" : "refused");
        std::fflush(stdout);
        if (!image)
            return 1;
        char discard = 0;
        while (::read(STDIN_FILENO, &discard, 1) > 0) {
        }
        return 0;
    }

    return 2;
}
