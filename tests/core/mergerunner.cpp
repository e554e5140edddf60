// A process to stop in the middle of a write, for the crash journal's test:
// it merges a file into an image as Merge Block does, through ImageEdit
// with the editor's undo cache and journal, and with the end signals held
// as the command-line tool holds them.
//
//   mergerunner merge <image> <source> <offset> <cache>
//                   merges and prints "merged" or "failed"
//   mergerunner undo <image> <source> <offset> <cache>
//                   merges, then undoes the merge, and prints "undone" or
//                   "failed"

#include "core/image/blocktransfer.h"
#include "core/image/endsignals.h"
#include "core/image/imageedit.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    const std::string_view mode = argv[1];
    kavrel::HoldEndSignals();
    const auto image = kavrel::ImageStream::Open(argv[2]);
    if (!image)
        return 3;
    const std::string source = argv[3];
    const auto offset = static_cast<std::int32_t>(std::atol(argv[4]));
    const kavrel::EditCache cache{argv[5]};
    kavrel::EditOutcome outcome = kavrel::ImageEdit::Record(*image, cache, [&](const kavrel::SaveReplaced& save) {
        return kavrel::MergeBlock(*image, offset, source, save);
    });
    if (outcome.Result != kavrel::EditResult::Written || !outcome.Edit) {
        std::puts("failed");
        return 1;
    }
    if (mode == "merge") {
        std::puts("merged");
        return 0;
    }
    const bool undone = outcome.Edit->Exchange(*image, cache, true) == kavrel::EditResult::Written;
    std::puts(undone ? "undone" : "failed");
    return undone ? 0 : 1;
}
