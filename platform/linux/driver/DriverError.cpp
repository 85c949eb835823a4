#include "platform/linux/driver/DriverError.h"

#include <cerrno>

namespace backends {

DWORD systemCode(int errnoValue)
{
    switch (errnoValue) {
    case 0:
        return platform::ERROR_SUCCESS;
    case ENOENT:
        return platform::ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return platform::ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return platform::ERROR_ACCESS_DENIED;
    case EBUSY:
        return ERROR_BUSY;
    case ENXIO:
    case ENODEV:
        return platform::ERROR_DEVICE_NOT_CONNECTED;
    case ENOSYS:
    case ENOTTY:
        return ERROR_NOT_SUPPORTED;
    case EFBIG:
    case EINVAL:
        return platform::ERROR_BAD_FORMAT;
    default:
        return ERROR_GEN_FAILURE;
    }
}

std::string hexText(DWORD value)
{
    static const char digits[] = "0123456789ABCDEF";
    char buffer[8];
    int n = 0;
    do {
        buffer[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string text;
    while (n > 0)
        text += buffer[--n];
    return text;
}

} // namespace backends
