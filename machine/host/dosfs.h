/* The file services' own records: the drive map, directory listings as a DOS
 * sees them, and the helpers the dosfs*.cpp files share. Not for the core. */
#ifndef MACHINE_HOST_DOSFS_H
#define MACHINE_HOST_DOSFS_H

#include <stdint.h>
#include <sys/types.h>
#include <time.h>
#include <string>
#include <vector>

enum {
    dosfsdrives = 26,            /* A: .. Z: */
    dosfscwdsize = 64,           /* a DOS current directory: 63 characters + NUL */
    dosfsshownsize = 13,         /* an 8.3 name: 12 characters + NUL */
    dosfsfcbsize = 11,           /* name and extension, blank-padded, no dot */
};

/* One drive: a host directory and the DOS current directory below it. */
struct dosfs_drive {
    std::string root;                    /* canonical host directory; "" unmapped */
    std::vector<std::string> cwd;        /* host names of the current directory */
    char dos[dosfscwdsize];              /* the same as DOS shows it; "" the root */
};
extern dosfs_drive dosfsdrive[dosfsdrives];
extern int dosfscurrent;                 /* current drive, 0-based */

/* A place on a drive: the host names below its root. */
struct dosfs_place {
    int drive;
    std::vector<std::string> parts;
};

/* One entry of a directory as DOS shows it. */
struct dosfs_entry {
    uint32_t host;                       /* offset of the host name in the pool */
    char shown[dosfsshownsize];          /* upper-case 8.3 name, or an alias */
    uint8_t attr;                        /* hidden from the name; the rest from stat */
    uint32_t size;
    int64_t mtime;                       /* seconds since 1970 */
};

/* A host directory read once, sorted as DOS returns it, kept while the
 * directory has not changed. */
struct dosfs_listing {
    std::string dir;                     /* host path; "" while the slot is free */
    dev_t dev;
    ino_t ino;
    timespec mtim, ctim;                 /* what the directory showed when read */
    int racy;                            /* changed too recently to trust mtim */
    int statted;                         /* attributes of the entries filled */
    uint32_t generation;                 /* unique to this read */
    int shown;                           /* the last search's: kept until the next */
    uint64_t lastuse;
    std::vector<char> pool;              /* host names, NUL-terminated */
    std::vector<dosfs_entry> entries;    /* "." and ".." first, then byte order */
    std::vector<uint64_t> byext;         /* extension key << 32 | entry index, sorted */
};

/* Host directories read so far; tests see that one scan reads one. */
extern unsigned dosfsreads;

/* Names (dosfsname.cpp). */
int dosfseligible(const char *host);
void dosfsalias(const char *host, char *shown);
void dosfsaliasround(const char *host, uint32_t round, char *shown);
char dosfsupperchar(char c);
void dosfsupper(const char *from, size_t n, char *to);
void dosfstemplate(const char *pattern, size_t n, char *fcb);
void dosfsfcb(const char *shown, char *fcb);
int dosfsmatch(const char *tmpl, const char *fcb);
uint32_t dosfsextkey(const char *fcb);
uint32_t dosfsshownext(const char *shown);
int dosfsbefore(const char *a, const char *b);
/* A shown name packed so that comparing (hi, lo) orders as dosfsbefore,
 * with 32 bits of lo left for the caller's own tie-break. */
struct dosfs_sortkey {
    uint64_t hi, lo;
};
dosfs_sortkey dosfskey(const char *shown, uint32_t low);
/* The order of packed keys, ties by their low bits: a type of its own, so
 * that sorts and merges compare inline and not through a pointer. */
struct dosfs_keyless {
    bool operator()(const dosfs_sortkey &a, const dosfs_sortkey &b) const
    {
        return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
    }
};
void dosfsshow(dosfs_entry &e, const char *host);
/* The names of a sorted listing that depend on its other entries, where
 * some entries show one name; the listing sorted again after. */
void dosfssettle(dosfs_listing *l);

/* Listings (dosfslist.cpp). */
dosfs_listing *dosfslist(const std::string &dir, int attributes);
dosfs_listing *dosfskept(const std::string &dir);
void dosfsshowing(dosfs_listing *l);
dosfs_listing *dosfscached(const std::string &dir, uint32_t generation);
void dosfsforget(void);
inline const char *dosfshostname(const dosfs_listing *l, const dosfs_entry &e)
{
    return l->pool.data() + e.host;
}

/* Paths (dosfspath.cpp). A name resolves to the host file the kept listing
 * of its directory showed it for, and fails when that file is gone; names
 * it did not show are looked up in the directory as it is now: shown name,
 * host name, host name ignoring case (one match only). */
int dosfsresolve(const char *dospath, size_t n, int lastmaymiss, dosfs_place *p);
int dosfsfile(const char *name, int maybenew, std::string *host);
std::string dosfsjoin(const dosfs_place &p);
int dosfsshownof(const std::string &dir, const std::string &host, char *shown);
std::string dosfsunder(const std::string &root, const std::vector<std::string> &parts);

/* Searches (dosfsfind.cpp) and handles (dosfshandle.cpp). */
void dosfsforgetsearches(void);

#endif
