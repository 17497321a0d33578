/* The host's DOS file services over real temporary directories: the drive
 * map, names and aliases, searches, handles, rename and delete. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/browser.h"
#include "machine/host/dosfs.h"
#include "machine/host/pc.h"
#include "tests/support/screen.h"
#include "tests/support/support.h"

namespace {

// The part of a findrec the tests compare, copied out because the next dosfindnext fills the same
// record again.
struct found {
    std::string name;
    int attr;
};

/* Every entry a search returns, in order. */
std::vector<found> findall(const std::string &pattern, int mask)
{
    std::vector<found> all;
    findrec r;
    for (int got = dosfindfirst(pattern.c_str(), &r, mask); got == 0; got = dosfindnext(&r))
        all.push_back({r.name, r.attr});
    return all;
}

// The names alone, in search order; the order is part of what the callers compare.
std::vector<std::string> names(const std::string &pattern, int mask)
{
    std::vector<std::string> n;
    for (const found &f : findall(pattern, mask))
        n.push_back(f.name);
    return n;
}

/* The host path of a DOS path, or "-" when it does not resolve. */
std::string hostpath(const std::string &dos)
{
    char out[4096];
    return dosfshostpath(dos.c_str(), out, sizeof out) == 0 ? out : "-";
}

// The drive counts from 1 here (3 is C:) and 0 means the current one, whereas dosgetdrive counts
// from 0 (2 is C:). An empty result is a drive's root; "-" means the call failed.
std::string cwdof(int drive)
{
    // Room for the longest DOS directory, 63 characters and the closing null.
    char buf[64];
    return dosgetcwd(drive, buf) == 0 ? buf : "-";
}

/* Puts a directory's time an hour back, as though it had not changed lately. */
void age(const std::string &path)
{
    // Both the access and the modification time are set. A failed ASSERT_EQ leaves only this
    // helper, and the calling test goes on.
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

/* A valid 8.3 name: 1..8 characters, then at most one dot and 1..3 more. */
bool is83(const std::string &n)
{
    // Without a dot, substr takes the whole name as the base. "name." fails for its empty
    // extension. "a.b.c" has the extension "b.c", short enough by length, so the search for a
    // second dot is what refuses it.
    size_t dot = n.find('.');
    std::string base = n.substr(0, dot), ext = dot == std::string::npos ? "" : n.substr(dot + 1);
    return !base.empty() && base.size() <= 8 && ext.size() <= 3 &&
           (dot == std::string::npos || !ext.empty()) && ext.find('.') == std::string::npos;
}

// Goes from a host path back to its DOS name by listing dir and resolving each entry. dir must end
// in a backslash. The listing is a fresh search, so a test about names from an older listing must
// not call this in between.
std::string shownof(const std::string &dir, const std::string &host)
{
    // 17h asks for read-only, hidden, system and directory entries together, so hidden files and
    // pipes can be found too.
    for (const found &f : findall(dir + "*.*", 0x17))
        if (hostpath(dir + f.name) == host)
            return f.name;
    return "-";
}

} // namespace

TEST(dosfsdrivemap, MapAndStartDrive)
{
    scratchdir s;
    s.mkdir("c/games/old");
    s.mkdir("d");
    s.mkdir("e/deep");
    s.mkdir("elsewhere");
    // "@" stands for the scratch directory, start counts from 0 (2 is C:), and startcwd has
    // neither drive nor leading backslash.
    struct {
        std::string map, cwd;
        int start;
        std::string startcwd;
    } cases[] = {
        {"c=@/c;d=@/d", "c/games/old", 2, "GAMES\\OLD"},
        {"c=@/c;d=@/d", "d", 3, ""},
        {"C=@/c/;d=@/d", "c", 2, ""},                    /* upper-case letter, trailing slash */
        {"c=@;e=@/e", "e/deep", 4, "DEEP"},              /* the closest drive wins */
        {"c=@;e=@/e", "c/games", 2, "C\\GAMES"},
        {"c=@/c", "elsewhere", 3, ""},                   /* on no drive: D: is the cwd */
        {"c=@/c;d=@/d", "elsewhere", 4, ""},             /* D: taken: E: */
        {"bogus;c=;x", "elsewhere", 3, ""},              /* nothing mapped at all */
    };
    for (auto &t : cases) {
        std::string map = t.map;
        // Replaces until no "@" is left, so the scratch path itself must not contain one or the
        // loop would not end.
        for (size_t at; (at = map.find('@')) != std::string::npos;)
            map.replace(at, 1, s.path);
        SCOPED_TRACE(map + " in " + t.cwd);
        mapdrives(map, s.host(t.cwd));
        EXPECT_EQ(dosgetdrive(), t.start);
        EXPECT_EQ(cwdof(0), t.startcwd);
        // The same drive asked for by number: dosgetcwd counts one higher than dosgetdrive.
        EXPECT_EQ(cwdof(t.start + 1), t.startcwd);
        // A bare letter and colon means that drive's current directory, here the host directory
        // the run started in.
        EXPECT_EQ(hostpath(std::string(1, (char)('a' + t.start)) + ":"), s.host(t.cwd));
    }
}

TEST(dosfsdrivemap, WithoutDosdrivesCIsTheRoot)
{
    scratchdir s;
    s.mkdir("My Games");
    mapdrives("", s.host("My Games"));
    EXPECT_EQ(dosgetdrive(), 2);
    EXPECT_EQ(hostpath("c:\\"), "/");
    std::string cwd = cwdof(0);
    // The scratch directory is expected under /tmp, which is why the path from the root begins
    // with TMP.
    EXPECT_EQ(cwd.substr(0, 4), "TMP\\");
    /* the DOS form names the working directory again */
    EXPECT_EQ(hostpath("c:\\" + cwd), s.host("My Games"));
    EXPECT_EQ(cwdof(4), "-");
}

TEST(dosfsdrivemap, TooDeepForDosStartsOnD)
{
    scratchdir s;
    // Six names of eight with their slashes make 54 characters. "ggggggg.h" adds 9 for 63, and
    // "gggggggg.h" adds 10 for 64, one more than DOS can hold.
    std::string six = "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/";
    struct {
        std::string last;
        int start;
    } cases[] = {
        {"ggggggg.h", 2},      /* 63 characters: still fits */
        {"gggggggg.h", 3},     /* 64: D: */
    };
    for (auto &t : cases) {
        SCOPED_TRACE(t.last);
        s.mkdir("c/" + six + t.last);
        mapdrives("c=" + s.host("c"), s.host("c/" + six + t.last));
        EXPECT_EQ(dosgetdrive(), t.start);
        if (t.start == 2)
            EXPECT_EQ(cwdof(0).size(), 63u);
        else
            EXPECT_EQ(cwdof(3), "");
        // When the start is too deep, its own directory becomes the root of D:, so a lone
        // backslash leads there. C: stays mapped with its root as current directory.
        EXPECT_EQ(hostpath("\\"), t.start == 2 ? s.host("c") : s.host("c/" + six + t.last));
    }
}

