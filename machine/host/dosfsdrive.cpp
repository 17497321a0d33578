/* The drive map: which host directory each drive letter stands for, the start
 * drive and its current directory, taken from DOSDRIVES and the working directory. */
#include "machine/host/dosfs.h"
#include "machine/host/pc.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

dosfs_drive dosfsdrive[dosfsdrives];
int dosfscurrent;

namespace {

enum { dosfsdrivec = 2, dosfsdrived = 3 };

/* A drive's directory in the form getcwd() gives, so the two compare; as
 * written (trailing slashes dropped) while it does not exist. */
std::string dosfscanonical(const std::string &path)
{
    if (char *real = realpath(path.c_str(), nullptr)) {
        std::string s = real;
        free(real);
        return s;
    }
    std::string s = path;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

/* Maps the drives DOSDRIVES names ("c=/home/ann/dos;d=/media/cdrom");
 * entries without a letter, "=" and a directory are skipped. */
void dosfsmap(const char *env)
{
    while (*env) {
        const char *end = strchr(env, ';');
        size_t n = end ? (size_t)(end - env) : strlen(env);
        char c = dosfsupperchar(env[0]);
        if (n > 2 && c >= 'A' && c <= 'Z' && env[1] == '=')
            dosfsdrive[c - 'A'].root = dosfscanonical(std::string(env + 2, n - 2));
        env += end ? n + 1 : n;
    }
}

/* Whether root holds dir, and the host names of dir below it. */
int dosfsholds(const std::string &root, const std::string &dir, std::vector<std::string> *parts)
{
    size_t skip;
    if (root == "/")
        skip = 1;
    else if (dir == root)
        skip = dir.size();
    else if (dir.compare(0, root.size(), root) == 0 && dir[root.size()] == '/')
        skip = root.size() + 1;
    else
        return 0;
    parts->clear();
    while (skip < dir.size()) {
        size_t slash = dir.find('/', skip);
        if (slash == std::string::npos)
            slash = dir.size();
        parts->push_back(dir.substr(skip, slash - skip));
        skip = slash + 1;
    }
    return 1;
}

/* The DOS form of the directory parts below root into dos; -1 when a part
 * has no shown name or the whole does not fit a DOS current directory. */
int dosfsdosform(const std::string &root, const std::vector<std::string> &parts, char *dos)
{
    std::string s;
    std::vector<std::string> above;
    for (const std::string &part : parts) {
        char shown[dosfsshownsize];
        if (dosfsshownof(dosfsunder(root, above), part, shown) != 0)
            return -1;
        if (!s.empty())
            s += '\\';
        s += shown;
        above.push_back(part);
    }
    if (s.size() >= dosfscwdsize)
        return -1;
    memcpy(dos, s.c_str(), s.size() + 1);
    return 0;
}

} // namespace

/* Maps the drives and picks the start drive: the one whose directory holds
 * the working directory most closely, at that directory; or, when none does
 * or its DOS form is too long, the first free letter from D: mapped to the
 * working directory itself. Callable again: it starts every drive afresh. */
void dosfsstart(void)
{
    dosfsforget();
    dosfsforgetsearches();
    for (dosfs_drive &d : dosfsdrive) {
        d.root.clear();
        d.cwd.clear();
        d.dos[0] = 0;
    }
    if (const char *env = getenv("DOSDRIVES"))
        dosfsmap(env);
    else
        dosfsdrive[dosfsdrivec].root.assign(1, '/');

    char *w = getcwd(nullptr, 0);
    std::string wd = w ? w : "/";
    free(w);
    int best = -1;
    std::vector<std::string> parts, bestparts;
    for (int d = 0; d < dosfsdrives; d++) {
        const std::string &root = dosfsdrive[d].root;
        if (!root.empty() && dosfsholds(root, wd, &parts) &&
            (best < 0 || root.size() > dosfsdrive[best].root.size())) {
            best = d;
            bestparts = parts;
        }
    }
    if (best >= 0 && dosfsdosform(dosfsdrive[best].root, bestparts, dosfsdrive[best].dos) == 0) {
        dosfsdrive[best].cwd = bestparts;
        dosfscurrent = best;
        return;
    }
    for (int d = dosfsdrived; d < dosfsdrives; d++) {
        if (dosfsdrive[d].root.empty()) {
            dosfsdrive[d].root = wd;
            dosfscurrent = d;
            return;
        }
    }
    /* every letter from D: taken: the closest drive at its root, or the first */
    if (best < 0)
        for (best = 0; dosfsdrive[best].root.empty(); best++)
            ;
    dosfscurrent = best;
}

/* The current drive, 0-based. */
int dosgetdrive(void)
{
    return dosfscurrent;
}

/* A letter with no directory behind it is refused; the caller reads back. */
void dossetdrive(int drive)
{
    if (drive >= 0 && drive < dosfsdrives && !dosfsdrive[drive].root.empty())
        dosfscurrent = drive;
}

/* Only the start drive has a current directory below its root. */
int dosgetcwd(int drive, char *buf)
{
    int d = drive == 0 ? dosfscurrent : drive - 1;
    if (d < 0 || d >= dosfsdrives || dosfsdrive[d].root.empty())
        return -1;
    strcpy(buf, dosfsdrive[d].dos);
    return 0;
}
