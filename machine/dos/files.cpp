/* Drives, directories, searches and handles of the dos machine: each
 * primitive is one INT 21h function (truncate two, rename two or four). */
#include "machine/dos/dos.h"

/* The result of a call that answers in AX, or -1 when DOS refused it. */
static int axorfail(const regpack &p)
{
    return carryset(p) ? -1 : p.ax;
}

/* 19h and 0Eh: 0-based drives; 0Eh does not report a refused one. */
int dosgetdrive(void)
{
    return doscall(0x1900, 0, 0, 0).ax & 0xFF;
}

void dossetdrive(int drive)
{
    doscall(0x0E00, 0, 0, (uint16_t)drive);
}

/* 47h fills DS:SI with the path below the root, or fails for a drive DOS
 * cannot read. */
int dosgetcwd(int drive, char *buf)
{
    uint16_t seg = ownsegment();
    regpack p = {0x4700, 0, 0, (uint16_t)drive, 0, offsetof16(buf), 0, seg, seg, 0};
    intr(0x21, &p);
    return carryset(p) ? -1 : 0;
}

/* The search record lives in DOS's transfer area, which a command or the
 * mouse driver may have moved since: it is set again for every find. */
static void setdta(findrec *r)
{
    doscall(0x1A00, 0, 0, offsetof16(r));
}

/* 4Eh and 4Fh; DOS keeps the search's place in the record's first bytes. */
int dosfindfirst(const char *pattern, findrec *r, int attrmask)
{
    setdta(r);
    return carryset(doscall(0x4E00, 0, (uint16_t)attrmask, offsetof16(pattern))) ? -1 : 0;
}

int dosfindnext(findrec *r)
{
    setdta(r);
    return carryset(doscall(0x4F00, 0, 0, 0)) ? -1 : 0;
}

/* 3Dh, 3Ch and 5Bh (no attributes) and 3Fh answer a handle or a count in
 * AX. DOS has no append access: an appending handle is opened for reading
 * and writing, and the stream seeks to the end before every write. */
int dosopen(const char *name, int mode)
{
    uint16_t access = (uint16_t)(mode == openappend ? openreadwrite : mode);
    return axorfail(doscall((uint16_t)(0x3D00 | access), 0, 0, offsetof16(name)));
}

int doscreate(const char *name)
{
    return axorfail(doscall(0x3C00, 0, 0, offsetof16(name)));
}

/* 5Bh fails when the name exists, so a file of that name is never emptied. */
int doscreatenew(const char *name)
{
    return axorfail(doscall(0x5B00, 0, 0, offsetof16(name)));
}

int dosread(int handle, void *buf, uint16_t n)
{
    return axorfail(doscall(0x3F00, (uint16_t)handle, n, offsetof16(buf)));
}

/* DOS writes bytes as given; the console and a redirected standard output
 * get the line ends of DOS text mode, a CR before every LF. */
static int writeraw(int handle, const void *buf, uint16_t n)
{
    return axorfail(doscall(0x4000, (uint16_t)handle, n, offsetof16(buf)));
}

/* The text in runs between newlines, each newline as CR LF; n when all
 * went out. */
static int writetext(int handle, const char *s, uint16_t n)
{
    uint16_t start = 0;
    for (uint16_t i = 0; i <= n; i++) {
        if (i < n && s[i] != '\n')
            continue;
        if (i > start && writeraw(handle, s + start, (uint16_t)(i - start)) != i - start)
            return -1;
        if (i < n && writeraw(handle, "\r\n", 2) != 2)
            return -1;
        start = (uint16_t)(i + 1);
    }
    return n;
}

/* Files get the bytes as the text streams made them, CR LF included. */
int doswrite(int handle, const void *buf, uint16_t n)
{
    if (handle == 1 || handle == 2)
        return writetext(handle, (const char *)buf, n);
    return writeraw(handle, buf, n);
}

/* 4202h: to the end; DX:AX the new offset. */
int32_t dosseekend(int handle)
{
    regpack p = doscall(0x4202, (uint16_t)handle, 0, 0);
    return carryset(p) ? -1 : (int32_t)((uint32_t)p.dx << 16 | p.ax);
}

/* 4200h to the offset in CX:DX, then 40h with CX 0, which makes the file
 * end there. */
int dostruncate(int handle, int32_t length)
{
    uint32_t at = (uint32_t)length;
    if (length < 0 ||
        carryset(doscall(0x4200, (uint16_t)handle, (uint16_t)(at >> 16), (uint16_t)at)))
        return -1;
    return carryset(doscall(0x4000, (uint16_t)handle, 0, 0)) ? -1 : 0;
}

/* 3Eh and 41h: 0, or -1 when refused. */
int dosclose(int handle)
{
    return carryset(doscall(0x3E00, (uint16_t)handle, 0, 0)) ? -1 : 0;
}

int dosdelete(const char *name)
{
    return carryset(doscall(0x4100, 0, 0, offsetof16(name))) ? -1 : 0;
}

/* INT 21h 56h: DS:DX the old name, ES:DI the new one. */
static int renameonce(const char *from, const char *to)
{
    uint16_t seg = ownsegment();
    regpack p = {0x5600, 0, 0, offsetof16(from), 0, 0, offsetof16(to), seg, seg, 0};
    intr(0x21, &p);
    return carryset(p) ? -1 : 0;
}

/* 4300h reads the attributes of a file that is there. */
static int exists(const char *name)
{
    return !carryset(doscall(0x4300, 0, 0, offsetof16(name)));
}

enum { namemax = 128 };

/* The name beside to that holds the old file while the new one moves in:
 * its base name with the extension ~~~, or ~~0 to ~~9 for try 0 to 9.
 * 0 when it would not fit. */
static int backupname(const char *to, int attempt, char *backup)
{
    int base = 0, n = 0;
    for (; to[n]; n++)
        if (to[n] == '\\' || to[n] == ':')
            base = n + 1;
    int dot = base;
    while (to[dot] && to[dot] != '.')
        dot++;
    if (dot + 5 > namemax)
        return 0;
    for (int k = 0; k < dot; k++)
        backup[k] = to[k];
    const char ext[] = ".~~~";
    for (int k = 0; k < 5; k++)
        backup[dot + k] = ext[k];
    if (attempt >= 0)
        backup[dot + 3] = (char)('0' + attempt);
    return 1;
}

/* 56h refuses an existing target, so the old file first steps aside to a
 * backup name and is deleted only once the new one stands in its place;
 * any failure puts it back. At every moment one whole copy is on disk. */
int dosrename(const char *from, const char *to)
{
    if (renameonce(from, to) == 0)
        return 0;
    char backup[namemax];
    if (!exists(from) || !exists(to))
        return -1;
    /* 56h refuses a backup name that is taken too: a file of the user's
     * that happens to bear one is never touched, the next name is tried */
    int aside = 0;
    for (int attempt = -1; attempt < 10 && !aside; attempt++)
        aside = backupname(to, attempt, backup) && renameonce(to, backup) == 0;
    if (!aside)
        return -1;
    if (renameonce(from, to) != 0) {
        renameonce(backup, to);
        return -1;
    }
    dosdelete(backup);
    return 0;
}
