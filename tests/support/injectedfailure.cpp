/*
 * Puts functions with the C library's names for fdatasync, fsync, close, pread and copy_file_range
 * in front of the real ones, found with dlsym(RTLD_NEXT). They make calls fail, or shrink a file,
 * while an InjectedFailure or ShrinkBeforeRead is armed. Each arming object writes one
 * process-wide record, so a second overwrites the first, and its destructor clears it. Files are
 * matched by device and inode through fstat on every call, not by name.
 */
#include "support/injectedfailure.h"

#include <QFile>

#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Failure {
    bool Armed = false;
    kavrel::test::SystemCall Call = kavrel::test::SystemCall::Sync;
    dev_t Device = 0;
    ino_t Inode = 0;
    int Error = 0;
    // Calls still to pass before the failures, and failures still to come
    // (below 0: without end).
    int Passing = 0;
    int Failing = -1;
};

Failure g_failure;

struct Shrink {
    bool Armed = false;
    // Set by the first matching pread so the file is cut once.
    bool Done = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
};

Shrink g_shrink;

// A descriptor fstat cannot read matches nothing.
bool IsFile(int descriptor, dev_t device, ino_t inode)
{
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

// True when `descriptor` is of the armed file; sets errno for the caller.
bool Fails(kavrel::test::SystemCall call, int descriptor)
{
    if (!g_failure.Armed || g_failure.Call != call || !IsFile(descriptor, g_failure.Device, g_failure.Inode))
        return false;
    // Passing calls are spent before failing ones: with passing 1 and failing 2, the first
    // matching call passes, the next two fail and all later ones pass.
    if (g_failure.Passing > 0) {
        --g_failure.Passing;
        return false;
    }
    if (g_failure.Failing == 0)
        return false;
    if (g_failure.Failing > 0)
        --g_failure.Failing;
    errno = g_failure.Error;
    return true;
}

template <typename Function>
Function Real(const char* name)
{
    // RTLD_NEXT finds the next definition after this one, the C library's own.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

namespace kavrel::test {

InjectedFailure::InjectedFailure(SystemCall call, const QString& path, int error, int passing, int failing)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return;
    // The identity is taken now, so renaming or removing the name later does not stop the match.
    g_failure = Failure{true, call, info.st_dev, info.st_ino, error, passing, failing};
    m_armed = true;
}

InjectedFailure::~InjectedFailure()
{
    // Only an object that armed clears the record, so one that found no file leaves another's
    // alone.
    if (m_armed)
        g_failure = Failure{};
}

ShrinkBeforeRead::ShrinkBeforeRead(const QString& path, qint64 size)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return;
    g_shrink = Shrink{true, false, info.st_dev, info.st_ino, static_cast<off_t>(size)};
    m_armed = true;
}

ShrinkBeforeRead::~ShrinkBeforeRead()
{
    if (m_armed)
        g_shrink = Shrink{};
}

bool ShrinkBeforeRead::HasShrunk() const
{
    return g_shrink.Done;
}

} // namespace kavrel::test

extern "C" int fdatasync(int descriptor)
{
    // The real function is looked up once, on the first call.
    static const auto real = Real<int (*)(int)>("fdatasync");
    return Fails(kavrel::test::SystemCall::Sync, descriptor) ? -1 : real(descriptor);
}

extern "C" int fsync(int descriptor)
{
    static const auto real = Real<int (*)(int)>("fsync");
    return Fails(kavrel::test::SystemCall::Sync, descriptor) ? -1 : real(descriptor);
}

extern "C" int close(int descriptor)
{
    static const auto real = Real<int (*)(int)>("close");
    if (!Fails(kavrel::test::SystemCall::Close, descriptor))
        return real(descriptor);
    // The descriptor is still released, with the injected errno put back after the real close.
    const int error = errno;
    real(descriptor);
    errno = error;
    return -1;
}

extern "C" ssize_t pread(int descriptor, void* buffer, size_t count, off_t offset)
{
    static const auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (g_shrink.Armed && !g_shrink.Done && IsFile(descriptor, g_shrink.Device, g_shrink.Inode)) {
        // Done is set first and the cut comes before the read is passed on, so the read sees the
        // shorter file, and only once.
        g_shrink.Done = true;
        // Cut through a descriptor of its own, as another program would.
        ::truncate(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), g_shrink.Size);
    }
    return Fails(kavrel::test::SystemCall::Read, descriptor) ? -1 : real(descriptor, buffer, count, offset);
}

extern "C" ssize_t copy_file_range(int from, off64_t* fromOffset, int to, off64_t* toOffset, size_t count,
                                   unsigned int flags)
{
    static const auto real = Real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
    // A Read failure also covers copying from the file; the short-circuit leaves the KernelCopy
    // count untouched when Read already failed.
    if (Fails(kavrel::test::SystemCall::Read, from) || Fails(kavrel::test::SystemCall::KernelCopy, from))
        return -1;
    return real(from, fromOffset, to, toOffset, count, flags);
}
