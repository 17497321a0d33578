/* Fuzzes the list reader and writer: any bytes as a list file either end
 * the program with status 5 or give a table in which every entry has a
 * real directory; a list read whole survives Delete and Insert. */
#include <string.h>

#include <string>
#include <vector>

#include "core/browser.h"
#include "tests/fuzz/support/fuzz.h"

static const char listname[] = "c:\\L.-O-";

/* The table as full names with their directory, in order. */
static std::vector<std::string> listentries(void)
{
    std::vector<std::string> v;
    for (int i = 0; i < state.count; i++)
        v.push_back(std::string(state.listdirs[state.listdir[i]]) + '|' + state.name[i]);
    return v;
}

/* The invariants of list mode, and the limits of every slot. */
static void listcheck(void)
{
    if (state.listmode != 1)
        fuzzfail("an opened list is not in list mode");
    if (state.count < 0 || state.count > maxentries)
        fuzzfail("entry count out of range");
    if (state.listdircount < 0 || state.listdircount > maxlistdirs)
        fuzzfail("directory count out of range");
    for (int k = 0; k < state.listdircount; k++)
        if (strnlen(state.listdirs[k], listdirsize) >= listdirsize || state.listdirs[k][1] != ':')
            fuzzfail("a list directory that is cut or is no directory line");
    for (int i = 0; i < state.count; i++) {
        if (state.listdir[i] >= state.listdircount)
            fuzzfail("an entry without a directory");
        if (i > 0 && state.listdir[i] < state.listdir[i - 1])
            fuzzfail("directories out of file order");
        if (strnlen(state.name[i], namesize) > namesize - 2)
            fuzzfail("a name over 12 characters");
    }
    for (int i = 0; i < maxentries; i++)
        if (state.mark[i] != 0)
            fuzzfail("a list entry is marked or a directory");
}

static void listopen(void)
{
    strcpy(state.listpath, listname);
    loadlist();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzreset();
    fuzzwrite("L.-O-", data, size);
    int status = fuzzrun(listopen);
    if (status == 5)
        return 0;
    if (status != -1)
        fuzzfail("the reader ended the program with a status other than 5");
    listcheck();
    if (state.listcut)
        return 0;
    setcursor(size % maxentries);
    deleteentry();
    std::vector<std::string> kept = listentries();
    if (fuzzrun(savelist) != -1)
        fuzzfail("Insert ended the program on a writable drive");
    if (fuzzrun(listopen) != -1)
        fuzzfail("the list Insert wrote does not read back");
    listcheck();
    if (state.listdircount > 0 && (state.listcut || listentries() != kept))
        fuzzfail("the list Insert wrote reads back different");
    return 0;
}
