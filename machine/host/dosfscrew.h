/* The crew that names, stats and sorts a directory's entries in batches on
 * threads while the directory is still being read. Not for the core. */
#ifndef MACHINE_HOST_DOSFSCREW_H
#define MACHINE_HOST_DOSFSCREW_H

#include "machine/host/dosfs.h"

#include <sys/stat.h>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

enum { dosfscrewgroups = 64 };           /* supplementary groups looked at */

/* Who asks: the read-only attribute is about this process's rights. */
struct dosfs_who {
    uid_t uid;
    gid_t gid;
    int groupcount;
    gid_t groups[dosfscrewgroups];
};

/* What every stat of one listing shares. */
struct dosfs_statter {
    int fd;                              /* the directory */
    int readonlyfs;
    dosfs_who who;
};

/* Entries and the names they point into: a batch being read, or a slice
 * of a listing. */
struct dosfs_run {
    const char *names;
    dosfs_entry *entries;
    size_t count;
    std::vector<dosfs_sortkey> *keys;    /* null: no sort keys wanted */
    uint32_t first;                      /* number of the first entry in the reading */
};

/* Threads that name and stat runs while the thread that hands them out
 * goes on reading; with no thread to be had, that one does the work. */
struct dosfs_crew {
    const dosfs_statter *statter = nullptr;  /* null: names only */
    int name = 0;                        /* fill the shown names too */
    std::mutex lock;
    std::condition_variable more;
    std::deque<dosfs_run> runs;
    size_t next = 0;
    int closed = 0;
    std::vector<std::thread> threads;
    /* sorted keys of the runs done: slot k empty or about 2^k runs' worth */
    std::vector<std::vector<dosfs_sortkey>> sorted;
};

/* The statter of an open directory (fd -1: none, rights alone). */
void dosfsstatterof(int fd, dosfs_statter *s);
/* An entry's attributes, size and time from what stat said of it. */
void dosfsfill(dosfs_entry &e, const struct stat &st, int readonlyfs, const dosfs_who &who);
/* Works on a run here, through fd, a descriptor of the directory. */
void dosfswork(dosfs_crew *c, const dosfs_run &r, int fd);
/* Starting a crew, handing it runs, closing it; then all its keys in order. */
void dosfscrewstart(dosfs_crew *c);
void dosfscrewgive(dosfs_crew *c, const dosfs_run &r);
void dosfscrewfinish(dosfs_crew *c);
void dosfscrewkeys(dosfs_crew *c, std::vector<dosfs_sortkey> *keys);

#endif