TEST(dosfsdrivemap, UnmappedDriveRefusedAndRestartResets)
{
    scratchdir s;
    s.mkdir("c/sub");
    s.mkdir("d/sub");
    mapdrives("c=" + s.host("c") + ";d=" + s.host("d"), s.host("d/sub"));
    EXPECT_EQ(dosgetdrive(), 3);
    dossetdrive(2);
    EXPECT_EQ(dosgetdrive(), 2);
    // 0, 1, 4 and 25 are drives A:, B:, E: and Z:, which have no mapping; 26 and -1 are no drives
    // at all. A refusal leaves the current drive as it was.
    for (int refused : {0, 1, 4, 25, 26, -1}) {
        dossetdrive(refused);
        EXPECT_EQ(dosgetdrive(), 2) << refused;
    }
    EXPECT_EQ(cwdof(1), "-");
    // Each drive keeps its own current directory: C: is at its root because the start lay on D:,
    // and D: still has SUB after the switch away.
    EXPECT_EQ(cwdof(3), "");
    EXPECT_EQ(cwdof(4), "SUB");
    EXPECT_EQ(hostpath("sub"), s.host("c/sub"));   /* relative to C:'s root now */
    EXPECT_EQ(hostpath("b:\\x"), "-");

    // Mapping again replaces the whole table instead of adding to it.
    mapdrives("c=" + s.host("c"), s.host("c"));
    EXPECT_EQ(dosgetdrive(), 2);
    EXPECT_EQ(cwdof(4), "-");                      /* D: is gone */
}

TEST(dosfspaths, Resolution)
{
    scratchdir s;
    s.write("Games/Doom.exe", "doom");
    s.write("Games/Old/pong.com", "");
    s.write("readme.txt", "");
    // Starting in Games gives the cases without a leading backslash a directory below the root, so
    // that ".." has somewhere to go.
    mapdrives("c=" + s.path, s.host("Games"));
    struct {
        std::string dos, host;
    } cases[] = {
        {"c:\\GAMES\\DOOM.EXE", "Games/Doom.exe"},
        {"c:\\games\\old\\PONG.COM", "Games/Old/pong.com"},
        {"C:/Games/Old/../Doom.exe", "Games/Doom.exe"},
        {"c:\\GAMES\\.\\OLD", "Games/Old"},
        {"DOOM.EXE", "Games/Doom.exe"},                 /* the current directory */
        {"c:DOOM.EXE", "Games/Doom.exe"},
        {"..\\README.TXT", "readme.txt"},
        {"\\README.TXT", "readme.txt"},
        {"c:\\", ""},
    };
    for (auto &t : cases)
        EXPECT_EQ(hostpath(t.dos), s.host(t.host)) << t.dos;
    /* a command gets only files that are there: no new names */
    for (const char *bad : {"c:\\NOPE\\DOOM.EXE", "c:\\..", "c:\\GAMES\\..\\..\\x", "q:\\x",
                            "c:\\README.TXT\\x", "c:\\GAMES\\NEW.TXT", "c:\\GAMES\\new file.txt"})
        EXPECT_EQ(hostpath(bad), "-") << bad;
    // Eight bytes cannot hold the host path, and the call must fail instead of giving a shortened
    // one.
    char small[8];
    EXPECT_EQ(dosfshostpath("c:\\GAMES\\DOOM.EXE", small, sizeof small), -1);
}

TEST(dosfsnames, ShownAsItselfOrAliased)
{
    scratchdir s;
    // For an alias only the tilde, the 8.3 form and the extension are fixed; the rest of its base
    // is left open.
    struct {
        std::string host, shown;           /* "~" + extension: an alias with it */
    } cases[] = {
        {"readme.txt", "README.TXT"},
        {"Makefile", "MAKEFILE"},
        {"a-b_c.-o-", "A-B_C.-O-"},
        {"12345678.123", "12345678.123"},
        {"longfilename.txt", "~.TXT"},
        {"toolong.text", "~.TEX"},
        {"my file.txt", "~.TXT"},
        {"caf\xc3\xa9.doc", "~.DOC"},
        {"x$(rm -rf).sh", "~.SH"},
        {"it's;ok&.bat", "~.BAT"},
        {"a.b.c", "~.C"},
        {"name.", "~"},
        {"RE3F2A~1.TXT", "~.TXT"},         /* looks like an alias: never shown as itself */
        {"tab\there", "~"},
        {"my favourites.-o-", "~.-O-"},    /* every character DOS allows stays */
        {"a long.$x!", "~.$X!"},
        {"a long.(1)", "~.(1)"},
        {"a long.{z}", "~.{Z}"},
        {"a long.@^%", "~.@^%"},
        {"a long.#&~", "~.#&~"},
        {"a long.`_'", "~.`_'"},
        {"a long.a b+c", "~.ABC"},         /* blanks and "+" do not */
    };
    // The files go into one directory, so the names must also get along with each other in a
    // single listing.
    for (auto &t : cases)
        s.write("d/" + t.host, "");
    mapdrives("c=" + s.path, s.path);
    for (auto &t : cases) {
        SCOPED_TRACE(t.host);
        // The shown name is found by resolving the listing's names, so a name that does not lead
        // back to its file comes out as "-" and fails is83.
        std::string shown = shownof("c:\\D\\", s.host("d/" + t.host));
        EXPECT_TRUE(is83(shown)) << shown;
        if (t.shown[0] != '~') {
            EXPECT_EQ(shown, t.shown);
            continue;
        }
        EXPECT_NE(shown.find('~'), std::string::npos) << shown;
        size_t dot = t.shown.find('.');
        // Without a dot find gives npos, and substr would throw on it. Held to the length, it
        // yields an empty string, which is what "~" alone expects.
        EXPECT_EQ(shown.substr(std::min(shown.find('.'), shown.size())),
                  dot == std::string::npos ? "" : t.shown.substr(dot));
        /* lower case reaches it too */
        std::string lower = shown;
        for (char &c : lower)
            c = (char)tolower(c);
        EXPECT_EQ(hostpath("c:\\d\\" + lower), s.host("d/" + t.host));
    }
}

