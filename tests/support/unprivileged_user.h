#pragma once

#include "tests/support/test_home.h"

#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// While this exists, a test run as root acts as the unprivileged user "nobody", so that a file's
// mode holds for it: root reads and writes any file whatever its mode. The test home, which only
// its owner may enter, is opened to be passed through meanwhile. For any other user nothing
// changes. Each test runs in a process of its own, so no other test sees the change.
class ScopedUnprivilegedUser
{
public:
    ScopedUnprivilegedUser()
    {
        if (geteuid() != 0)
        {
            acting = true;
            return;
        }

        const auto* nobody = getpwnam ("nobody");
        const auto user = nobody != nullptr ? nobody->pw_uid : (uid_t) 65534;
        const auto group = nobody != nullptr ? nobody->pw_gid : (gid_t) 65534;

        struct stat info;
        if (stat (home.c_str(), &info) != 0)
            return;

        homeMode = info.st_mode & 07777;
        chmod (home.c_str(), homeMode | 0111);
        dropped = setegid (group) == 0 && seteuid (user) == 0;
        acting = dropped;
    }

    ~ScopedUnprivilegedUser()
    {
        if (dropped)
        {
            seteuid (0);
            setegid (0);
        }

        if (homeMode != 0)
            chmod (home.c_str(), homeMode);
    }

    // False when root could not become another user; then no permission is in force.
    bool isActing() const noexcept { return acting; }

private:
    const std::string home = testHome().getFullPathName().toStdString();
    mode_t homeMode = 0;
    bool dropped = false;
    bool acting = false;

    ScopedUnprivilegedUser (const ScopedUnprivilegedUser&) = delete;
    ScopedUnprivilegedUser& operator= (const ScopedUnprivilegedUser&) = delete;
};
