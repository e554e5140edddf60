#include "support/injectedfailure.h"

#include <QFile>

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
};

Failure g_failure;

// True when `descriptor` is of the armed file; sets errno for the caller.
bool Fails(kavrel::test::SystemCall call, int descriptor)
{
    struct stat info {};
    if (!g_failure.Armed || g_failure.Call != call || ::fstat(descriptor, &info) != 0
        || info.st_dev != g_failure.Device || info.st_ino != g_failure.Inode)
        return false;
    errno = g_failure.Error;
    return true;
}

template <typename Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

namespace kavrel::test {

InjectedFailure::InjectedFailure(SystemCall call, const QString& path, int error)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return;
    g_failure = Failure{true, call, info.st_dev, info.st_ino, error};
    m_armed = true;
}

InjectedFailure::~InjectedFailure()
{
    if (m_armed)
        g_failure = Failure{};
}

} // namespace kavrel::test

extern "C" int fdatasync(int descriptor)
{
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
    const int error = errno;
    real(descriptor);
    errno = error;
    return -1;
}

extern "C" ssize_t pread(int descriptor, void* buffer, size_t count, off_t offset)
{
    static const auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return Fails(kavrel::test::SystemCall::Read, descriptor) ? -1 : real(descriptor, buffer, count, offset);
}