TEST(dosfsnames, CaseTwinsBothTakeAliases)
{
    scratchdir s;
    s.write("readme.txt", "lower");
    s.write("README.TXT", "upper");
    s.write("other.txt", "");
    mapdrives("c=" + s.path, s.path);
    // 11h lists plain files and directories. The root has no "." or "..", so the count is just the
    // three files.
    std::vector<std::string> all = names("*.*", 0x11);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(std::count(all.begin(), all.end(), "OTHER.TXT"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "README.TXT"), 0);
    std::string a = shownof("c:\\", s.host("readme.txt")), b = shownof("c:\\", s.host("README.TXT"));
    EXPECT_NE(a, b);
    EXPECT_NE(a.find('~'), std::string::npos);
    EXPECT_NE(b.find('~'), std::string::npos);
    /* exact host names still reach their files; a third spelling is ambiguous */
    EXPECT_EQ(hostpath("readme.txt"), s.host("readme.txt"));
    EXPECT_EQ(hostpath("README.TXT"), s.host("README.TXT"));
    EXPECT_EQ(hostpath("Readme.txt"), "-");
    // Opening must refuse the ambiguous spelling as well, not pick one of the twins.
    EXPECT_EQ(dosopen("Readme.txt", openread), -1);

    /* aliased twins move to where their aliases sort: "A" stood before "A.TXT" */
    s.write("a", "");
    s.write("A", "");
    s.write("a.txt", "");
    // Three files from before and three new ones. Neither twin may be shown as plain "A", which
    // would sort ahead of "A.TXT".
    all = names("*.*", 0x11);
    EXPECT_EQ(all.size(), 6u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end())) << ::testing::PrintToString(all);
    EXPECT_EQ(all[0], "A.TXT");
}

// An alias may be stored, so it must not shift when other files come or go. The same host name
// gets the same alias in two directories, and again after similar names have joined it.
TEST(dosfsnames, AliasDependsOnTheNameAlone)
{
    scratchdir s;
    s.write("one/Program Files.txt", "");
    s.write("two/Program Files.txt", "");
    mapdrives("c=" + s.path, s.path);
    std::string alias = shownof("c:\\ONE\\", s.host("one/Program Files.txt"));
    EXPECT_EQ(shownof("c:\\TWO\\", s.host("two/Program Files.txt")), alias);
    // Near misses on purpose: a trailing blank, a twin in other case and a name already shaped
    // like an alias.
    for (const char *sibling : {"Program Files 2.txt", "Program Files.txt ", "program files.txt",
                                "PROGRA~1.TXT", "pr.txt"})
        s.write(std::string("one/") + sibling, "");
    EXPECT_EQ(shownof("c:\\ONE\\", s.host("one/Program Files.txt")), alias);
    EXPECT_EQ(hostpath("c:\\ONE\\" + alias), s.host("one/Program Files.txt"));
}

TEST(dosfsnames, FileNamedLikeAnAliasNeverTakesItsPlace)
{
    scratchdir s;
    s.write("Long Name.txt", "long");
    mapdrives("c=" + s.path, s.path);
    std::string alias = shownof("c:\\", s.host("Long Name.txt"));
    // The new host file is named, byte for byte, like the alias already shown for the long name.
    s.write(alias, "impostor");
    std::vector<std::string> all = names("*.*", 0x11);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[0], all[1]);
    EXPECT_EQ(hostpath("c:\\" + alias), s.host("Long Name.txt"));
    // The newcomer gives way: it gets an alias of its own, while the old alias still leads to the
    // long name.
    std::string other = shownof("c:\\", s.host(alias));
    EXPECT_NE(other, alias);
    EXPECT_EQ(hostpath("c:\\" + other), s.host(alias));
}

/* Host names whose aliases, made from each name alone, come out the same. */
std::vector<std::string> sharingonealias(const std::string &stem, size_t count)
{
    // Numbered names are sorted into groups by alias until one group has count members. Aliases
    // are limited in number and host names here are not, so some group must fill up.
    std::map<std::string, std::vector<std::string>> seen;
    for (int i = 0;; i++) {
        std::string host = stem + std::to_string(i) + ".txt";
        char shown[dosfsshownsize];
        dosfsalias(host.c_str(), shown);
        std::vector<std::string> &same = seen[shown];
        same.push_back(host);
        if (same.size() == count)
            return same;
    }
}

TEST(dosfsnames, AliasesAreUniqueAndKeptForOneSetOfNames)
{
    // Two names that want the same alias, plus a file literally called that alias, so three files
    // compete for one name.
    std::vector<std::string> clash = sharingonealias("ab long name ", 2);
    char base[dosfsshownsize];
    dosfsalias(clash[0].c_str(), base);
    scratchdir s;
    /* the same names made in both orders: readdir order must not matter */
    for (size_t i = 0; i < clash.size(); i++) {
        // With two names, ONE gets them as 0, 1 and TWO as 1, 0. Each file holds its own index, so
        // its contents tell which file was reached.
        s.write("one/" + clash[i], std::to_string(i));
        s.write("two/" + clash[clash.size() - 1 - i], std::to_string(clash.size() - 1 - i));
    }
    s.write(std::string("one/") + base, "impostor");
    s.write(std::string("two/") + base, "impostor");
    mapdrives("c=" + s.path, s.path);
    std::vector<std::string> shown;
    for (size_t i = 0; i < clash.size(); i++) {
        SCOPED_TRACE(clash[i]);
        std::string one = shownof("c:\\ONE\\", s.host("one/" + clash[i]));
        // Asking TWO for the name seen in ONE shows that the alias hangs on the set of names and
        // not on the order they were made in.
        EXPECT_EQ(shownof("c:\\TWO\\", s.host("two/" + clash[i])), one);
        EXPECT_NE(one.find('~'), std::string::npos);
        EXPECT_TRUE(is83(one)) << one;
        EXPECT_EQ(hostpath("c:\\ONE\\" + one), s.host("one/" + clash[i]));
        // The alias learnt in ONE opens the file in TWO; the single digit read back must be this
        // name's index.
        int h = dosopen(("c:\\TWO\\" + one).c_str(), openread);
        char buf[8] = {};
        EXPECT_EQ(dosread(h, buf, sizeof buf - 1), 1);
        EXPECT_EQ(std::string(buf), std::to_string(i));
        dosclose(h);
        shown.push_back(one);
    }
    // Both clashing names and the impostor must be listed. Once sorted, equal names would stand
    // side by side, where adjacent_find sees them.
    std::vector<std::string> all = names("c:\\ONE\\*.TXT", 0x01);
    EXPECT_EQ(all.size(), clash.size() + 1);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end())
        << ::testing::PrintToString(all);
}

