/* Running one entry: a directory is entered, a list file opened, any other
 * file's command built from its section's template and handed on. */
#include "core/browser.h"
#include "machine/console.h"
#include "machine/seam.h"
#include "machine/text.h"

enum {
    namecolumn = 35,             /* where the running entry's name is shown */
    namerow = 12,
};

/* The directory an entry's full name starts with: its own list directory
 * in list mode, the directory being browsed otherwise. */
const char *runentrydir(int i)
{
    return state.listmode == 1 ? state.listdirs[state.listdir[i]] : state.path;
}

/* The text after the first "." of a name, or its end when it has none. */
static const char *runextension(const char *name)
{
    while (*name && *name != '.')
        name++;
    return *name ? name + 1 : name;
}

/* The section of the choice-th pattern matching the extension, or of the
 * last match when there are fewer; 0 when none matches. */
static int runsection(const char *ext)
{
    int section = 0;
    int found = 0;
    for (int k = 0; k < state.patterncount && found < state.choice; k++) {
        /* byte for byte, case included; a shorter extension's NUL counts */
        if (textsamestart(state.pattern[k] + extoffset, ext, extsize)) {
            section = state.patternsection[k];
            found++;
        }
    }
    return section;
}

/* A list entry opens its list: listpath is the entry's full name. A name
 * that listpath cannot hold whole is not opened, since a cut one would
 * read, and later write, some other file. */
static void runlist(int i)
{
    const char *dir = runentrydir(i);
    if (textlength(dir) + textlength(state.name[i]) >= listpathsize)
        return;
    textcopy(state.listpath, dir, listpathsize);
    textappend(state.listpath, state.name[i], listpathsize);
    loadlist();
}

/* The command of template t with the directory and name of entry i in
 * place of its first "%", built in the work line without the template's
 * newline. Returns the span's offset, or -1 when there is no "%" or the
 * command would not fit the work line, in which case nothing is built. */
static int runbuild(const char *t, int i)
{
    int pre = 0;
    while (pre < templatesize && t[pre] && t[pre] != '%')
        pre++;
    if (pre == templatesize || t[pre] != '%')
        return -1;
    const char *dir = runentrydir(i);
    const char *post = t + pre + 1;
    int postlen = textlength(post);
    if (postlen > 0 && post[postlen - 1] == '\n')
        postlen--;
    int total = pre + textlength(dir) + textlength(state.name[i]) + postlen;
    if (total >= worksize)
        return -1;
    int n = 0;
    for (int k = 0; k < pre; k++)
        workline[n++] = t[k];
    workline[n] = 0;
    textappend(workline, dir, worksize);
    textappend(workline, state.name[i], worksize);
    n = textlength(workline);
    for (int k = 0; k < postlen; k++)
        workline[n++] = post[k];
    workline[n] = 0;
    return pre;
}

/* What running one entry means, for the run sequence of both programs. */
void runentry(int i)
{
    conclear();
    if (state.mark[i] == markdirectory) {
        enterdir(i);
        return;
    }
    for (int k = 0; k < worksize; k++)
        workline[k] = 0;
    textcopy(workline, runextension(state.name[i]), worksize);
    if (workline[0] == '-' && workline[1] == 'O' && workline[2] == '-') {
        runlist(i);
        return;
    }
    int s = runsection(workline);
    if (s == 0)
        return;
    concursor(0);
    congoto(namecolumn, namerow);
    conprint("%s\n\n\r", state.name[i]);
    int spanoff = runbuild(state.templates[s], i);
    if (spanoff < 0)
        return;
    int spanlen = textlength(runentrydir(i)) + textlength(state.name[i]);
    dossetdrive(state.startdrive);
    deliver(workline, spanoff, spanlen);
    dossetdrive(state.curdrive - 1);
}
