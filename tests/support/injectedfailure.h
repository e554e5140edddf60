#pragma once

#include <QString>

#include <cerrno>

namespace kavrel::test {

// The system calls whose failures a test can inject. Linking
// injectedfailure.cpp into a test puts wrappers in front of the C
// library's own functions, so the code under test runs unchanged.
enum class SystemCall {
    Sync,  // fdatasync() and fsync()
    Close, // close(), which releases the descriptor all the same
    Read,  // pread(), and copy_file_range() from the file
    KernelCopy, // copy_file_range() from the file alone
};

// While it lives, `call` fails with `error` on every descriptor of the file
// at `path` (the same device and inode, by whatever name, also once the
// name is gone), after the first `passing` such calls went through; with
// `failing` at 0 or more, only that many fail and the later ones pass
// again. One at a time.
class InjectedFailure {
public:
    InjectedFailure(SystemCall call, const QString& path, int error = EIO, int passing = 0, int failing = -1);
    ~InjectedFailure();
    InjectedFailure(const InjectedFailure&) = delete;
    InjectedFailure& operator=(const InjectedFailure&) = delete;

    // False when the file could not be found to arm the failure.
    bool IsArmed() const { return m_armed; }

private:
    bool m_armed = false;
};

// While it lives, the next pread() of the file at `path` first cuts the
// file to `size` bytes, as another program would between the editor's look
// at the size and its read. Once.
class ShrinkBeforeRead {
public:
    ShrinkBeforeRead(const QString& path, qint64 size);
    ~ShrinkBeforeRead();
    ShrinkBeforeRead(const ShrinkBeforeRead&) = delete;
    ShrinkBeforeRead& operator=(const ShrinkBeforeRead&) = delete;

    bool IsArmed() const { return m_armed; }
    // Whether a read found the file and cut it.
    bool HasShrunk() const;

private:
    bool m_armed = false;
};

} // namespace kavrel::test
