/*
 * Decides whether a folder may be removed as a test program's own, and whether a path lies inside
 * a folder. keinTestordner() asks the file system and returns the first reason against, whereas
 * liegtIn() compares text only and so also accepts paths that do not exist yet.
 */
#include "Testordner.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string kanonisch(const std::string& pfad)
{
    const std::unique_ptr<char, decltype(&std::free)> r(::realpath(pfad.c_str(), nullptr), &std::free);
    return r ? std::string(r.get()) : std::string();
}

// The marker's content; empty when it is no regular file of this user or cannot be read.
std::string marke(const std::string& ordner)
{
    const std::string pfad = ordner + '/' + kTestordnerMarke;
    // O_NOFOLLOW refuses a link in the marker's place, and O_NONBLOCK keeps a named pipe there
    // from blocking the open.
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        char puffer[PATH_MAX + 1];
        for (;;) {
            const ssize_t n = ::read(fd, puffer, sizeof puffer);
            // Stops reading beyond PATH_MAX, as such a text cannot match a path anyway.
            if (n > 0 && text.size() <= PATH_MAX) {
                text.append(puffer, size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
    }
    ::close(fd);
    return text;
}

} // namespace

std::string keinTestordner(const std::string& ort, const std::string& ordner)
{
    // A missing path resolves to an empty string and so fails this comparison too.
    if (ort.empty() || ort[0] != '/' || kanonisch(ort) != ort)
        return "the temporary location " + ort + " is no absolute path of a folder without links";
    if (ort == "/")
        return "the temporary location is /";
    if (ordner.empty() || ordner[0] != '/' || kanonisch(ordner) != ordner)
        return "it is no absolute path of a folder without links";
    // /tmp/a/b is refused for the location /tmp, as its parent is /tmp/a.
    if (ordner.substr(0, ordner.rfind('/')) != ort)
        return "it does not lie in the temporary location " + ort;
    struct stat st {};
    if (::lstat(ordner.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return "it is no folder of this user";
    if (marke(ordner) != ordner)
        return std::string("it holds no marker ") + kTestordnerMarke + " naming it";
    return {};
}

bool liegtIn(const std::string& pfad, const std::string& ordner)
{
    // The separator check keeps /tmp/ab/x from counting as inside /tmp/a.
    if (ordner.empty() || pfad.size() <= ordner.size() + 1 || pfad.compare(0, ordner.size(), ordner) != 0 || pfad[ordner.size()] != '/')
        return false;
    std::string::size_type anfang = ordner.size() + 1;
    for (;;) {
        const auto ende = pfad.find('/', anfang);
        const std::string teil = pfad.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang);
        // A slash at the end leaves an empty last component, so /tmp/a/x/ is refused.
        if (teil.empty() || teil == "." || teil == "..")
            return false;
        if (ende == std::string::npos)
            return true;
        anfang = ende + 1;
    }
}
