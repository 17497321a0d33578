/* The crew: threads that name, stat and sort batches of a directory's
 * entries as they are read, sized from the CPUs this process may use. */
#include "machine/host/dosfscrew.h"
#include "machine/seam.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <iterator>
#include <system_error>

namespace {

enum { dosfsthreadsmax = 16 };           /* threads that stat, the handing one included */

/* Whether the mode bits let this process write: root may write whatever has
 * a write bit at all, so a file nobody may write still shows read-only. */
int dosfswritable(const struct stat &st, const dosfs_who &who)
{
    if (who.uid == 0)
        return (st.st_mode & 0222) != 0;
    if (st.st_uid == who.uid)
        return (st.st_mode & S_IWUSR) != 0;
    int member = st.st_gid == who.gid;
    for (int i = 0; i < who.groupcount && !member; i++)
        member = st.st_gid == who.groups[i];
    return (st.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

/* Merges the sorted keys of from into into, leaving from empty. */
void dosfsmerge(std::vector<dosfs_sortkey> &into, std::vector<dosfs_sortkey> &from)
{
    if (into.empty()) {
        into.swap(from);
        return;
    }
    std::vector<dosfs_sortkey> out;
    out.reserve(into.size() + from.size());   /* written once by the merge, not cleared first */
    std::merge(into.begin(), into.end(), from.begin(), from.end(), std::back_inserter(out),
               dosfs_keyless());
    into.swap(out);
    std::vector<dosfs_sortkey>().swap(from);
}

/* Adds a run's sorted keys to the crew's: keys of about one size are merged
 * as they meet, like the carries of a binary count, so that while the
 * reading goes on the threads merge nearly all of it. */
void dosfscrewsorted(dosfs_crew *c, std::vector<dosfs_sortkey> &&keys)
{
    if (keys.empty())
        return;
    for (size_t k = 0;; k++) {
        std::vector<dosfs_sortkey> other;
        {
            std::lock_guard<std::mutex> hold(c->lock);
            if (c->sorted.size() <= k)
                c->sorted.resize(k + 1);
            if (c->sorted[k].empty()) {
                c->sorted[k].swap(keys);
                return;
            }
            other.swap(c->sorted[k]);
        }
        dosfsmerge(keys, other);
    }
}

/* A crew thread: works on runs as they come until the crew is closed.
 * Each thread stats through a descriptor of its own: one shared with the
 * reading costs both threads a contended count on every call. */
void dosfsmember(dosfs_crew *c)
{
    int shared = c->statter ? c->statter->fd : -1;
    int own = shared < 0 ? -1 : openat(shared, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (;;) {
        dosfs_run r;
        {
            std::unique_lock<std::mutex> hold(c->lock);
            c->more.wait(hold, [c] { return c->next < c->runs.size() || c->closed; });
            if (c->next == c->runs.size())
                break;
            r = c->runs[c->next++];
        }
        dosfswork(c, r, own >= 0 ? own : shared);
    }
    if (own >= 0)
        close(own);
}

/* The CPUs this process may run on: more threads than that only queue.
 * A machine too big for the mask's fixed size is counted whole. */
size_t dosfscpus(void)
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return std::max(1u, std::thread::hardware_concurrency());
    return (size_t)std::max(1, CPU_COUNT(&set));
}

} // namespace

/* An entry's attributes, size and time from what stat said of it. */
void dosfsfill(dosfs_entry &e, const struct stat &st, int readonlyfs, const dosfs_who &who)
{
    if (S_ISDIR(st.st_mode))
        e.attr |= attrdirectory;
    else if (!S_ISREG(st.st_mode))
        e.attr |= attrsystem;
    if (readonlyfs || !dosfswritable(st, who))
        e.attr |= attrreadonly;
    e.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : (uint32_t)st.st_size;
    e.mtime = st.st_mtim.tv_sec;
}

/* Names and stats a run, as its crew asks, through fd, a descriptor of the
 * directory: links followed; what is neither file nor directory, or cannot
 * be reached, is a system file. Its sort keys go to the crew sorted. */
void dosfswork(dosfs_crew *c, const dosfs_run &r, int fd)
{
    for (size_t i = 0; i < r.count; i++) {
        dosfs_entry &e = r.entries[i];
        const char *host = r.names + e.host;
        if (c->name)
            dosfsshow(e, host);
        if (r.keys)
            (*r.keys)[i] = dosfskey(e.shown, r.first + (uint32_t)i);
        if (!c->statter)
            continue;
        struct stat st;
        if (fstatat(fd, host, &st, 0) != 0)
            e.attr |= attrsystem;
        else
            dosfsfill(e, st, c->statter->readonlyfs, c->statter->who);
    }
    if (r.keys) {
        std::sort(r.keys->begin(), r.keys->end(), dosfs_keyless());
        dosfscrewsorted(c, std::move(*r.keys));
    }
}

/* Starts the crew's threads, one fewer than the CPUs free to us (the
 * handing thread is the last), with every signal kept for the main one. */
void dosfscrewstart(dosfs_crew *c)
{
    size_t want = std::min<size_t>(dosfscpus(), dosfsthreadsmax) - 1;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
        while (c->threads.size() < want)
            c->threads.emplace_back(dosfsmember, c);
    } catch (const std::system_error &) {
        /* fewer threads: the handing thread does the rest */
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

/* Hands a run to the crew's threads, or works on it here without any. */
void dosfscrewgive(dosfs_crew *c, const dosfs_run &r)
{
    if (c->threads.empty()) {
        dosfswork(c, r, c->statter ? c->statter->fd : -1);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(c->lock);
        c->runs.push_back(r);
    }
    c->more.notify_one();
}

/* Closes the crew: this thread works on what is left beside the others,
 * and every run is done when it returns. */
void dosfscrewfinish(dosfs_crew *c)
{
    {
        std::lock_guard<std::mutex> hold(c->lock);
        c->closed = 1;
    }
    c->more.notify_all();
    dosfsmember(c);
    for (std::thread &t : c->threads)
        t.join();
}

/* The statter of an open directory: this process's rights and the file
 * system's read-only flag. */
void dosfsstatterof(int fd, dosfs_statter *s)
{
    struct statvfs vfs;
    s->fd = fd;
    s->readonlyfs = fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
    s->who = {geteuid(), getegid(), 0, {}};
    s->who.groupcount = std::max(0, getgroups(dosfscrewgroups, s->who.groups));
}

/* All the sort keys a finished crew made, in order: what its threads left
 * unmerged, smallest first. */
void dosfscrewkeys(dosfs_crew *c, std::vector<dosfs_sortkey> *keys)
{
    keys->clear();
    for (std::vector<dosfs_sortkey> &part : c->sorted)
        dosfsmerge(*keys, part);
}