TEST(dosfsnames, ANameMeansWhatTheListingShowedOrNothing)
{
    scratchdir s;
    for (const char *rel : {"plain.txt", "Long Name.txt", "gone/g.txt", "stay/s.txt"})
        s.write(rel, rel[0] == 'p' ? "shown" : "");
    mapdrives("c=" + s.path, s.path);
    std::string alias = shownof("c:\\", s.host("Long Name.txt"));
    // These searches fix what the names mean for the rest of the test. No new search of these
    // folders may come before the checks on stale names, since it would give the names new
    // meanings.
    EXPECT_EQ(names("c:\\GONE\\*.*", 0x01), (std::vector<std::string>{"G.TXT"}));
    EXPECT_EQ(names("c:\\STAY\\*.*", 0x01), (std::vector<std::string>{"S.TXT"}));
    ASSERT_EQ(names("c:\\*.TXT", 0x01), (std::vector<std::string>{alias, "PLAIN.TXT"}));

    /* names made after the listing was shown take none of its names */
    s.write("PLAIN.TXT", "impostor");
    // The shown file is gone and another takes its alias as a real name. In STAY a file differing
    // only in case takes the place of the old one, and GONE vanishes with its folder.
    unlink(s.host("Long Name.txt").c_str());
    s.write(alias, "impostor");
    unlink(s.host("stay/s.txt").c_str());
    s.write("stay/S.TXT", "impostor");
    ASSERT_EQ(system(("rm -r '" + s.host("gone") + "'").c_str()), 0);
    // PLAIN.TXT now exists exactly so on the host, yet the name was shown for plain.txt and must
    // still lead there.
    EXPECT_EQ(hostpath("c:\\PLAIN.TXT"), s.host("plain.txt"));
    int h = dosopen("c:\\plain.txt", openread);
    char buf[8] = {};
    // Five bytes reading "shown" prove that opening follows the listing too, and not only path
    // lookup.
    EXPECT_EQ(dosread(h, buf, sizeof buf - 1), 5);
    EXPECT_STREQ(buf, "shown");
    dosclose(h);
    // Each stale name has to fail in lookup, open and delete alike. A delete that took the name at
    // face value would remove a file the user never saw.
    for (std::string gone : {"c:\\" + alias, std::string("c:\\GONE\\G.TXT"),
                             std::string("c:\\GONE"), std::string("c:\\STAY\\S.TXT")}) {
        EXPECT_EQ(hostpath(gone), "-") << gone;
        EXPECT_EQ(dosopen(gone.c_str(), openread), -1) << gone;
        EXPECT_EQ(dosdelete(gone.c_str()), -1) << gone;
    }
    EXPECT_EQ(s.read(alias), "impostor");
    EXPECT_EQ(s.read("stay/S.TXT"), "impostor");

    /* a new search shows what is there now */
    EXPECT_EQ(names("c:\\STAY\\*.*", 0x01), (std::vector<std::string>{"S.TXT"}));
    EXPECT_EQ(hostpath("c:\\STAY\\S.TXT"), s.host("stay/S.TXT"));
}

/* The shown name still means the file it was shown for when the folder
 * lies deep (the walk to it reads every folder above) or when another name
 * of the folder was looked up since, which reads the folder again. */
TEST(dosfsnames, AShownNameOutlivesTheReadsAfterIt)
{
    // folder and dos are the same place in host and DOS form. other is a second name to look up in
    // that folder, or null for none.
    struct {
        const char *folder, *dos, *other;
    } cases[] = {
        {"", "c:\\", "c:\\OUT.TXT"},
        {"a/b/c/d/", "c:\\A\\B\\C\\D\\", nullptr},
        {"a/b/", "c:\\A\\B\\", "c:\\A\\B\\NEW.TXT"},
    };
    for (auto &t : cases) {
        scratchdir s;
        std::string folder = t.folder, dos = t.dos;
        s.write(folder + "plain.txt", "shown");
        mapdrives("c=" + s.path, s.path);
        ASSERT_EQ(names(dos + "*.*", 0x01), (std::vector<std::string>{"PLAIN.TXT"})) << dos;
        s.write(folder + "PLAIN.TXT", "impostor");
        // Adding the impostor renewed the folder's time. Putting it back makes the folder look
        // long unchanged, so its time no longer gives the new entry away as recent.
        age(s.host(folder.empty() ? "." : folder));
        if (t.other) {
            char host[4096];
            // This lookup accepts a name that does not exist yet, where dosfshostpath would refuse
            // it.
            ASSERT_EQ(dosfshostnewpath(t.other, host, sizeof host), 0) << t.other;
        }
        // Asked twice, because the first lookup may itself read the folder again and the second
        // must still give the same file.
        EXPECT_EQ(hostpath(dos + "PLAIN.TXT"), s.host(folder + "plain.txt")) << dos;
        EXPECT_EQ(hostpath(dos + "PLAIN.TXT"), s.host(folder + "plain.txt")) << dos;
        /* a new search shows what is there now: two twins, two aliases */
        EXPECT_EQ(names(dos + "PLAIN.TXT", 0x01).size(), 0u) << dos;
    }
}

TEST(dosfsfind, AttributeMasks)
{
    scratchdir s;
    s.write("sub/plain.txt", "12345");
    s.write("sub/ro.txt", "");
    chmod(s.host("sub/ro.txt").c_str(), 0444);
    s.mkdir("sub/games");
    s.mkdir("sub/.git");
    s.write("sub/.hidden", "");
    ASSERT_EQ(mkfifo(s.host("sub/pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink("nowhere", s.host("sub/dangle").c_str()), 0);
    ASSERT_EQ(symlink("plain.txt", s.host("sub/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("games", s.host("sub/linkdir").c_str()), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::string sockpath = s.host("sub/sock");
    // sun_path is a short fixed array, so the length is checked before strcpy fills it.
    ASSERT_LT(sockpath.size(), sizeof addr.sun_path);
    strcpy(addr.sun_path, sockpath.c_str());
    // Binding is what creates the socket's entry in the directory.
    ASSERT_EQ(bind(sock, (sockaddr *)&addr, sizeof addr), 0);
    /* times to read back in DOS form from local time; 1980 at the earliest */
    struct tm when = {};
    when.tm_year = 2024 - 1900, when.tm_mon = 2, when.tm_mday = 5;
    when.tm_hour = 14, when.tm_min = 30, when.tm_sec = 21, when.tm_isdst = -1;
    timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, s.host("sub/plain.txt").c_str(), times, 0), 0);
    // One year after the epoch, in 1971, is earlier than a DOS date can say, so ro.txt must show
    // as 1 January 1980.
    times[0].tv_sec = times[1].tv_sec = 86400 * 365;
    ASSERT_EQ(utimensat(AT_FDCWD, s.host("sub/ro.txt").c_str(), times, 0), 0);
    mapdrives("c=" + s.path, s.path);

    std::vector<found> dirs = findall("c:\\SUB\\*.*", 0x11);
    std::vector<std::string> got;
    for (const found &f : dirs)
        got.push_back(f.name + (f.attr & 0x10 ? "/" : "") + (f.attr & 0x01 ? "!" : ""));
    EXPECT_EQ(got, (std::vector<std::string>{"./", "../", "GAMES/", "LINK.TXT", "LINKDIR/",
                                             "PLAIN.TXT", "RO.TXT!"}));
    EXPECT_EQ(names("c:\\SUB\\*.*", 0x01),
              (std::vector<std::string>{"LINK.TXT", "PLAIN.TXT", "RO.TXT"}));
    EXPECT_EQ(findall("c:\\SUB\\PLAIN.TXT", 0x01).at(0).attr, 0);

    findrec r;                                     /* size, date and time */
    ASSERT_EQ(dosfindfirst("c:\\SUB\\*.TXT", &r, 0x01), 0);   /* LINK.TXT: plain.txt's */
    EXPECT_EQ(r.size, 5u);
    // The year counts from 1980, so 2024 is 44; March is 3 and the day 5.
    EXPECT_EQ(r.date, (44 << 9) | (3 << 5) | 5);
    // Seconds are kept in steps of two, so 21 becomes 10.
    EXPECT_EQ(r.time, (14 << 11) | (30 << 5) | 10);
    // Two steps on, past PLAIN.TXT, to RO.TXT.
    ASSERT_EQ(dosfindnext(&r), 0);
    ASSERT_EQ(dosfindnext(&r), 0);
    EXPECT_STREQ(r.name, "RO.TXT");
    EXPECT_EQ(r.size, 0u);
    EXPECT_EQ(r.date, (1 << 5) | 1);

    /* what the grid never sees is still there for a mask that asks */
    std::vector<found> everything = findall("c:\\SUB\\*.*", 0x16);
    // The mask 16h leaves out the read-only bit, yet RO.TXT still counts: that bit does not
    // filter. The five extra entries are three system ones and the two names that start with a
    // dot.
    int system = 0, hidden = 0;
    for (const found &f : everything) {
        system += (f.attr & 0x04) != 0;
        hidden += (f.attr & 0x02) != 0;
    }
    EXPECT_EQ(system, 3);                          /* pipe, socket, dangling link */
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(everything.size(), dirs.size() + 5);
    close(sock);
}

/* The DOS date and time a host time shows as: local time, held to what a
 * DOS stamp can say (1980-01-01 00:00:00 to 2107-12-31 23:59:58). */
std::pair<int, int> dosstampof(time_t t)
{
    struct tm tm;
    // tm_year counts from 1900, so 80 is 1980. A time that cannot be converted gets the earliest
    // stamp as well.
    if (!localtime_r(&t, &tm) || tm.tm_year < 80)
        return {1 << 5 | 1, 0};
    // The year field has seven bits, and 1980 + 127 is 2107. The last time is 23:59:58, its
    // seconds stored as 29.
    if (tm.tm_year > 207)
        return {127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29};
    return {(tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday,
            tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2};
}

/* Sets a host file's time (links followed) to a local date and time. */
void settime(const std::string &path, int year, int mon, int day, int hour, int min, int sec)
{
    // struct tm counts years from 1900 and months from 0. With tm_isdst at -1 mktime settles
    // summer time itself, so the hour reads back unchanged in local time.
    struct tm when = {};
    when.tm_year = year - 1900, when.tm_mon = mon - 1, when.tm_mday = day;
    when.tm_hour = hour, when.tm_min = min, when.tm_sec = sec, when.tm_isdst = -1;
    timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

/* Checks every record a search of dir (a DOS path ending in a backslash)
 * returns against what stat says of its host file; the number of records. */
size_t checkrecords(const std::string &dir)
{
    std::string pattern = dir + "*.*";
    size_t checked = 0;
    findrec r;
    // hostpath is called between one record and the next, so the search has to carry on
    // undisturbed by lookups in its own directory.
    for (int got = dosfindfirst(pattern.c_str(), &r, 0x17); got == 0; got = dosfindnext(&r)) {
        SCOPED_TRACE(r.name);
        std::string host = hostpath(dir + r.name);
        EXPECT_NE(host, "-");
        struct stat st;
        // The values up to the stamp hold when stat fails, as for a dangling link: a system file
        // of size 0 with the earliest date.
        int attr = 0x04;                          /* out of reach: a system file */
        uint32_t size = 0;
        std::pair<int, int> stamp = {1 << 5 | 1, 0};
        if (stat(host.c_str(), &st) == 0) {
            attr = S_ISDIR(st.st_mode) ? 0x10 : S_ISREG(st.st_mode) ? 0 : 0x04;
            // Writable takes both a yes from access and a write bit in the mode. For root, access
            // says yes even to a 0444 file, and the mode alone makes it read-only.
            attr |= access(host.c_str(), W_OK) == 0 && (st.st_mode & 0222) ? 0 : 0x01;
            // A record's size has 32 bits, so a 5 GB file is expected as FFFFFFFFh and not as its
            // low 32 bits, which would read 1 GB.
            size = (uint32_t)std::min<off_t>(st.st_size, 0xFFFFFFFF);
            stamp = dosstampof(st.st_mtim.tv_sec);
        }
        // Hidden means that the host name starts with a dot and the shown name does not. The
        // second half keeps the "." and ".." records out.
        if (host.substr(host.rfind('/') + 1)[0] == '.' && r.name[0] != '.')
            attr |= 0x02;
        EXPECT_EQ(r.attr, attr);
        EXPECT_EQ(r.size, size);
        EXPECT_EQ(r.date, stamp.first);
        EXPECT_EQ(r.time, stamp.second);
        checked++;
    }
    return checked;
}

TEST(dosfsfind, EveryRecordIsWhatStatSays)
{
    scratchdir s;
    s.write("odd/a rather long name.text", "long");
    s.write("odd/twin.txt", "lower");
    s.write("odd/TWIN.TXT", "upper!");
    s.write("odd/.hidden", "h");
    s.write("odd/ro.txt", "read only");
    chmod(s.host("odd/ro.txt").c_str(), 0444);
    s.write("odd/old.txt", "1975");
    // 1975 and 2110 lie on either side of what a DOS stamp can hold, so both ends of the clamp are
    // met.
    settime(s.host("odd/old.txt"), 1975, 6, 1, 12, 0, 0);
    s.write("odd/far.txt", "2110");
    settime(s.host("odd/far.txt"), 2110, 3, 4, 5, 6, 7);
    s.write("odd/odd sec.txt", "");
    // Second 59 is stored as 29, and second 1 of the same minute as 0. A stamp carried over whole
    // from one file to the next would show.
    settime(s.host("odd/odd sec.txt"), 2001, 2, 3, 4, 5, 59);
    s.write("odd/same min.txt", "");              /* the minute of the one before */
    settime(s.host("odd/same min.txt"), 2001, 2, 3, 4, 5, 1);
    s.mkdir("odd/dir");
    settime(s.host("odd/dir"), 1999, 12, 31, 23, 59, 58);
    ASSERT_EQ(mkfifo(s.host("odd/pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink("nowhere", s.host("odd/dangling").c_str()), 0);
    ASSERT_EQ(symlink("dir", s.host("odd/dirlink").c_str()), 0);
    int fd = open(s.host("odd/huge.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The LL matters: 5 << 30 does not fit an int.
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);      /* 5 GB, sparse */
    close(fd);
    mapdrives("c=" + s.path, s.path);

    // Fourteen entries were made and the two dot records join them.
    EXPECT_EQ(checkrecords("c:\\ODD\\"), 16u);          /* "." and ".." and every file */
}

/* A folder large enough to be read in many batches by several threads:
 * every record still true, every name once, in order. */
TEST(dosfsfind, LargeFolderRecordsAreWhatStatSays)
{
    scratchdir s;
    const char *forms[] = {"f%04d.txt", "a long name %d.text", "D%d", "Twin%d.c", "TWIN%d.C"};
    // i % 5 picks the form and i / 5 the number, 600 names of each form. Steps 3 and 4 give
    // Twin0.c and TWIN0.C, and so on.
    for (int i = 0; i < 3000; i++) {
        char name[32];
        snprintf(name, sizeof name, forms[i % 5], i / 5);    /* the last two: case twins */
        std::string rel = std::string("big/") + name;
        if (i % 5 == 2) {
            s.mkdir(rel);
            continue;
        }
        // Sizes run from 0 to 6 bytes, so neighbours in the listing differ and a mixed-up record
        // is noticed.
        s.write(rel, std::string((size_t)(i % 7), 'x'));
        if (i % 11 == 0)
            chmod(s.host(rel).c_str(), 0444);
        // Set after the write, which would renew the time; the owner may do this on a read-only
        // file too. Days stop at 28, so the date exists in each month.
        settime(s.host(rel), 1990 + i % 40, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60);
    }
    mapdrives("c=" + s.path, s.path);
    // 3000 entries, directories among them, and the two dot records.
    EXPECT_EQ(checkrecords("c:\\BIG\\"), 3002u);
    std::vector<std::string> all = names("c:\\BIG\\*.*", 0x11);
    EXPECT_TRUE(std::is_sorted(all.begin() + 2, all.end()));
    // Doubles would be neighbours in the sorted part, so one pass finds them.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(dosfsfind, DotsOnlyInSubdirectoriesAndByteOrder)
{
    scratchdir s;
    for (const char *n : {"b.txt", "_x", "Zed", "-y", "0", "Abc.d", "z~z"})
        s.write(std::string("sub/") + n, "");
    s.mkdir("sub/Mid");
    // The same host directory is reached both as C:\\SUB and as the root of D:, so the two
    // listings can be compared directly.
    mapdrives("c=" + s.path + ";d=" + s.host("sub"), s.path);
    std::vector<std::string> sub = names("c:\\SUB\\*.*", 0x11);
    // Seven files, one directory and the two dot records.
    ASSERT_EQ(sub.size(), 10u);
    EXPECT_EQ(sub[0], ".");
    EXPECT_EQ(sub[1], "..");
    // "." and ".." come first by rule and not by sorting: "-" has a lower byte value than ".", so
    // "-Y" would otherwise lead.
    EXPECT_TRUE(std::is_sorted(sub.begin() + 2, sub.end())) << ::testing::PrintToString(sub);
    EXPECT_EQ(std::vector<std::string>(sub.begin() + 2, sub.begin() + 5),
              (std::vector<std::string>{"-Y", "0", "ABC.D"}));
    /* the same directory as a drive's root has neither */
    std::vector<std::string> root = names("d:\\*.*", 0x11);
    EXPECT_EQ(root, std::vector<std::string>(sub.begin() + 2, sub.end()));
    EXPECT_EQ(names("c:\\*.*", 0x11), (std::vector<std::string>{"SUB"}));
}

TEST(dosfsfind, Wildcards)
{
    scratchdir s;
    for (const char *n : {"game.exe", "game.com", "doc.doc", "data.d", "readme", "a", "ab.txt",
                          "x.dat", "longname.txt", "a.txt"})
        s.write(std::string("dir/") + n, "");
    s.mkdir("dir/sub.dir");
    mapdrives("c=" + s.path, s.host("dir"));
    // Base and extension match separately. A pattern without a dot wants names without an
    // extension, so "*" finds README but not A.TXT. A "?" at the end may match nothing, as
    // "A?.TXT" does with A.TXT. Parts too long are cut to eight and three: "*.TXTX" acts as
    // "*.TXT".
    struct {
        std::string pattern;
        std::vector<std::string> files;
    } cases[] = {
        {"*.*", {"A", "A.TXT", "AB.TXT", "DATA.D", "DOC.DOC", "GAME.COM", "GAME.EXE",
                 "LONGNAME.TXT", "README", "X.DAT"}},
        {"*.EXE", {"GAME.EXE"}},
        {"*.exe", {"GAME.EXE"}},
        {"*.D*", {"DATA.D", "DOC.DOC", "X.DAT"}},
        {"*.D", {"DATA.D"}},
        {"*", {"A", "README"}},
        {"*.", {"A", "README"}},
        {"?", {"A"}},
        {"??", {"A"}},
        {"A?.TXT", {"A.TXT", "AB.TXT"}},
        {"G*.*", {"GAME.COM", "GAME.EXE"}},
        {"g*", {}},
        {"*.T?T", {"A.TXT", "AB.TXT", "LONGNAME.TXT"}},
        {"*.TXTX", {"A.TXT", "AB.TXT", "LONGNAME.TXT"}},
        {"GAME.E", {}},
        {"README.*", {"README"}},
        {"LONGNAMEXYZ.TXT", {"LONGNAME.TXT"}},
        {"*.NOP", {}},
        {"c:\\DIR\\*.COM", {"GAME.COM"}},
        {"c:*.COM", {"GAME.COM"}},
        {"SUB.DIR\\..\\*.COM", {"GAME.COM"}},
        {"..\\DIR\\*.COM", {"GAME.COM"}},
        {"c:\\NOPE\\*.*", {}},
        {"c:\\DIR\\", {}},
    };
    for (auto &t : cases)
        EXPECT_EQ(names(t.pattern, 0x01), t.files) << t.pattern;
    // The directory matches by name, but only a mask with 10h lets it through.
    EXPECT_EQ(names("*.DIR", 0x11), (std::vector<std::string>{"SUB.DIR"}));
    EXPECT_EQ(names("*.DIR", 0x01), (std::vector<std::string>{}));
}

TEST(dosfsfind, ExtensionSearchesAgreeWithTheWholeListing)
{
    scratchdir s;
    const char *exts[] = {"exe", "com", "bat", "-o-", "", "txt", "e", "ex"};
    // 7919 and 1000 share no factor, so the 400 numbers differ, and they come in scattered order:
    // 0, 919, 838. Each extension gets 50 files.
    for (int i = 0; i < 400; i++)
        s.write("big/f" + std::to_string(i * 7919 % 1000) + (exts[i % 8][0] ? "." : "") +
                    exts[i % 8], "");
    mapdrives("c=" + s.path, s.host("big"));
    std::vector<std::string> all = names("*.*", 0x01);
    ASSERT_EQ(all.size(), 400u);
    for (const char *ext : {"EXE", "COM", "BAT", "-O-", "", "TXT", "E", "EX", "EXEC"}) {
        std::vector<std::string> want;
        for (const std::string &n : all) {
            size_t dot = n.find('.');
            // The expected result is picked from the full listing and keeps its order. The
            // extension asked for is cut to three, so "EXEC" wants the EXE files, while "E" must
            // not take EX or EXE.
            if ((dot == std::string::npos ? "" : n.substr(dot + 1)) == std::string(ext).substr(0, 3))
                want.push_back(n);
        }
        EXPECT_EQ(names(std::string("*.") + ext, 0x01), want) << ext;
    }
}

TEST(dosfsfind, OneHostReadPerScan)
{
    scratchdir s;
    for (int i = 0; i < 50; i++)
        s.write("games/g" + std::to_string(i) + ".e" + std::to_string(i % 10) + "0", "");
    s.mkdir("games/old");
    // Both folders were written a moment ago. Their times are put back so that they look settled,
    // which the scan without reads relies on.
    age(s.host("games"));
    age(s.path);
    mapdrives("c=" + s.path, s.path);
    resetstate();
    // Each pattern slot is filled, to show that reads do not grow with the number of patterns. The
    // files use E00, E10 and so on to E90, and the count of 52 needs the patterns to reach that
    // far.
    state.patterncount = maxpatterns;
    for (int i = 0; i < maxpatterns; i++)
        snprintf(state.pattern[i], patternsize, "*.E%02d", i);
    state.driveletter = 'c';
    state.curdrive = 3;
    strcpy(state.path, "c:\\GAMES\\");

    // dosfsreads is a running total, so only the difference across a scan means anything.
    unsigned before = dosfsreads;
    scandir();
    EXPECT_EQ(dosfsreads - before, 2u);     /* the root, to find GAMES, and GAMES */
    EXPECT_EQ(state.count, 52);              /* "..", OLD and the 50 files */
    before = dosfsreads;
    scandir();
    // The second scan is answered entirely from the listing already held.
    EXPECT_EQ(dosfsreads - before, 0u);

    /* a change is seen at the next search */
    s.write("games/new.e10", "");
    // The new file changes the folder's time again, and the count shows that the old listing was
    // not reused.
    scandir();
    EXPECT_EQ(state.count, 53);
}

TEST(dosfsfind, SearchGoesOnAfterItsListingIsDropped)
{
    scratchdir s;
    for (const char *n : {"a", "b", "c", "d"})
        s.write(std::string("main/") + n, "");
    for (int i = 0; i < 6; i++)
        s.write("other" + std::to_string(i) + "/x", "");
    mapdrives("c=" + s.path, s.path);
    findrec r;
    // The search is stopped at B, halfway through, and r alone carries its place from here on.
    ASSERT_EQ(dosfindfirst("c:\\MAIN\\*.*", &r, 0x01), 0);
    ASSERT_EQ(dosfindnext(&r), 0);
    EXPECT_STREQ(r.name, "B");
    // Searches in six other folders crowd out the listing that r came from.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(names("c:\\OTHER" + std::to_string(i) + "\\*.*", 0x01).size(), 1u);
    // AA and AB sort before B, where the search already is, so they are not reported; BB comes
    // after it and is. Going on by position instead would land on AB and give B twice.
    for (const char *n : {"aa", "ab", "bb"})
        s.write(std::string("main/") + n, "");
    unlink(s.host("main/c").c_str());
    std::vector<std::string> rest;
    while (dosfindnext(&r) == 0)
        rest.push_back(r.name);
    EXPECT_EQ(rest, (std::vector<std::string>{"BB", "D"}));   /* none twice, none lost */
    // A finished search stays finished when asked again.
    EXPECT_EQ(dosfindnext(&r), -1);
}

TEST(dosfshandles, OpenCreateReadWriteSeek)
{
    scratchdir s;
    s.write("dir/Notes.txt", "hello");
    mapdrives("c=" + s.path, s.host("dir"));
    // The umask is fixed so that the mode of a new file is known: 0666 less 022 gives 0644. It
    // belongs to the whole process and is put back below.
    mode_t mask = umask(022);

    int h = dosopen("NOTES.TXT", openwrite);
    ASSERT_GE(h, 5);
    EXPECT_EQ(doswrite(h, "J", 1), 1);            /* opening never truncates */
    // The new position is returned, which is the file's size: still 5 after the overwritten first
    // byte.
    EXPECT_EQ(dosseekend(h), 5);
    EXPECT_EQ(doswrite(h, "!", 1), 1);
    EXPECT_EQ(dosclose(h), 0);
    EXPECT_EQ(s.read("dir/Notes.txt"), "Jello!");
    EXPECT_EQ(dosclose(h), -1);

    h = dosopen("c:\\DIR\\notes.txt", openread);
    char buf[16] = {};
    // The buffer is larger than the file, so the count comes back short. The zeroed rest ends the
    // string, and the next read gives 0 for the end of the file.
    EXPECT_EQ(dosread(h, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "Jello!");
    EXPECT_EQ(dosread(h, buf, sizeof buf), 0);
    EXPECT_EQ(doswrite(h, "x", 1), -1);
    dosclose(h);

    // The DOS name finds Notes.txt, so that file is emptied under its own spelling and no
    // NOTES.TXT appears beside it.
    h = doscreate("NOTES.TXT");                   /* the existing file, emptied */
    EXPECT_EQ(dosseekend(h), 0);
    dosclose(h);
    EXPECT_EQ(s.read("dir/Notes.txt"), "");
    h = doscreate("Fresh.Bat");                   /* a new one, named as written */
    EXPECT_EQ(doswrite(h, "x", 1), 1);
    dosclose(h);
    struct stat st;
    ASSERT_EQ(stat(s.host("dir/Fresh.Bat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    umask(mask);

    EXPECT_EQ(dosopen("MISSING.TXT", openread), -1);
    EXPECT_EQ(dosopen("NOPE\\NEW.TXT", openwrite), -1);
    EXPECT_EQ(doscreate("NOPE\\NEW.TXT"), -1);
    // 3 and 4 lie in the standard range, 19 is in the table but not open now, and 20 and 1000 are
    // past its end. -1 is what a failed open returns, so it must be refused here too.
    for (int bad : {-1, 3, 4, 19, 20, 1000}) {
        EXPECT_EQ(dosread(bad, buf, 1), -1) << bad;
        EXPECT_EQ(doswrite(bad, buf, 1), -1) << bad;
        EXPECT_EQ(dosseekend(bad), -1) << bad;
    }
}

/* Create-new makes a fresh file and refuses every name already there,
 * whatever it is, leaving it untouched. */
TEST(dosfshandles, CreateNewMakesOnlyFreshFiles)
{
    scratchdir s;
    s.write("old.txt", "kept");
    s.write("target", "kept");
    ASSERT_EQ(symlink("target", s.host("link.txt").c_str()), 0);
    // A plain create would follow this link and make "nowhere" on the host, which is checked for
    // further down.
    ASSERT_EQ(symlink("nowhere", s.host("dangle.txt").c_str()), 0);
    s.mkdir("dir");
    mapdrives("c=" + s.path, s.path);
    // Taken names count in any case, and a link or a directory blocks the name just as a file
    // does.
    for (const char *taken : {"OLD.TXT", "old.txt", "LINK.TXT", "DANGLE.TXT", "DIR"})
        EXPECT_EQ(doscreatenew(taken), -1) << taken;
    EXPECT_EQ(s.read("old.txt"), "kept");
    EXPECT_EQ(s.read("target"), "kept");
    EXPECT_NE(access(s.host("nowhere").c_str(), F_OK), 0);
    int h = doscreatenew("NEW.TXT");
    ASSERT_GE(h, 5);
    EXPECT_EQ(doswrite(h, "x", 1), 1);
    EXPECT_EQ(dosclose(h), 0);
    EXPECT_EQ(s.read("NEW.TXT"), "x");
}

TEST(dosfshandles, TableFillsAndEmpties)
{
    scratchdir s;
    s.write("f.txt", "");
    mapdrives("c=" + s.path, s.path);
    std::vector<int> open;
    // Opens the same file until the table refuses; each open gets a handle of its own.
    for (int h; (h = dosopen("F.TXT", openread)) >= 0;)
        open.push_back(h);
    EXPECT_EQ(open.size(), 15u);                  /* 20 handles, 5 standard */
    EXPECT_EQ(open.front(), 5);
    EXPECT_EQ(open.back(), 19);
    dosclose(open[3]);
    // The freed number is given out again, so the list still names exactly the open handles and
    // the loop below closes each once.
    EXPECT_EQ(dosopen("F.TXT", openread), open[3]);
    for (int h : open)
        EXPECT_EQ(dosclose(h), 0);
}

TEST(dosfshandles, StandardOutputFollowsTheScreen)
{
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    // The test runner prints to handle 1 as well, so the real one is kept and put back before the
    // results are compared.
    int saved = dup(1);
    dup2(pipefd[1], 1);
    adapterpoweron();
    EXPECT_EQ(doswrite(1, "plain", 5), 5);
    // With 50 rows set the screen is no longer as it was after power-on, and the same handle now
    // writes into screen memory instead of the pipe.
    vga.rows = 50;
    EXPECT_EQ(doswrite(1, "GRID", 4), 4);
    dup2(saved, 1);
    close(saved);
    // This and the dup2 above drop the last write ends. With one still open, read would wait
    // forever if nothing had been written.
    close(pipefd[1]);
    char buf[32] = {};
    // Exactly five bytes: "GRID" must not have reached the pipe.
    EXPECT_EQ(read(pipefd[0], buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "plain");
    close(pipefd[0]);
    EXPECT_EQ(text(1, 1, 4), "GRID");
    EXPECT_EQ(dosclose(1), 0);                    /* the standard handles stay */
    // Even after being closed, handle 1 still accepts a write once the adapter is reset; an empty
    // one returns 0 and is no failure.
    adapterpoweron();
    EXPECT_EQ(doswrite(1, "", 0), 0);
}

TEST(dosfsrename, ReplacesKeepingModeAndFollowsLinks)
{
    scratchdir s;
    s.write("list.-o-", "old");
    // The mode differs from the 0600 of the file that replaces it, so the checks can tell whose
    // mode survived.
    chmod(s.host("list.-o-").c_str(), 0640);
    s.write("new.tmp", "new");
    chmod(s.host("new.tmp").c_str(), 0600);
    s.write("real/favs.-o-", "old");
    chmod(s.host("real/favs.-o-").c_str(), 0604);
    ASSERT_EQ(symlink("real/favs.-o-", s.host("favs.-o-").c_str()), 0);
    s.write("other.tmp", "through");
    mapdrives("c=" + s.path, s.path);

    EXPECT_EQ(dosrename("NEW.TMP", "LIST.-O-"), 0);
    EXPECT_EQ(s.read("list.-o-"), "new");
    struct stat st;
    ASSERT_EQ(stat(s.host("list.-o-").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(access(s.host("new.tmp").c_str(), F_OK), 0);

    // The target is a link. The link itself must remain, and the file behind it takes the new text
    // while keeping its mode of 0604.
    EXPECT_EQ(dosrename("OTHER.TMP", "FAVS.-O-"), 0);
    // lstat looks at the link itself; the stat further down follows it to the real file.
    ASSERT_EQ(lstat(s.host("favs.-o-").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(s.read("real/favs.-o-"), "through");
    ASSERT_EQ(stat(s.host("real/favs.-o-").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    // A missing source has to fail before the target is touched.
    EXPECT_EQ(dosrename("GONE.TMP", "LIST.-O-"), -1);
    EXPECT_EQ(s.read("list.-o-"), "new");
    // With the target name free there is nothing to replace, and the file gets its new name as
    // written.
    EXPECT_EQ(dosrename("LIST.-O-", "MOVED.-O-"), 0);
    EXPECT_EQ(s.read("MOVED.-O-"), "new");
}

TEST(dosfsrename, Delete)
{
    scratchdir s;
    s.write("Doomed.txt", "");
    s.mkdir("dir");
    mapdrives("c=" + s.path, s.path);
    // The capitals find Doomed.txt, so deleting goes through the same name lookup as opening.
    EXPECT_EQ(dosdelete("DOOMED.TXT"), 0);
    EXPECT_NE(access(s.host("Doomed.txt").c_str(), F_OK), 0);
    EXPECT_EQ(dosdelete("DOOMED.TXT"), -1);
    // Only files can be deleted this way; a directory is refused, even an empty one, and stays
    // where it is.
    EXPECT_EQ(dosdelete("DIR"), -1);
    EXPECT_EQ(access(s.host("dir").c_str(), F_OK), 0);
}
